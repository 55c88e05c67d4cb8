// The database file and the files SQLite keeps beside it: what was written reaches the file itself
// soon after, the log of a file taken away goes into that file and never to another, what is no
// file at their paths is refused by name before SQLite is given it, and kelvara-initdb makes a
// new file and takes nothing that is there.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

#include "main/data/Database.h"
#include "main/data/RawSql.h"
#include "main/data/TextTables.h"
#include "platform/file/readfile.h"
#include "tests/data/StartUpFixture.h"
#include "tests/support/InChild.h"
#include "tests/support/TestTime.h"
#include "tests/support/UnreadablePlaces.h"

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

// What a folder holds, every entry with its kind and, for a file, its bytes (links not followed).
QStringList Holding(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        struct stat st {};
        ::lstat(QFile::encodeName(f.filePath()).constData(), &st);
        const bool file = S_ISREG(st.st_mode);
        out << QStringLiteral("%1 %2 %3").arg(f.fileName()).arg(st.st_mode, 0, 8).arg(
                   file ? QString::fromLatin1(BytesOf(f.filePath()).toHex()) : QString());
    }
    out.sort();
    return out;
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

// What stands at the database's path or at its log, shared memory or journal and is no file (a
// link to /dev/zero, a named pipe, a folder) stops the start within a second, before SQLite is
// given it: the box names it and why, and nothing in data/ is made, written or taken away.
TEST_F(StartUpTest, WhatIsNoFileAtTheDatabasesPathsStopsTheStartAtOnceNamingIt) {
    const QString file = folder + "/data/kelvara.db";
    const QString kept = dir.filePath("kept.db");
    // Marked as the station's by a start: SQLite itself then reads its log and journal.
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    kptest::ResetProgramState();
    for (const char* side : {"", "-wal", "-shm", "-journal"}) {
        const QString at = file + side;
        for (const auto& place : testsupport::UnreadablePlaces()) {
            SCOPED_TRACE(std::string(place.what) + " at kelvara.db" + side);
            if (!*side) {
                ASSERT_TRUE(QFile::rename(file, kept));
            }
            ASSERT_FALSE(QFileInfo::exists(at));
            ASSERT_TRUE(place.make(at));
            const QStringList before = Holding(folder + "/data");
            EXPECT_EQ(refusedStart().join('|').toStdString(), kv::file::UnreadableFileText(at, place.reason).toStdString());
            EXPECT_EQ(Holding(folder + "/data").join('|').toStdString(), before.join('|').toStdString());
            testsupport::RemovePlace(at);
            if (!*side) {
                ASSERT_TRUE(QFile::rename(kept, file));
            }
        }
    }
    messages.clear();
    EXPECT_EQ(restart({"KelvaraPlus"}), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// The recognition reads the file's header, and an unmarked file's log and journal for its
// private copy, as every file is read: what is no file there is refused by name at once (in a
// child with a bound on its time), never waited on or read as a database.
TEST(DatabaseFile, TheRecognitionRefusesWhatIsNoFileAtOnce) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kelvara.db");
    for (const char* side : {"", "-wal", "-journal"}) {
        QFile::remove(path);
        if (*side) {  // an unmarked database, as an older version left it
            kp::Database db;
            db.open(path);
            kp::RawSql(db).execute("CREATE TABLE t (a)");
        }
        for (const auto& place : testsupport::UnreadablePlaces()) {
            SCOPED_TRACE(std::string(place.what) + " at kelvara.db" + side);
            const QString at = path + side;
            ASSERT_TRUE(place.make(at));
            const testsupport::ChildEnd end = testsupport::InChild(
                [&] {
                    try {
                        kp::RecogniseDatabase(path);
                    } catch (const kp::UserFailure& e) {
                        return e.reason == kv::file::UnreadableFileText(at, place.reason);
                    }
                    return false;
                },
                64 * kv::file::kMiB, testsupport::waitMs(1000));
            EXPECT_TRUE(end.inTime) << "still reading after a second";
            EXPECT_EQ(end.status, 0) << "not refused naming the file and why";
            testsupport::RemovePlace(at);
        }
    }
}

TEST(InitDb, MakesEveryRequiredRowAndNeverOverwrites) {
    QTemporaryDir dir;
    const QString tool = KELVARA_STAGE_MAIN "/kelvara-initdb";
    const QString db = dir.filePath("data/kelvara.db");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("KELVARA_ADMIN_CODE");
    p.setProcessEnvironment(env);
    p.start(tool, {db});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_NE(p.exitCode(), 0);  // no code, no database
    EXPECT_FALSE(QFile::exists(db));

    env.insert("KELVARA_ADMIN_CODE", "boss1");
    p.setProcessEnvironment(env);
    p.start(tool, {db});
    ASSERT_TRUE(p.waitForFinished());
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Operator codes and mail passwords are the owner's alone.
    EXPECT_EQ(modeOf(dir.filePath("data")), 0700);
    for (const char* suffix : {"", "-wal", "-shm"})
        if (QFileInfo::exists(db + suffix)) {
            EXPECT_EQ(modeOf(db + suffix), 0600) << suffix;
        }

    kp::Database d;
    d.open(db);
    auto count = [&](const char* k1, const char* k2) {
        return kp::RawSql(d).query("SELECT count(*) FROM Ini WHERE KEY1 = ? AND KEY2 = ?", {k1, k2}).text(0, 0).toInt();
    };
    for (const char* k : {"PASSWORD", "NAME1", "NAME2", "COLOR0", "COLOR1", "COLOR2", "IOSTART", "AUTO",
                          "INPUTMODE", "INTERVAL", "DIGITCHK", "FONTSIZE", "HISTORY", "INSOUND", "OUTSOUND",
                          "LOGO", "DATARANGE"})
        EXPECT_EQ(count("SYSTEM", k), 1) << k;
    for (const char* k : {"SMTPSERVER", "SMTPPORT", "POPSERVER", "POPPORT", "POPUSER", "POPPPASSWORD", "NAME",
                          "ADDRESS", "CERTIFICATION", "AUTH", "AUTHMD5", "AUTHUSER", "AUTHPASSWORD"})
        EXPECT_EQ(count("MAIL", k), 1) << k;
    EXPECT_EQ(count("MAIL", "HIDOUKI"), 0);
    for (const char* k : {"MAIL", "MESSAGE", "TITLE", "HONBUN"}) EXPECT_EQ(count("INFORMATION", k), 1) << k;
    EXPECT_EQ(kp::RawSql(d).query("SELECT count(*) FROM Ini WHERE KEY2 IN ('TITLE','HONBUN') AND value2 IS NULL").text(0, 0), "2");
    for (const char* k : {"IN", "OUT"}) EXPECT_EQ(count("MESSAGE", k), 1);
    for (const char* k : {"TIME", "INTERVAL"}) EXPECT_EQ(count("STAMP", k), 1);
    for (const char* k : {"TIMEUNIT", "REPORTSPAN"}) EXPECT_EQ(count("DATA", k), 1);
    EXPECT_EQ(count("TARGET", "STYLE"), 1);
    EXPECT_EQ(kp::RawSql(d).query("SELECT count(*) FROM Ini WHERE KEY1 = 'MENULABEL'").text(0, 0), "13");
    EXPECT_EQ(kp::RawSql(d).query("SELECT count(*) FROM Ini WHERE KEY1 = 'DATALABEL'").text(0, 0), "6");
    const kp::Rows admin = kp::RawSql(d).query("SELECT value1, value2 FROM Ini WHERE KEY1='SYSTEM' AND KEY2='USER'");
    ASSERT_EQ(admin.size(), 1u);
    EXPECT_EQ(admin.text(0, 0), "BOSS1");
    EXPECT_EQ(admin.text(0, 1), QString(20, '1'));
    EXPECT_EQ(kp::RawSql(d).query("SELECT value1 FROM Ini WHERE KEY1='SYSTEM' AND KEY2='PASSWORD'").text(0, 0), "BOSS1");
    EXPECT_EQ(kp::RawSql(d).query("PRAGMA user_version").text(0, 0), QString::number(kp::kSchemaVersion));
    EXPECT_EQ(kp::RawSql(d).query("PRAGMA application_id").text(0, 0), QString::number(kp::kApplicationId));
    // Every table the programs use is there before the first start (a reader through the data
    // source sees them all), with the indexes of the start.
    EXPECT_EQ(d.tables(), (QStringList{"Ini", "MsgTable", "import_journal", "inout", "leave", "personal"}));
    for (const char* index : {"ix_msg_id", "ix_leave_stay", "ix_import_journal", "ux_personal_id", "ux_inout_open"})
        EXPECT_EQ(kp::RawSql(d).query("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?", {index})
                      .text(0, 0), "1") << index;
    d.close();

    p.start(tool, {"--admin-code", "other", db});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_NE(p.exitCode(), 0);
    d.open(db);
    EXPECT_EQ(kp::RawSql(d).query("SELECT value1 FROM Ini WHERE KEY1='SYSTEM' AND KEY2='PASSWORD'").text(0, 0), "BOSS1");
}

// The tool changes no folder it did not make: a folder that was there keeps its mode (the sticky
// bit of a shared one included), only a missing last folder is made (0700), a path under a
// missing folder is refused. A code the login box could not take, bytes that are no UTF-8 and
// the request for help make no database.
TEST(InitDb, LeavesFoldersItDidNotMakeAndRefusesWhatTheLoginCouldNotTake) {
    QTemporaryDir dir;
    const QString tool = KELVARA_STAGE_MAIN "/kelvara-initdb";
    struct Outcome {
        int status = -1;
        QString out, err;
    };
    // Through the shell, so that an argument can hold bytes that are no UTF-8 (printf's escapes).
    const auto run = [&](const QString& script) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("KELVARA_ADMIN_CODE");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start("/bin/sh", {"-c", script, tool});
        Outcome o;
        if (!p.waitForFinished(testsupport::waitMs(30000))) return o;
        o.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        o.out = QString::fromUtf8(p.readAllStandardOutput());
        o.err = QString::fromUtf8(p.readAllStandardError());
        return o;
    };

    for (const int mode : {01777, 0755}) {
        SCOPED_TRACE(mode);
        const QString d = dir.filePath(QString::number(mode, 8));
        ASSERT_TRUE(QDir().mkdir(d));
        ASSERT_EQ(::chmod(QFile::encodeName(d).constData(), mode_t(mode)), 0);
        const Outcome o = run("exec \"$0\" --admin-code X " + d + "/k.db");
        ASSERT_EQ(o.status, 0) << o.err.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(d).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(mode)) << "the folder's mode changed";
        EXPECT_EQ(modeOf(d + "/k.db"), 0600);
    }
    // Only the last folder is made, the owner's alone; none above it.
    Outcome o = run("exec \"$0\" --admin-code X made/k.db");
    ASSERT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(modeOf(dir.filePath("made")), 0700);
    o = run("exec \"$0\" --admin-code X missing/dir/k.db");
    EXPECT_NE(o.status, 0);
    EXPECT_TRUE(o.err.contains(QString::fromUtf8("その上のフォルダがありません"))) << o.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));

    // Codes the login box could not take, by the option or the environment, and bytes that are no
    // UTF-8 anywhere: refused, nothing made.
    const struct {
        const char* what;
        const char* script;
        QString reason;
    } refused[] = {
        {"a tab", "exec \"$0\" --admin-code \"$(printf 'A\\tB')\" r.db", QString::fromUtf8("（U+0009）")},
        {"a line break", "exec \"$0\" --admin-code \"$(printf 'A\\nB')\" r.db", QString::fromUtf8("（U+000A）")},
        {"\\x01 from the environment", "KELVARA_ADMIN_CODE=\"$(printf 'A\\001')\" exec \"$0\" r.db", QString::fromUtf8("（U+0001）")},
        {"a right-to-left override", "exec \"$0\" --admin-code \"$(printf 'A\\342\\200\\256B')\" r.db", QString::fromUtf8("（U+202E）")},
        {"a blank", "exec \"$0\" --admin-code 'A B' r.db", QString::fromUtf8("空白は使えません")},
        {"blanks alone", "exec \"$0\" --admin-code '  ' r.db", QString::fromUtf8("管理者コードが必要です")},
        {"a code that is no UTF-8", "exec \"$0\" --admin-code \"$(printf 'A\\377')\" r.db", QString::fromUtf8("UTF-8 の文字として読めないバイト")},
        {"an environment code that is no UTF-8", "KELVARA_ADMIN_CODE=\"$(printf 'A\\377')\" exec \"$0\" r.db",
         QString::fromUtf8("UTF-8 の文字として読めないバイト")},
        {"a file name that is no UTF-8", "exec \"$0\" --admin-code X \"$(printf 'r\\377.db')\"", QString::fromUtf8("UTF-8 の文字として読めないバイト")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        o = run(c.script);
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(o.err.contains(c.reason)) << o.err.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"r*"}, QDir::Files), QStringList{});

    // Help is never a database file name.
    for (const char* help : {"--help", "-h"}) {
        o = run(QString("exec \"$0\" --admin-code X %1").arg(help));
        EXPECT_EQ(o.status, 0) << help;
        EXPECT_TRUE(o.out.startsWith("usage: kelvara-initdb")) << o.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(help)));
    }
}

