#include "main/data/Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>


namespace kp {

int Rows::column(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Database::~Database() { close(); }

void Database::open(const QString& file, const QString& password, OpenMode mode) {
    static std::atomic<int> counter{0};
    close();
    name_ = QStringLiteral("kelvara-%1").arg(counter++);
    file_ = file;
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
    if (!db_.open()) throw DbError("open " + file.toStdString() + ": " + db_.lastError().text().toStdString());
    query(QStringLiteral("PRAGMA journal_mode=WAL"));
    execute(QStringLiteral("PRAGMA synchronous=FULL"));
    execute(QStringLiteral("PRAGMA foreign_keys=OFF"));
}

bool Database::isOpen() const { return db_.isValid() && db_.isOpen(); }

void Database::close() {
    if (name_.isEmpty()) return;
    if (db_.isOpen()) db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
    name_.clear();
}

namespace {
QSqlQuery run(QSqlDatabase& db, int number, const QString& sql, const QVariantList& values) {
    if (sql.isEmpty()) throw DbError("statement " + std::to_string(number) + ": empty statement");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError("statement " + std::to_string(number) + ": " + q.lastError().text().toStdString());
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec())
        throw DbError("statement " + std::to_string(number) + ": " + q.lastError().text().toStdString());
    return q;
}
}  // namespace

Rows Database::query(const Statement& st) {
    QSqlQuery q = run(db_, st.number, st.text, st.values);
    Rows out;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) out.columns << rec.fieldName(i);
    while (q.next()) {
        Row r;
        r.reserve(static_cast<size_t>(rec.count()));
        for (int i = 0; i < rec.count(); ++i) r.push_back(Value::fromVariant(q.value(i)));
        out.rows.push_back(std::move(r));
    }
    return out;
}

int Database::execute(const Statement& st) {
    QSqlQuery q = run(db_, st.number, st.text, st.values);
    return q.numRowsAffected();
}

Rows Database::query(const QString& sql, const QVariantList& values) {
    return query(Statement{0, sql, values});
}

int Database::execute(const QString& sql, const QVariantList& values) {
    return execute(Statement{0, sql, values});
}

QStringList Database::tables() {
    QStringList out;
    const Rows r = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"));
    for (size_t i = 0; i < r.size(); ++i) out << r.text(i, 0);
    return out;
}

void Database::begin() {
    if (!db_.transaction()) throw DbError("begin: " + db_.lastError().text().toStdString());
}
void Database::commit() {
    if (!db_.commit()) throw DbError("commit: " + db_.lastError().text().toStdString());
}
void Database::rollback() {
    if (!db_.rollback()) throw DbError("rollback: " + db_.lastError().text().toStdString());
}

namespace {
// Never destroyed by the static destructors: by then Qt's SQL drivers are gone.
Database*& connection() {
    static Database* db = nullptr;
    return db;
}
}  // namespace

void SecureDatabaseFiles(const QString& file) {
    const QFileInfo info(file);
    QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString f = info.absoluteFilePath() + QLatin1String(suffix);
        if (QFileInfo::exists(f)) QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
    }
}

Database& Db() {
    Database* db = connection();
    if (!db || !db->isOpen()) throw DbError("no database connection");
    return *db;
}

Database* DbConnection() { return connection(); }

Database& OpenDbConnection(const QString& file, const QString& password, Database::OpenMode mode) {
    CloseDbConnection();
    auto db = std::make_unique<Database>();
    db->open(file, password, mode);
    connection() = db.release();
    static bool routine = false;
    if (!routine && QCoreApplication::instance()) {
        qAddPostRoutine(CloseDbConnection);
        routine = true;
    }
    return *connection();
}

void CloseDbConnection() {
    delete connection();
    connection() = nullptr;
}

}  // namespace kp
