#pragma once
// The one database connection of the main program and the form in which statements run on it.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "main/data/Value.h"

class QTimer;

namespace kp {

namespace catalogue { struct Maker; }
class RawSql;

// One statement of the catalogue: SQL text with "?" placeholders and the values bound to them.
// Only the catalogue makes one (catalogue::Maker, CatalogueParts.h), and RawSql for the schema
// and the set-up of tests: a text of one's own never reaches Database as a Statement. The maker
// and RawSql are befriended only in the files given their marks (KELVARA_CATALOGUE,
// KELVARA_RAW_SQL): elsewhere a maker of one's own, however it is named or spelt, is refused the
// constructor. Text and values are read as copies, so no caller changes a statement it was given.
class Statement {
public:
    const int number;
    QString text() const { return text_; }
    QVariantList values() const { return values_; }
    bool isEmpty() const { return text_.isEmpty(); }

private:
    Statement(int number, QString text, QVariantList values)
        : number(number), text_(std::move(text)), values_(std::move(values)) {}
    const QString text_;
    const QVariantList values_;
#if defined(KELVARA_CATALOGUE)
    friend struct catalogue::Maker;
#endif
#if defined(KELVARA_RAW_SQL)
    friend class RawSql;
#endif
    friend class Database;
};

using Row = std::vector<Value>;

struct Rows {
    QStringList columns;
    std::vector<Row> rows;

    size_t size() const { return rows.size(); }
    bool empty() const { return rows.empty(); }
    const Row& operator[](size_t i) const { return rows[i]; }
    // Index of a column by name, ignoring case; -1 when absent.
    int column(const QString& name) const;
    // A field's text with a null read as the empty text.
    QString text(size_t row, int col) const { return rows[row][static_cast<size_t>(col)].toText(); }
    QString text(size_t row, const QString& col) const { return text(row, column(col)); }
};

// The row under a walk of Database::each, read in place: valid only during the call it is given to.
class RowCursor {
public:
    int size() const { return columns_; }
    // A field's text with a null read as the empty text.
    QString text(int col) const { return q_.value(col).toString(); }
    Value value(int col) const { return Value::fromVariant(q_.value(col)); }

private:
    friend class Database;
    RowCursor(const QSqlQuery& q, int columns) : q_(q), columns_(columns) {}
    const QSqlQuery& q_;
    int columns_;
};

// A statement that failed; what() names the statement and the database's error text. code() is
// SQLite's primary result code (SQLITE_FULL, SQLITE_BUSY, ...; 0 when none is known), which
// FailureReason turns into what the clerk can do; file() the database it concerns.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    DbError(const std::string& what, int code, const QString& file)
        : std::runtime_error(what), code_(code), file_(file) {}
    int code() const { return code_; }
    // A rule of the schema (a unique index, NOT NULL) refused the change.
    bool refusedByRule() const;
    QString file() const { return file_; }

private:
    int code_ = 0;
    QString file_;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    enum class OpenMode { CreateIfMissing, MustExist };
    // The size the write-ahead log is cut back to once written into the database.
    static constexpr long long kLogLimit = 64LL * 1024 * 1024;
    // What has been written is in the database file itself (not only in the log) this long after
    // the last write, so that a copy of the file holds it.
    static constexpr int kQuietMs = 2000;
    // Opens the SQLite file (WAL, synchronous FULL, the log cut back to kLogLimit after each
    // checkpoint). Throws DbError, also when the database cannot use write-ahead logging.
    // `recognise` is given the file first, before SQLite opens it; what it throws is thrown with
    // nothing opened. A file replaced while it is opened is refused (UserFailure), and so is a
    // path, or its -wal, -shm or -journal, that is no regular file, before SQLite is given it.
    void open(const QString& file, const QString& password = {}, OpenMode mode = OpenMode::CreateIfMissing,
              const std::function<void(const QString&)>& recognise = {});
    bool isOpen() const;
    // Whether the file at the database's path is still the one opened, and the log beside it the
    // one this connection writes (their devices and inodes). Once not (deleted, moved, replaced),
    // every later write throws a UserFailure naming the file; what was written goes into the
    // file it belongs to, wherever it now is, and the log and shared memory of that file are
    // taken from the path, so that no file put there takes them. Nothing is written into
    // whatever file is at the path now.
    bool fileStillOurs();
    // Writes the log into the database and empties it, when no reader holds an older snapshot;
    // true when it could. Closing does it too.
    bool checkpoint();
    void close();
    QString file() const { return file_; }