// kelvara-initdb takes nothing that is there, at the path or at its log, shared memory or
// journal: it ends at once naming it and, when it is no file, what it is; nothing is made.
TEST(InitDb, NamesWhatIsThereAndMakesNothing) {
    QTemporaryDir dir;
    const QString data = dir.filePath("data");
    ASSERT_TRUE(QDir().mkdir(data));
    const QString file = data + "/kelvara.db";
    for (const char* side : {"", "-wal", "-journal"}) {
        auto places = testsupport::UnreadablePlaces();
        places.push_back({"a file", [](const QString& p) {
                              QFile f(p);
                              return f.open(QIODevice::WriteOnly) && f.write("kept") == 4;
                          }, QString()});
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(place.what) + " at kelvara.db" + side);
            const QString at = file + side;
            ASSERT_TRUE(place.make(at));
            const QStringList before = Holding(data);
            QProcess p;
            QElapsedTimer timer;
            timer.start();
            p.start(KELVARA_STAGE_MAIN "/kelvara-initdb", {"--admin-code", "boss1", file});
            ASSERT_TRUE(p.waitForFinished(testsupport::waitMs(5000)));
            EXPECT_LT(timer.elapsed(), testsupport::waitMs(1000));
            EXPECT_EQ(p.exitCode(), 1);
            const QString said = QString::fromUtf8(p.readAllStandardError());
            EXPECT_EQ(said.toStdString(), QString("kelvara-initdb: %1 exists%2; it is never overwritten\n")
                                              .arg(at, place.reason.isEmpty() ? QString() : " (" + place.reason + ")")
                                              .toStdString());
            EXPECT_EQ(Holding(data).join('|').toStdString(), before.join('|').toStdString());
            testsupport::RemovePlace(at);
        }
    }
}

