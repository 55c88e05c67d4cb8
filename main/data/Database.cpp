#include "main/data/Database.h"

#include <unordered_map>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "main/data/CommonFunction.h"
#include "main/data/TextTables.h"
#include "platform/file/readfile.h"


namespace kp {

bool DbError::refusedByRule() const { return code_ == SQLITE_CONSTRAINT; }

int Rows::column(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The prepared statements of a connection by their text. Texts made for one call (lists of
// values written out) would make it grow without end: past a limit it starts again.
struct Database::Prepared {
    static constexpr size_t kLimit = 200;
    std::unordered_map<QString, QSqlQuery> byText;
};

// The database file of a connection (opened by name or by a file: address).
static QString fileOf(const QSqlDatabase& db) {
    const QString name = db.databaseName();
    return name.startsWith(QLatin1String("file:")) ? QUrl(name).toLocalFile() : name;
}

// SQLite's own handle of a connection, or null.
static sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant native = db.driver() ? db.driver()->handle() : QVariant();
    return native.isValid() && qstrcmp(native.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(native.constData())
                                                                          : nullptr;
}

static DbError sqlError(const std::string& what, const QSqlError& error, const QSqlDatabase& db) {
    // The driver gives SQLite's extended result code; its low byte is the primary one.
    bool ok = false;
    int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    if (!ok) code = 0;
    sqlite3* h = handleOf(db);
    // The driver gives no code for a failed commit: the connection's own tells (a full disk at
    // the commit is said as at any other write).
    if (code == 0 && h) code = sqlite3_errcode(h) & 0xff;
    // A disk that is full can also fail a write as an I/O error (the shared-memory file, a
    // short write): the operating system's own error tells.
    if (code == SQLITE_IOERR && h && sqlite3_system_errno(h) == ENOSPC) code = SQLITE_FULL;
    return DbError(what + ": " + error.text().toStdString(), code, fileOf(db));
}

namespace {
// SQLite's own wait looks again only every 100 ms after the first quarter second: a writer that
// pauses for a few milliseconds between its steps would seldom let it in.
int WaitForWriter(void* wait, int calls) {
    auto* w = static_cast<Database::BusyWait*>(wait);
    const auto now = std::chrono::steady_clock::now();
    if (calls == 0) w->since = now;
    if (now - w->since >= std::chrono::milliseconds(w->timeoutMs)) return 0;
    sqlite3_sleep(1);
    return 1;
}
}  // namespace

Database::Database() = default;
Database::~Database() { close(); }

namespace {
QString absolute(const QString& file) { return QFileInfo(file).absoluteFilePath(); }
}  // namespace

Database::FileId Database::idOf(const QString& path) {
    struct stat seen {};
    if (::stat(QFile::encodeName(path).constData(), &seen) != 0) return {};
    return {seen.st_dev, seen.st_ino};
}

void Database::open(const QString& file, const QString& password, OpenMode mode,
                    const std::function<void(const QString&)>& recognise) {
    static std::atomic<int> counter{0};
    close();
    // SQLite would wait without end on a named pipe at the path or at its journal, and take a
    // device or a folder there for a file: what is no regular file is refused by its name first.
    for (const char* side : {"", "-wal", "-shm", "-journal"}) {
        const QString path = file.isEmpty() ? QString() : absolute(file) + QLatin1String(side);
        if (const QString why = kv::file::NotARegularFile(path); !why.isEmpty())
            throw UserFailure(kv::file::UnreadableFileText(path, why),
                              QStringLiteral("database file %1 is no regular file").arg(path));
    }
    file_ = file;
    // What SQLite opens must be the file recognised: one put in its place meanwhile is not taken.
    FileId recognised;
    if (recognise) {
        recognised = idOf(absolute(file));
        recognise(file);
    }
    name_ = QStringLiteral("kelvara-%1").arg(counter++);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db_.setPassword(password);  // the file carries no password of its own; kept for the form's sake
    if (mode == OpenMode::MustExist) {
        db_.setDatabaseName(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                            QStringLiteral("?mode=rw"));
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_URI"));
    } else {
        db_.setDatabaseName(file);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    if (!db_.open()) throw sqlError("open " + file.toStdString(), db_.lastError(), db_);
    if (sqlite3* h = handleOf(db_)) sqlite3_busy_handler(h, WaitForWriter, &busy_);
    // The file as opened, known before anything is written to it.
    lost_ = false;
    noteFileOpened();
    if (recognise && !(opened_ == recognised)) {
        close();
        const QString name = QDir::toNativeSeparators(absolute(file));
        throw UserFailure(QStringLiteral("データベースのファイル %1 が、開いている途中で置き換えられたため、開きませんでした。"
                                         "もう一度起動してください。").arg(name),
                          QStringLiteral("database file %1 replaced while it was opened").arg(file));
    }
    // SQLite answers a switch it cannot make with the mode it keeps (an in-memory database stays
    // "memory", a read-only file "delete"): without the log, readers through the data source
    // would block the station.
    const Rows journal = query(QStringLiteral("PRAGMA journal_mode=WAL"));
    const QString journalMode = journal.empty() || journal[0].empty() ? QString() : journal.text(0, 0);
    if (journalMode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        close();
        // A file or folder it may not write to keeps SQLite from switching.
        const QFileInfo info(file);
        const bool writable = info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
        throw DbError("open " + file.toStdString() + ": the database cannot use write-ahead logging (journal mode \"" +
                          journalMode.toStdString() + "\")",
                      writable ? 0 : SQLITE_READONLY, file);
    }
    if (opened_.inode == 0) noteFileOpened();  // a new file exists from the switch on
    execute(QStringLiteral("PRAGMA synchronous=FULL"));
    execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
    // A log grown by a long write (an import beside a reader) shrinks again at the next checkpoint.
    execute(QStringLiteral("PRAGMA journal_size_limit=%1").arg(kLogLimit));
}

bool Database::isOpen() const { return db_.isValid() && db_.isOpen(); }

void Database::noteFileOpened() {
    opened_ = idOf(absolute(file_));
    log_ = shared_ = {};
}

bool Database::fileStillOurs() {
    if (lost_) return false;
    if (opened_.inode == 0) return true;  // an in-memory database, or one whose file could not be seen
    const QString path = absolute(file_);
    bool same = idOf(path) == opened_;
    if (same) {
        // The log and shared memory are those of the file as first seen beside it (a new file
        // has them from its first write); SQLite never makes them anew while it is open.
        const FileId log = idOf(path + QLatin1String("-wal"));
        if (log_.inode == 0) log_ = log;
        else same = log == log_;
        if (shared_.inode == 0) shared_ = idOf(path + QLatin1String("-shm"));
    }
    if (!same) {
        lost_ = true;
        WriteLog(LogTimePrefix() + QStringLiteral("database file %1 or its log deleted, moved or replaced since it "
                                                  "was opened; nothing more is written").arg(file_));
        leavePath();
    }
    return same;
}

void Database::leavePath() {
    if (!isOpen()) return;
    const QString path = absolute(file_);
    // A file still at the path may be in use by others with another log: nothing goes into it.
    if (!(idOf(path) == opened_) && !writeLogBack(0)) {
        // A change under way or a reader elsewhere held it back: once more when they are done.
        if (quiet_) quiet_->start();
    }
    for (const auto& [suffix, id] : {std::pair{"-wal", log_}, std::pair{"-shm", shared_}}) {
        const QString side = path + QLatin1String(suffix);
        if (id.inode != 0 && idOf(side) == id) ::unlink(QFile::encodeName(side).constData());
    }
}

void Database::checkFileBeforeWrite() {
    if (fileStillOurs()) return;
    const QString name = QDir::toNativeSeparators(QFileInfo(file_).absoluteFilePath());
    throw UserFailure(QStringLiteral("データベースのファイル %1 が、開いたあとで削除・移動されたか置き換えられたため、"
                                     "これ以上記録できません。プログラムを終了し、ファイルを確かめてから起動し直してください。")
                          .arg(name),
                      QStringLiteral("database file %1 is no longer the file opened").arg(file_));
}

bool Database::writeLogBack(int waitMs) {
    sqlite3* h = handleOf(db_);
    if (!h) return false;
    const int wait = std::exchange(busy_.timeoutMs, waitMs);
    // SQLite writes through the descriptors it holds: into the file opened, wherever it now is.
    const int rc = sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    busy_.timeoutMs = wait;
    return rc == SQLITE_OK;
}

bool Database::checkpoint() { return isOpen() && fileStillOurs() && writeLogBack(busy_.timeoutMs); }

void Database::wrote() {
    // The log is there from the first write of a new file on.
    if (log_.inode == 0 && !lost_) fileStillOurs();
    // The timer runs on the program's own thread only (a worker has no loop of events to run it).
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    if (!quiet_) {
        quiet_ = std::make_unique<QTimer>();
        quiet_->setSingleShot(true);
        quiet_->setInterval(kQuietMs);
        QObject::connect(quiet_.get(), &QTimer::timeout, [this] { quietCheckpoint(); });
    }
    quiet_->start();
}

void Database::quietCheckpoint() {
    if (!isOpen()) return;
    if (lost_) return leavePath();
    // Never waits: a pass at the door goes first. A change under way here, a statement still
    // reading or a reader elsewhere holds it back until a later try.
    if (fileStillOurs() && !writeLogBack(0)) quiet_->start();
}

void Database::close() {
    prepared_.reset();  // before the connection whose statements they are
    if (name_.isEmpty()) return;
    quiet_.reset();
    // Another instance still open keeps the log; it need not keep it at its largest. Closing never
    // waits for that instance's readers: a checkpoint they hold back is left to a later one.
    if (db_.isOpen()) {
        if (fileStillOurs()) writeLogBack(0);
        else leavePath();  // what was held back when the file was seen gone
    }
    // The log of a file taken away is never written into the one now at its path (SQLite's last
    // connection would do so as it closes, and remove the log and shared memory there by name).
    if (db_.isOpen() && lost_)
        if (sqlite3* h = handleOf(db_)) sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (db_.isOpen()) db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
}

namespace {

DbError statementError(const Statement& st, const QSqlQuery& q, const QSqlDatabase& db) {
    return sqlError("statement " + std::to_string(st.number), q.lastError(), db);
}

// A forward-only query of the statement's text on the connection. Throws DbError.
QSqlQuery prepareQuery(QSqlDatabase& db, const Statement& st) {
    if (st.isEmpty()) throw DbError("statement " + std::to_string(st.number) + ": empty statement");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(st.text())) throw statementError(st, q, db);
    return q;
}

// Binds the statement's values and runs it; false when it failed.
bool bindAndRun(QSqlQuery& q, const Statement& st) {
    const QVariantList values = st.values();
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    return q.exec();
}

}  // namespace

QSqlQuery& Database::run(const Statement& st) {
    if (!prepared_) prepared_ = std::make_unique<Prepared>();
    auto& byText = prepared_->byText;
    auto it = byText.find(st.text_);
    if (it == byText.end()) {
        QSqlQuery q = prepareQuery(db_, st);
        if (byText.size() >= Prepared::kLimit) byText.clear();
        it = byText.emplace(st.text_, std::move(q)).first;
    }
    QSqlQuery& q = it->second;
    if (!bindAndRun(q, st)) {
        // A failed statement is prepared afresh next time: its form may be spent.
        const DbError error = statementError(st, q, db_);
        byText.erase(it);
        throw error;
    }
    return q;
}

void Database::each(const Statement& st, const std::function<void(const RowCursor&)>& row) {
    // A query of its own rather than the kept form: `row` may run the same text again.
    QSqlQuery q = prepareQuery(db_, st);
    if (!bindAndRun(q, st)) throw statementError(st, q, db_);
    const RowCursor cursor(q, q.record().count());
    while (q.next()) row(cursor);
    // A step that failed ends the walk as the end of the rows would.
    if (q.lastError().isValid()) throw statementError(st, q, db_);
}

int Database::execute(const Statement& st) {
    checkFileBeforeWrite();
    QSqlQuery& q = run(st);
    const int changed = q.numRowsAffected();
    q.finish();
    wrote();
    return changed;
}

namespace {
// Prepared statements by their text, each prepared at its first use.
class PreparedSet {
public:
    explicit PreparedSet(QSqlDatabase& db) : db_(db) {}
    QSqlQuery& run(const Statement& st) {
        const QString text = st.text();
        auto it = prepared_.find(text);
        if (it == prepared_.end()) it = prepared_.emplace(text, prepareQuery(db_, st)).first;
        QSqlQuery& q = it->second;
        if (!bindAndRun(q, st)) throw statementError(st, q, db_);
        return q;
    }

private:
    QSqlDatabase& db_;
    std::unordered_map<QString, QSqlQuery> prepared_;
};

Rows readRows(QSqlQuery& q) {
    Rows out;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) out.columns << rec.fieldName(i);
    while (q.next()) {
        Row r;
        r.reserve(static_cast<size_t>(rec.count()));
        for (int i = 0; i < rec.count(); ++i) r.push_back(Value::fromVariant(q.value(i)));
        out.rows.push_back(std::move(r));
    }
    q.finish();
    return out;
}
}  // namespace

Rows Database::query(const Statement& st) { return readRows(run(st)); }

void Database::executeAll(const std::vector<Statement>& statements) {
    checkFileBeforeWrite();
    PreparedSet prepared(db_);
    for (const Statement& st : statements) prepared.run(st);
    wrote();
}

std::vector<Rows> Database::queryAll(const std::vector<Statement>& statements) {
    PreparedSet prepared(db_);
    std::vector<Rows> out;
    out.reserve(statements.size());
    for (const Statement& st : statements) out.push_back(readRows(prepared.run(st)));
    return out;
}

Rows Database::query(const QString& sql, const QVariantList& values) {
    return query(Statement(0, sql, values));
}

int Database::execute(const QString& sql, const QVariantList& values) {
    return execute(Statement(0, sql, values));
}

QStringList Database::tables() {
    QStringList out;
    const Rows r = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    for (size_t i = 0; i < r.size(); ++i) out << r.text(i, 0);
    return out;
}

void Database::begin() {
    checkFileBeforeWrite();
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) throw sqlError("begin", q.lastError(), db_);
}
void Database::beginReading() {
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("BEGIN"))) throw sqlError("begin", q.lastError(), db_);
}
void Database::commit() {
    // The end of a reading snapshot is no write: a screen that reads again and again never puts
    // the quiet checkpoint off.
    sqlite3* h = handleOf(db_);
    const bool writing = h && sqlite3_txn_state(h, nullptr) == SQLITE_TXN_WRITE;
    if (!db_.commit()) throw sqlError("commit", db_.lastError(), db_);
    if (writing) wrote();
}
void Database::rollback() {
    if (!db_.rollback()) throw sqlError("rollback", db_.lastError(), db_);
}

void SecureDatabaseFiles(const QString& file) {
    const QFileInfo info(file);
    QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString f = info.absoluteFilePath() + QLatin1String(suffix);
        if (QFileInfo::exists(f)) QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
    }
}

}  // namespace kp
