#include "main/data/ImportJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "main/data/Catalogue.h"
#include "main/data/CommonFunction.h"
#include "main/data/TextTables.h"

namespace kp {

namespace {

// The journal's statements are in the catalogue (CatalogueJournal.cpp), which describes the kinds.
// kInsertedRow holds a stay as the import wrote it, so that the undo can tell whether another
// writer has changed it since.
enum Kind { kMarker = 0, kInserted = 1, kDeleted = 2, kPoints = 3, kInsertedRow = 4, kKept = 5 };

// The bytes of the database and its log together.
qint64 FilesBytes(const QString& file) {
    return QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
}

QString LockPath(const Database& db, const QString& run) { return db.file() + QStringLiteral("-import-") + run; }

// The run's lock: held while its program lives, let go by the system when it ends.
int TakeLock(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void DropLock(int fd, const QString& path) {
    QFile::remove(path);
    ::close(fd);
}

bool JournalExists(Database& db) {
    return !db.query(GetSQL(StmtJournalExists)).empty();
}

bool RunOpen(Database& db, const QString& run) {
    return !db.query(GetSQL(StmtJournalRunOpen, run)).empty();
}

// Removes the stay an entry names only while it is exactly as the import wrote it; true when removed.
bool RemoveUnchangedStay(Database& db, const Value& entry) {
    return db.execute(GetSQL(StmtJournalRemoveUnchangedStay, entry)) > 0;
}

// One step of an undo: the entries it undid, and the change of each person's total.
struct UndoStep {
    long long undone = 0;
    std::map<QString, long long> totals;
    Value lowest;
};

// Undoes one journal entry inside the step's transaction.
void UndoEntry(Database& db, const QString& run, const Row& e, UndoStep& step) {
    const Value& entry = e[0];
    const QString id = e[2].toText(), inDate = e[3].toText();
    const long long stamp = static_cast<long long>(e[4].toNumber());
    switch (static_cast<int>(e[1].toNumber())) {
    case kInsertedRow:
        if (RemoveUnchangedStay(db, entry)) {
            step.totals[id] -= stamp;
            break;
        }
        // Another writer changed (or removed) the stay after the import wrote it: what it left
        // stands, with the total it made, and the stay this one replaced is not put back over it.
        db.execute(GetSQL(StmtJournalKeepReplaced, run, id, inDate, entry));
        WriteLog(LogTimePrefix() + QStringLiteral("取り込み後にほかの書き込みで変わった滞在は残しました: ") + id +
                 QLatin1Char(' ') + inDate);
        return;
    case kInserted:
        db.execute(GetSQL(StmtJournalRemoveInserted, entry));
        break;
    case kDeleted:
        if (db.execute(GetSQL(StmtJournalRestoreDeleted, entry)) == 0)
            return;  // marked kept earlier in this step
        step.totals[id] += stamp;
        break;
    case kPoints:
        step.totals[id] -= stamp;
        break;
    case kKept:
        return;
    }
    ++step.undone;
}

// Undoes a run's journalled changes, newest first, each step in one transaction with the removal
// of what it undid, so a step broken off is undone again whole. The marker goes last. The count
// of changes undone; nullopt when the run had finished meanwhile (its changes stand).
std::optional<long long> UndoRun(Database& db, const QString& run, StepLimits limits, const Progress& progress) {
    long long undone = 0, seen = 0;
    const long long total = static_cast<long long>(db.query(GetSQL(StmtJournalEntryCount, run))[0][0].toNumber());
    if (progress) progress(0, total);
    for (bool first = true;; first = false) {
        Transaction tx(db);
        if (!RunOpen(db, run)) return first ? std::nullopt : std::optional<long long>(undone);
        const Rows entries = db.query(GetSQL(StmtJournalNewestEntries, run, limits.changes));
        if (entries.empty()) {
            db.execute(GetSQL(StmtJournalDropRun, run));
            tx.commit();
            return undone;
        }
        ImportStep due(limits);
        UndoStep step;
        size_t i = 0;
        while (i < entries.size()) {
            UndoEntry(db, run, entries[i], step);
            step.lowest = entries[i++][0];
            if (due.due()) break;
        }
        // Each total changes by what was actually taken away and put back.
        for (const auto& [person, change] : step.totals)
            if (change != 0)
                db.execute(GetSQL(StmtJournalAddPoints, change, person));
        db.execute(GetSQL(StmtJournalDropUndone, run, step.lowest));
        tx.commit();
        undone += step.undone;
        seen += static_cast<long long>(i);
        if (progress) progress(std::min(total, seen), total);
        LetOtherWritersIn();
    }
}

// The rows of runs that finished, a step at a time.
void ClearFinishedRuns(Database& db, StepLimits limits) {
    const Rows runs = db.query(GetSQL(StmtJournalFinishedRuns));
    for (size_t i = 0; i < runs.size(); ++i) {
        for (;;) {
            Transaction tx(db);
            const int n = db.execute(GetSQL(StmtJournalDropSomeOfRun, runs.text(i, 0), limits.changes));
            tx.commit();
            if (n < limits.changes) break;
            LetOtherWritersIn();
        }
    }
}

}  // namespace

void LetOtherWritersIn() {
    constexpr int kPauseMs = 10;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
}

ImportJournal::ImportJournal(Database& db, StepLimits limits) : db_(db), limits_(limits) {
    UndoInterruptedImports(db_, limits_);
    run_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    lock_ = TakeLock(LockPath(db_, run_));
    if (lock_ < 0) throw DbError("import journal: cannot lock " + LockPath(db_, run_).toStdString());
    try {
        Transaction tx(db_);
        db_.execute(GetSQL(StmtJournalCreate));
        db_.execute(GetSQL(StmtJournalIndex));
        db_.execute(GetSQL(StmtJournalOpenRun, run_));
        tx.commit();
    } catch (...) {
        DropLock(lock_, LockPath(db_, run_));
        throw;
    }
    open_ = true;
    startBytes_ = lastBytes_ = FilesBytes(db_.file());
}

void ImportJournal::keepRoomToUndo() {
    constexpr qint64 kMargin = 256 * 1024;
    const qint64 now = FilesBytes(db_.file());
    largestStep_ = std::max(largestStep_, now - lastBytes_);
    lastBytes_ = now;
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(QFileInfo(db_.file()).absolutePath()).constData(), &fs) != 0) return;
    const qint64 free = qint64(fs.f_bavail) * qint64(fs.f_frsize);
    const qint64 needed = std::max<qint64>(0, now - startBytes_) + 2 * largestStep_ + kMargin;
    if (free < needed)
        throw UserFailure(QStringLiteral("ディスクの空きが足りなくなったため、取り込みを中止しました。"),
                          QStringLiteral("import stopped: %1 bytes free, %2 needed to undo it").arg(free).arg(needed));
}

