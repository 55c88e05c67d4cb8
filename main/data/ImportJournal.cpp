#include "main/data/ImportJournal.h"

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

// The journal's own statements, like the schema's, stay with it: nothing else reads the table.
// Its value columns have no type, so a copied stay goes back exactly as it was.
// kInserted and kPoints are the entries of an earlier version, still undone as they were.
// kInsertedRow holds a stay as the import wrote it, so that the undo can tell whether another
// writer has changed it since; kKept marks a deleted stay that stays deleted because the stay
// that replaced it is kept.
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
    return !db.query(QStringLiteral(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'import_journal'")).empty();
}

bool RunOpen(Database& db, const QString& run) {
    return !db.query(QStringLiteral("SELECT 1 FROM import_journal WHERE run = ? AND kind = 0"), {run}).empty();
}

// Removes the stay an entry names only while it is exactly as the import wrote it; true when removed.
bool RemoveUnchangedStay(Database& db, const QVariant& entry) {
    return db.execute(QStringLiteral(
        "DELETE FROM inout WHERE rowid = (SELECT stay FROM import_journal WHERE rowid = ?) AND EXISTS "
        "(SELECT 1 FROM import_journal j WHERE j.rowid = ? AND inout.id IS j.id COLLATE BINARY "
        "AND inout.in_date IS j.in_date AND inout.out_date IS j.out_date "
        "AND inout.prace IS j.prace COLLATE BINARY AND inout.stamp IS j.stamp "
        "AND inout.target IS j.target COLLATE BINARY)"), {entry, entry}) > 0;
}

// One step of an undo: the entries it undid, and the change of each person's total.
struct UndoStep {
    long long undone = 0;
    std::map<QString, long long> totals;
    QVariant lowest;
};

// Undoes one journal entry inside the step's transaction.
void UndoEntry(Database& db, const QString& run, const Row& e, UndoStep& step) {
    const QVariant entry = e[0].toVariant();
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
        db.execute(QStringLiteral(
            "UPDATE import_journal SET kind = 5 WHERE run = ? AND kind = 2 AND id = ? AND in_date = ? AND rowid < ?"),
            {run, id, inDate, entry});
        WriteLog(LogTimePrefix() + QStringLiteral("取り込み後にほかの書き込みで変わった滞在は残しました: ") + id +
                 QLatin1Char(' ') + inDate);
        return;
    case kInserted:
        db.execute(QStringLiteral(
            "DELETE FROM inout WHERE id = (SELECT id FROM import_journal WHERE rowid = ?) "
            "AND in_date = (SELECT in_date FROM import_journal WHERE rowid = ?)"), {entry, entry});
        break;
    case kDeleted:
        // In its old place when that is still free, so the table reads as before.
        if (db.execute(QStringLiteral(
                "INSERT INTO inout (rowid, id, in_date, out_date, prace, stamp, target) "
                "SELECT CASE WHEN EXISTS (SELECT 1 FROM inout WHERE rowid = j.stay) THEN NULL ELSE j.stay END, "
                "id, in_date, out_date, prace, stamp, target FROM import_journal j WHERE j.rowid = ? AND j.kind = 2"),
                {entry}) == 0)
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
    const long long total = static_cast<long long>(db.query(QStringLiteral(
        "SELECT count(*) FROM import_journal WHERE run = ? AND kind > 0"), {run})[0][0].toNumber());
    if (progress) progress(0, total);
    for (bool first = true;; first = false) {
        Transaction tx(db);
        if (!RunOpen(db, run)) return first ? std::nullopt : std::optional<long long>(undone);
        const Rows entries = db.query(QStringLiteral(
            "SELECT rowid, kind, id, in_date, stamp FROM import_journal WHERE run = ? AND kind > 0 "
            "ORDER BY rowid DESC LIMIT ?"), {run, limits.changes});
        if (entries.empty()) {
            db.execute(QStringLiteral("DELETE FROM import_journal WHERE run = ?"), {run});
            tx.commit();
            return undone;
        }
        ImportStep due(limits);
        UndoStep step;
        size_t i = 0;
        while (i < entries.size()) {
            UndoEntry(db, run, entries[i], step);
            step.lowest = entries[i++][0].toVariant();
            if (due.due()) break;
        }
        // Each total changes by what was actually taken away and put back.
        for (const auto& [person, change] : step.totals)
            if (change != 0)
                db.execute(QStringLiteral("UPDATE personal SET stamp = coalesce(stamp, 0) + ? WHERE ID = ?"),
                           {change, person});
        db.execute(QStringLiteral("DELETE FROM import_journal WHERE run = ? AND kind > 0 AND rowid >= ?"),
                   {run, step.lowest});
        tx.commit();
        undone += step.undone;
        seen += static_cast<long long>(i);
        if (progress) progress(std::min(total, seen), total);
        LetOtherWritersIn();
    }
}

// The rows of runs that finished, a step at a time.
void ClearFinishedRuns(Database& db, StepLimits limits) {
    const Rows runs = db.query(QStringLiteral(
        "SELECT DISTINCT run FROM import_journal j WHERE NOT EXISTS "
        "(SELECT 1 FROM import_journal m WHERE m.run = j.run AND m.kind = 0)"));
    for (size_t i = 0; i < runs.size(); ++i) {
        for (;;) {
            Transaction tx(db);
            const int n = db.execute(QStringLiteral(
                "DELETE FROM import_journal WHERE rowid IN (SELECT rowid FROM import_journal WHERE run = ? LIMIT ?)"),
                {runs.text(i, 0), limits.changes});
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
        db_.execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS import_journal "
            "(run TEXT, kind INTEGER, stay, id, in_date, out_date, prace, stamp, target)"));
        db_.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_import_journal ON import_journal (run, kind)"));
        db_.execute(QStringLiteral("INSERT INTO import_journal (run, kind) VALUES (?, 0)"), {run_});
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
    db_.execute(QStringLiteral(
        "INSERT INTO import_journal (run, kind, stay, id, in_date, out_date, prace, stamp, target) "
        "SELECT ?, 2, rowid, id, in_date, out_date, prace, stamp, target FROM inout WHERE id = ? AND in_date = ?"),
        {run_, id, inDate});
}

void ImportJournal::stayInserted() {
    db_.execute(QStringLiteral(
        "INSERT INTO import_journal (run, kind, stay, id, in_date, out_date, prace, stamp, target) "
        "SELECT ?, 4, rowid, id, in_date, out_date, prace, stamp, target FROM inout WHERE rowid = last_insert_rowid()"),
        {run_});
}

void ImportJournal::finish() {
    {
        Transaction tx(db_);
        db_.execute(QStringLiteral("DELETE FROM import_journal WHERE run = ? AND kind = 0"), {run_});
        // With no other run open the whole table goes at once, which is quick however long it is.
        const bool alone = db_.query(QStringLiteral("SELECT 1 FROM import_journal WHERE kind = 0")).empty();
        if (alone) db_.execute(QStringLiteral("DELETE FROM import_journal"));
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

void UndoInterruptedImports(Database& db, StepLimits limits, const Progress& progress) {
    if (!JournalExists(db)) return;
    const Rows runs = db.query(QStringLiteral("SELECT run FROM import_journal WHERE kind = 0"));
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
}

}  // namespace kp