// unixODBC reads the user's and the system's odbc.ini whole by name: a named pipe or a folder in
// the place of one leaves the data source unwritten (named in the daily log) and the start goes
// on at once, the thing in the way left as it was.
TEST_F(StartUpTest, AnOdbcFileThatIsNoFileLeavesTheDataSourceAndTheStartGoesOn) {
    for (const QString& odbcIni : {dir.filePath("user-odbc.ini"), dir.filePath("odbc.ini")}) {
        for (const auto& place : testsupport::UnreadablePlaces()) {
            SCOPED_TRACE(place.what + (" at " + odbcIni).toStdString());
            QFile::remove(odbcIni);
            ASSERT_TRUE(place.make(odbcIni));
            QFile::remove(folder + "/kelvara20260401.log");
            const QStringList before = Holding(dir.path());
            QElapsedTimer timer;
            timer.start();
            EXPECT_EQ(restart({"KelvaraPlus"}), 0);
            EXPECT_LT(timer.elapsed(), testsupport::waitMs(3000));
            ASSERT_NE(kp::MainWindow(), nullptr);
            EXPECT_TRUE(kp::MainWindow()->isVisible());
            EXPECT_TRUE(logLines().contains("data source not written: " + odbcIni + ": " + place.reason))
                << logLines().join('|').toStdString();
            EXPECT_EQ(Holding(dir.path()).join('|').toStdString(), before.join('|').toStdString());
            testsupport::RemovePlace(odbcIni);
        }
    }
}