ImportJournal::~ImportJournal() { DropLock(lock_, LockPath(db_, run_)); }

void ImportJournal::staysDeleting(const QString& id, const QString& inDate) {
    db_.execute(GetSQL(StmtJournalStaysDeleting, run_, id, inDate));
}

void ImportJournal::stayInserted() {
    db_.execute(GetSQL(StmtJournalStayInserted, run_));
}

void ImportJournal::finish() {
    {
        Transaction tx(db_);
        db_.execute(GetSQL(StmtJournalCloseRun, run_));
        // With no other run open the whole table goes at once, which is quick however long it is.
        const bool alone = db_.query(GetSQL(StmtJournalOpenRuns)).empty();
        if (alone) db_.execute(GetSQL(StmtJournalDropAll));
        tx.commit();
        open_ = false;
        if (alone) return;
    }
    try {
        ClearFinishedRuns(db_, limits_);
    } catch (const DbError&) {
        // Cleared at the next start; the import itself is done.
    }
}

void ImportJournal::undo() {
    if (!open_) return;
    try {
        UndoRun(db_, run_, limits_, {});
    } catch (const DbError&) {
        // A full disk leaves no room for the undo's own log: once the log is written into the
        // database and emptied, the undo goes again from the step it had reached.
        db_.checkpoint();
        UndoRun(db_, run_, limits_, {});
    }
    open_ = false;
}

namespace {
// A program killed after its import's last commit leaves the run's lock file behind, closed run
// and all: the files of runs no longer open whose lock nobody holds are removed.
void RemoveLocksOfEndedRuns(Database& db) {
    const QFileInfo file(db.file());
    const QString prefix = file.fileName() + QStringLiteral("-import-");
    const bool journal = JournalExists(db);
    for (const QString& name : file.absoluteDir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix)) continue;
        if (journal && RunOpen(db, name.mid(prefix.size()))) continue;
        const QString path = file.absoluteDir().filePath(name);
        if (const int lock = TakeLock(path); lock >= 0) DropLock(lock, path);
    }
}
}  // namespace

void UndoInterruptedImports(Database& db, StepLimits limits, const Progress& progress) {
    if (!JournalExists(db)) {
        RemoveLocksOfEndedRuns(db);
        return;
    }
    const Rows runs = db.query(GetSQL(StmtJournalOpenRuns));
    for (size_t i = 0; i < runs.size(); ++i) {
        const QString run = runs.text(i, 0);
        const QString path = LockPath(db, run);
        const int lock = TakeLock(path);
        if (lock < 0) continue;  // its program is still importing
        try {
            if (const auto undone = UndoRun(db, run, limits, progress))
                WriteLog(LogTimePrefix() + QStringLiteral("中断された取り込みを取り消しました ") + run +
                         QStringLiteral(" (%1 件)").arg(*undone));
        } catch (...) {
            DropLock(lock, path);
            throw;
        }
        DropLock(lock, path);
    }
    ClearFinishedRuns(db, limits);
    RemoveLocksOfEndedRuns(db);
}

}  // namespace kp
