// The database file and the files SQLite keeps beside it: what was written reaches the file itself
// soon after, and the log of a file taken away goes into that file and never to another.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

#include "main/data/Database.h"
#include "main/data/RawSql.h"
#include "main/data/TextTables.h"
#include "tests/support/TestTime.h"

namespace {

// The values of t in the file read alone, as a plain copy of it holds them (none when the copy
// has no such table yet).
QStringList ValuesInCopyOf(const QString& file) {
    QTemporaryDir dir;
    const QString copy = dir.filePath("copy.db");
    if (!QFile::copy(file, copy)) return {QStringLiteral("<no copy>")};
    kp::Database db;
    db.open(copy, {}, kp::Database::OpenMode::MustExist);
    QStringList out;
    try {
        const kp::Rows r = kp::RawSql(db).query(QStringLiteral("SELECT a FROM t ORDER BY rowid"));
        for (size_t i = 0; i < r.size(); ++i) out << r.text(i, 0);
    } catch (const kp::DbError&) {
    }
    return out;
}

// Runs the program's events until `done` holds, within a bound.
bool EventsUntil(const std::function<bool()>& done, int boundMs) {
    for (QDeadlineTimer until(testsupport::waitMs(boundMs)); !done();) {
        if (until.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

QByteArray BytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

}  // namespace

// A copy of the file taken a few seconds after a write holds it: once no write has come for a
// moment the log goes into the file.
TEST(DatabaseFile, ACopyTakenSecondsAfterAWriteHoldsIt) {
    QTemporaryDir dir;
    const QString file = dir.filePath("k.db");
    kp::Database db;
    db.open(file);
    kp::RawSql(db).execute("CREATE TABLE t (a)");
    ASSERT_TRUE(EventsUntil([&] { return QFile(file + "-wal").size() == 0; }, 5 * kp::Database::kQuietMs));

    kp::RawSql(db).execute("INSERT INTO t VALUES ('first')");
    EXPECT_EQ(ValuesInCopyOf(file), QStringList());  // in the log alone, as written
    ASSERT_TRUE(EventsUntil([&] { return ValuesInCopyOf(file) == QStringList{"first"}; }, 5 * kp::Database::kQuietMs));

    // Each write waits its moment anew; a screen reading again and again meanwhile (each time a
    // snapshot of its own) does not put it off.
    kp::RawSql(db).execute("INSERT INTO t VALUES ('second')");
    EXPECT_EQ(ValuesInCopyOf(file), QStringList{"first"});
    EXPECT_TRUE(EventsUntil(
        [&] {
            kp::ReadTransaction read(db);
            kp::RawSql(db).query("SELECT count(*) FROM t");
            read.end();
            return ValuesInCopyOf(file) == (QStringList{"first", "second"});
        },
        5 * kp::Database::kQuietMs));
}

// The file taken from under a connection: what it wrote goes into that file wherever it now is,
// its log and shared memory leave the path, and the files of another database put at the path
// keep every byte.
TEST(DatabaseFile, TheLogOfAFileTakenAwayGoesIntoItAndNoOtherFileTakesIt) {
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another database put at the path" : "nothing put at the path");
        QTemporaryDir dir;
        const QString file = dir.filePath("k.db");
        const QString moved = dir.filePath("archive.db");
        kp::Database db;
        db.open(file);
        kp::RawSql(db).execute("CREATE TABLE t (a)");
        for (const char* a : {"1", "2", "3"}) kp::RawSql(db).execute("INSERT INTO t VALUES (?)", {a});
        ASSERT_TRUE(QFile::exists(file + "-wal"));
        ASSERT_TRUE(QFile::rename(file, moved));

        // Another database with a log of its own, still open where it was put.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
        QByteArray otherLog;
        if (another) {
            QFile::remove(file + "-wal");
            QFile::remove(file + "-shm");
            other.setDatabaseName(file);
            ASSERT_TRUE(other.open());
            QSqlQuery q(other);
            for (const char* st : {"PRAGMA journal_mode=WAL", "PRAGMA wal_autocheckpoint=0", "CREATE TABLE t (a)",
                                   "INSERT INTO t VALUES ('theirs')"})
                ASSERT_TRUE(q.exec(st)) << st;
            otherLog = BytesOf(file + "-wal");
        }

        EXPECT_THROW(kp::RawSql(db).execute("INSERT INTO t VALUES ('4')"), kp::UserFailure);
        EXPECT_EQ(ValuesInCopyOf(moved), (QStringList{"1", "2", "3"}));
        if (another) {
            EXPECT_EQ(BytesOf(file + "-wal"), otherLog);
            EXPECT_TRUE(QFile::exists(file + "-shm"));
        } else {
            EXPECT_FALSE(QFile::exists(file + "-wal"));
            EXPECT_FALSE(QFile::exists(file + "-shm"));
        }
        db.close();
        if (another) {
            EXPECT_EQ(BytesOf(file + "-wal"), otherLog);
            QSqlQuery q("SELECT group_concat(a) FROM t", other);
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), "theirs");
        }
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase("other");
        EXPECT_EQ(ValuesInCopyOf(moved), (QStringList{"1", "2", "3"}));
    }
}