    // Statements run in a prepared form kept by their text, prepared at their first use (a
    // closed connection forgets them).
    // Statements come from the catalogue (GetSQL); text of one's own runs only through RawSql.
    Rows query(const Statement& st);    // throws DbError
    int execute(const Statement& st);   // number of rows changed; throws DbError
    // Runs the statements in order, each text prepared once: for long runs of the same statements.
    void executeAll(const std::vector<Statement>& statements);       // throws DbError
    std::vector<Rows> queryAll(const std::vector<Statement>& statements);  // throws DbError
    QStringList tables();               // names of the tables, as stored
    // Runs the statement and hands each row to `row` as it is read, without keeping the rows: for
    // results of many thousands. `row` may run other statements. A failure while preparing,
    // running or reading throws DbError like query(); an exception from `row` ends the walk.
    void each(const Statement& st, const std::function<void(const RowCursor&)>& row);

    // A change begins as the writer (BEGIN IMMEDIATE), so it waits the busy time-out while
    // another connection writes: a transaction that had read first would be refused the write
    // lock at once, without waiting.
    void begin();
    // A snapshot for reading only: it never holds back a writer.
    void beginReading();
    void commit();
    void rollback();
    // How long a statement or begin() waits for another connection's write to end (5 s). The
    // wait looks again every millisecond, so a writer that pauses briefly lets it in.
    void setBusyTimeout(int ms) { busy_.timeoutMs = ms; }

    struct BusyWait {
        int timeoutMs = 5000;
        std::chrono::steady_clock::time_point since{};
    };

private:
    // The Qt connection and the query objects stay inside the data layer: a query or connection
    // of one's own would run any text. RawSql (the schema, tests) runs text of its own, and
    // QueryFirstRow reads the first row of the kept query. RawSql is befriended only where its
    // mark is given, as for Statement.
#if defined(KELVARA_RAW_SQL)
    friend class RawSql;
#endif
    friend Rows QueryFirstRow(Database& db, const Statement& st);
    // The statement run on its kept prepared form, for a caller that reads only part of the
    // result: read it at once and finish() it before the next statement of the same text.
    QSqlQuery& run(const Statement& st);  // throws DbError
    Rows query(const QString& sql, const QVariantList& values = {});
    int execute(const QString& sql, const QVariantList& values = {});

    struct Prepared;
    // Throws the UserFailure above when the file is no longer the one opened.
    void checkFileBeforeWrite();
    void noteFileOpened();
    // After a write: the quiet checkpoint waits for kQuietMs without one.
    void wrote();
    void quietCheckpoint();
    // The log written into the file through this connection's own descriptors; true when it
    // was all written. Waits for other connections at most `waitMs`.
    bool writeLogBack(int waitMs);
    // The file gone from the path: see fileStillOurs().
    void leavePath();
    BusyWait busy_;
    // The file opened, its log and its shared memory (device and inode; the log and shared
    // memory as first seen beside the file), and whether the file has been seen gone.
    struct FileId {
        unsigned long long device = 0, inode = 0;
        bool operator==(const FileId&) const = default;
    };
    static FileId idOf(const QString& path);  // none when there is no file
    FileId opened_, log_, shared_;
    bool lost_ = false;
    std::unique_ptr<QTimer> quiet_;
    QString name_;
    QString file_;
    QSqlDatabase db_;
    std::unique_ptr<Prepared> prepared_;
};

// One change of several statements: begun when made, committed by commit(), rolled back when
// left without it (an exception, an early return). Every screen's change runs in one.
// It holds the write lock from its start, so what it reads cannot be changed by another instance
// before it writes (a look-up that decides an insert).
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.begin(); }
    ~Transaction() {
        if (!done_) {
            try { db_.rollback(); } catch (...) {}
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit() { db_.commit(); done_ = true; }

private:
    Database& db_;
    bool done_ = false;
};

// Several reads that must see one moment (a report), without taking the write lock: other
// connections go on writing meanwhile. It is no change and has nothing to commit: end() (or
// leaving it) lets go of the moment.
class ReadTransaction {
public:
    explicit ReadTransaction(Database& db) : db_(db) { db_.beginReading(); }
    ~ReadTransaction() {
        if (!ended_) {
            try { db_.rollback(); } catch (...) {}
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    void end() { db_.commit(); ended_ = true; }

private:
    Database& db_;
    bool ended_ = false;
};

// The database holds every operator code and the mail passwords: its folder is made readable by
// the owner only (0700), the file and its journal files likewise (0600). Files that do not exist
// are left alone; failures are ignored (a read-only installation still runs).
void SecureDatabaseFiles(const QString& file);

// The program's one connection. Db() throws DbError when none is open.
Database& Db();
// The connection, or null.
Database* DbConnection();
// Makes, opens and installs the program's connection (closing any other). Throws DbError.
Database& OpenDbConnection(const QString& file, const QString& password = {},
                           Database::OpenMode mode = Database::OpenMode::CreateIfMissing,
                           const std::function<void(const QString&)>& recognise = {});
// Closes and forgets the connection. Also runs when the application object goes, while Qt's
// SQL drivers still exist.
void CloseDbConnection();

}  // namespace kp
