#include "main/data/ImportJournal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "main/data/Catalogue.h"
#include "main/data/CommonFunction.h"

namespace kp {

namespace {

// The journal's own statements, like the schema's, stay with it: nothing else reads the table.
// Its value columns have no type, so a copied stay goes back exactly as it was.
enum Kind { kMarker = 0, kInserted = 1, kDeleted = 2, kPoints = 3 };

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

// Undoes a run's journalled changes, newest first, each step in one transaction with the removal
// of what it undid, so a step broken off is undone again whole. The marker goes last. The count
// of changes undone; nullopt when the run had finished meanwhile (its changes stand).
std::optional<long long> UndoRun(Database& db, const QString& run, StepLimits limits) {
    long long undone = 0;
    for (bool first = true;; first = false) {
        Transaction tx(db);
        if (!RunOpen(db, run)) return first ? std::nullopt : std::optional<long long>(undone);
        const Rows entries = db.query(QStringLiteral(
            "SELECT rowid, kind FROM import_journal WHERE run = ? AND kind > 0 ORDER BY rowid DESC LIMIT ?"),
            {run, limits.changes});
        if (entries.empty()) {
            db.execute(QStringLiteral("DELETE FROM import_journal WHERE run = ?"), {run});
            tx.commit();
            return undone;
        }
        ImportStep step(limits);
        QVariant lowest;
        for (size_t i = 0; i < entries.size(); ++i) {
            const QVariant entry = entries[i][0].toVariant();
            switch (static_cast<int>(entries[i][1].toNumber())) {
            case kInserted:
                db.execute(QStringLiteral(
                    "DELETE FROM inout WHERE id = (SELECT id FROM import_journal WHERE rowid = ?) "
                    "AND in_date = (SELECT in_date FROM import_journal WHERE rowid = ?)"), {entry, entry});
                break;
            case kDeleted:
                // In its old place when that is still free, so the table reads as before.
                db.execute(QStringLiteral(
                    "INSERT INTO inout (rowid, id, in_date, out_date, prace, stamp, target) "
                    "SELECT CASE WHEN EXISTS (SELECT 1 FROM inout WHERE rowid = j.stay) THEN NULL ELSE j.stay END, "
                    "id, in_date, out_date, prace, stamp, target FROM import_journal j WHERE j.rowid = ?"), {entry});
                break;
            case kPoints:
                db.execute(QStringLiteral(
                    "UPDATE personal SET stamp = coalesce(stamp, 0) - (SELECT stamp FROM import_journal WHERE rowid = ?) "
                    "WHERE ID = (SELECT id FROM import_journal WHERE rowid = ?)"), {entry, entry});
                break;
            }
            lowest = entry;
            ++undone;
            if (step.due()) break;
        }
        db.execute(QStringLiteral("DELETE FROM import_journal WHERE run = ? AND kind > 0 AND rowid >= ?"), {run, lowest});
        tx.commit();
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
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop pause;
        QTimer::singleShot(kPauseMs, Qt::PreciseTimer, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
    }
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
}

ImportJournal::~ImportJournal() { DropLock(lock_, LockPath(db_, run_)); }

void ImportJournal::staysDeleting(const QString& id, const QString& inDate) {
    db_.execute(QStringLiteral(
        "INSERT INTO import_journal (run, kind, stay, id, in_date, out_date, prace, stamp, target) "
        "SELECT ?, 2, rowid, id, in_date, out_date, prace, stamp, target FROM inout WHERE id = ? AND in_date = ?"),
        {run_, id, inDate});
}

void ImportJournal::stayInserted(const QString& id, const QString& inDate) {
    db_.execute(QStringLiteral("INSERT INTO import_journal (run, kind, id, in_date) VALUES (?, 1, ?, ?)"),
                {run_, id, inDate});
}

void ImportJournal::pointsAdded(const QString& id, long long points) {
    db_.execute(QStringLiteral("INSERT INTO import_journal (run, kind, id, stamp) VALUES (?, 3, ?, ?)"),
                {run_, id, points});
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
    UndoRun(db_, run_, limits_);
    open_ = false;
}

void UndoInterruptedImports(Database& db, StepLimits limits) {
    if (!JournalExists(db)) return;
    const Rows runs = db.query(QStringLiteral("SELECT run FROM import_journal WHERE kind = 0"));
    for (size_t i = 0; i < runs.size(); ++i) {
        const QString run = runs.text(i, 0);
        const QString path = LockPath(db, run);
        const int lock = TakeLock(path);
        if (lock < 0) continue;  // its program is still importing
        try {
            if (const auto undone = UndoRun(db, run, limits))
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
