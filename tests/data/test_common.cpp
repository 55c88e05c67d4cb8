#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ctime>
#include <functional>
#include <sys/stat.h>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/CsvImport.h"
#include "main/data/CommonFunction.h"
#include "main/data/DateText.h"
#include "main/data/FirstRow.h"
#include "main/data/TextTables.h"
#include "platform/file/readfile.h"
#include "platform/text/cp932.h"
#include "tests/support/TestTime.h"
#include "tests/support/UnreadablePlaces.h"
#include "main/data/RawSql.h"
#include "tests/support/FullDisk.h"
#include "tests/support/WriteLockHolder.h"

using kp::Value;

TEST(CommonFunction, NullToBlankKeepsKinds) {
    EXPECT_EQ(kp::NullToBlank(Value::null()), Value(QString()));
    EXPECT_EQ(kp::NullToBlank(Value(0)), Value(0));
    EXPECT_EQ(kp::NullToBlank(Value(QString())), Value(QString()));
    EXPECT_TRUE(kp::NullToBlank(Value()).isEmpty());
}

TEST(CommonFunction, SqlValueAndSqlStrLiterals) {
    struct Case { Value v; int kind; Value expect; } cases[] = {
        {Value(QString()), 1, Value("NULL")}, {Value(QString()), 2, Value("NULL")},
        {Value::null(), 3, Value("NULL")},    {Value(), 1, Value("NULL")},
        {Value(0), 2, Value(0)},              {Value(5), 1, Value("'5'")},
        {Value("O'Brien"), 1, Value("'O''Brien'")},
        {Value("2026/01/05"), 3, Value("#2026/01/05#")},
        {Value("abc"), 7, Value()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kp::SqlValue(c.v, c.kind), c.expect) << c.v.toText().toStdString() << " kind " << c.kind;

    EXPECT_EQ(kp::SqlStr(Value(" ")), "' '");
    EXPECT_EQ(kp::SqlStr(Value()), "NULL");
    EXPECT_EQ(kp::SqlStr(Value::null()), "NULL");
    EXPECT_EQ(kp::SqlStr(Value(0)), "'0'");
    EXPECT_EQ(kp::SqlStr(Value("it's")), "'it''s'");
}

TEST(CommonFunction, ReplaceAllScansLeftToRightWithoutRescanning) {
    struct Case { const char* text; const char* find; const char* repl; const char* expect; } cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"a", "a", "aa", "aa"},
        {"abc", "x", "y", "abc"},
        {"a-b-c", "-", "", "abc"},
        {"abc", "", "y", "abc"},
        {"{STAY}{STAY}", "{STAY}", "{STAY}x", "{STAY}x{STAY}x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kp::ReplaceAll(c.text, c.find, c.repl), QString(c.expect)) << c.text;
    EXPECT_EQ(kp::ReplaceAll("{POINT} pt", "{POINT}", Value(3).toText()), "3 pt");
}

// Many occurrences in a long text: one pass, not a new text for each occurrence.
TEST(CommonFunction, ReplaceAllOfManyOccurrencesTakesOnePass) {
    const QString text = QString("{NAME}.").repeated(80000);
    QElapsedTimer t;
    t.start();
    const QString filled = kp::ReplaceAll(text, "{NAME}", "Ab");
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_EQ(filled, QString("Ab.").repeated(80000));
}

// An import file that cannot be read (a link to /dev/zero, a named pipe, a folder, a file over
// the imports' limit) is refused at once, naming the file and the reason, before a record of it
// is read; no file at all is the message it always was.
TEST(CsvImport, AFileThatCannotBeReadIsRefusedAtOnceNamingIt) {
    QTemporaryDir dir;
    const auto places = testsupport::UnreadablePlaces(kv::file::kImportLimit + 1, "64 MiB");
    int n = 0;
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        const QString path = dir.filePath(QStringLiteral("import%1.csv").arg(++n));
        ASSERT_TRUE(place.make(path));
        bool checked = false;
        QElapsedTimer timer;
        timer.start();
        const kp::Outcome o = kp::StoreImportWith(path, [&](kv::csv::Reader&) -> std::function<void()> {
            checked = true;
            return [] {};
        });
        EXPECT_LT(timer.elapsed(), testsupport::waitMs(1000));
        EXPECT_FALSE(o.done);
        EXPECT_FALSE(checked);
        EXPECT_EQ(o.messages, QStringList{kp::ErrorText(QString::fromUtf8("ファイル「%1」を読み込めません: %2。").arg(path, place.reason))});
    }
    EXPECT_EQ(kp::StoreImportWith(dir.filePath("none.csv"), [](kv::csv::Reader&) { return std::function<void()>([] {}); }).messages,
              QStringList{kp::MsgText(5)});
}

TEST(WriteLog, DailyFileCp932CrlfAndRollOver) {
    QTemporaryDir dir;
    kp::SetProgramFolder(dir.path());
    QDateTime now(QDate(2026, 1, 5), QTime(23, 59, 59));
    kp::SetClock([&] { return now; });
    EXPECT_TRUE(kp::WriteLog(QString::fromUtf8("テーブル追加チェック")));
    EXPECT_TRUE(kp::WriteLog(QString()));
    now = now.addSecs(1);
    EXPECT_TRUE(kp::WriteLog("next day"));

    QFile a(dir.filePath("kelvara20260105.log")), b(dir.filePath("kelvara20260106.log"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    QByteArray expect;
    ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8("テーブル追加チェック\r\n\r\n"), expect));
    EXPECT_EQ(a.readAll(), expect);
    EXPECT_EQ(b.readAll(), QByteArray("next day\r\n"));
    EXPECT_EQ(kp::LogTimePrefix(), "26/01/06 00:00:00 ");

    // An unwritable folder is reported, never thrown.
    kp::SetProgramFolder(dir.filePath("missing/folder"));
    EXPECT_FALSE(kp::WriteLog("lost"));
    kp::SetClock({});
    kp::SetProgramFolder({});
}

// The log names people: it is its owner's alone whatever the umask, also a log of the day
// begun by an older version with the umask's mode.
TEST(WriteLog, TheLogIsItsOwnersAlone) {
    QTemporaryDir dir;
    kp::SetProgramFolder(dir.path());
    kp::SetClock([] { return QDateTime(QDate(2026, 1, 5), QTime(9, 0)); });
    const mode_t umaskBefore = umask(022);
    const QString older = dir.filePath("kelvara20260105.log");
    struct Case {
        const char* what;
        bool existed;
    } cases[] = {{"a new log", false}, {"a log from before", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(older);
        if (c.existed) {
            QFile f(older);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier\r\n");
            f.close();
            ASSERT_EQ(f.permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
        }
        EXPECT_TRUE(kp::WriteLog("ID A001"));
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(older).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        QFile f(older);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray(c.existed ? "earlier\r\nID A001\r\n" : "ID A001\r\n"));
    }
    umask(umaskBefore);
    kp::SetClock({});
    kp::SetProgramFolder({});
}

TEST(DateText, StrictNormaliser) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"2026/1/5 9:03", "2026/01/05 09:03:00"},
        {"2026-01-05 09:03:07", "2026/01/05 09:03:07"},
        {"2026/01/05", "2026/01/05 00:00:00"},
        {"26/01/05", "2026/01/05 00:00:00"},
        {"2024/02/29 23:59:59", "2024/02/29 23:59:59"},
        {"2026/01/05 09:03", "2026/01/05 09:03:00"},
        {"2026/02/29", nullptr},
        {"2026/01/05 09:03:60", nullptr},
        {"2026/01/05 09:3:07", "2026/01/05 09:03:07"},
        {"2026/01/0x", nullptr},
        // The stored form's places with something other than digits in them.
        {"\x12" "026/02/29", nullptr},
        {" 026/02/29 10:00", nullptr},
        {"2026/02/29 1x:00:00", nullptr},
        {"2026/13/01", nullptr},
        {"2026/01/05 24:00", nullptr},
        {"2026/01/05'; drop table inout", nullptr},
        {"", nullptr},
        {"yesterday", nullptr},
    };
    for (const auto& c : cases) {
        const auto r = kp::NormalizeDateTime(c.in);
        if (c.out) {
            ASSERT_TRUE(r.has_value()) << c.in;
            EXPECT_EQ(*r, c.out);
        } else {
            EXPECT_FALSE(r.has_value()) << c.in;
        }
    }
    EXPECT_EQ(kp::NormalizeDate("2026/4/1").value_or("x"), "2026/04/01");
    EXPECT_FALSE(kp::NormalizeDate("2026/4/1 10:00"));
}

// A date typed alone (a birthday) is read by the same normaliser, which then also takes what a
// clerk types on a Japanese keyboard.
TEST(DateText, DateTypedAlone) {
    struct Case { const char* in; const char* out; } cases[] = {
        {"2024.02.29", "2024/02/29"},
        {"2024/1/5", "2024/01/05"},
        {"2024-1-5", "2024/01/05"},
        {"2000.2.29", "2000/02/29"},
        {"99.12.31", "1999/12/31"},
        {"50.1.1", "1950/01/01"},
        {"49.1.1", "2049/01/01"},
        {"01.01.01", "2001/01/01"},
        {"00.01.01", "2000/01/01"},
        {"0100.1.1", "0100/01/01"},
        {"20240105", "2024/01/05"},
        {"990105", "1999/01/05"},
        {"２０２４．０１．０５", "2024/01/05"},
        {"２０２４／１／５", "2024/01/05"},
        {"2024ー1ー5", "2024/01/05"},
        {"　2024/1/5 ", "2024/01/05"},
        {"2024/2/30", nullptr},  // a day past the month's end is refused, never moved back
        {"2023-2-29", nullptr},
        {"1900.2.29", nullptr},
        {"2024.13.01", nullptr},
        {"2024.0.10", nullptr},
        {"2024.1.32", nullptr},
        {"2024.1", nullptr},
        {"2024.1.5.7", nullptr},
        {"2024 1:5", nullptr},
        {"2024/1/5 10:00", nullptr},
        {"2024105", nullptr},
        {"abc", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const auto r = kp::NormalizeTypedDate(QString::fromUtf8(c.in));
        EXPECT_EQ(r.value_or("(none)"), c.out ? QString(c.out) : QString("(none)"));
    }
    // The stored form of a date-time is read alone as the date-time normaliser reads it.
    EXPECT_FALSE(kp::NormalizeDate("26.01.05"));
    EXPECT_EQ(kp::NormalizeDate("99/01/05").value_or("x"), "2099/01/05");
}

namespace {
// The process's time zone for one test.
class LocalZone {
public:
    explicit LocalZone(const char* zone) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone() {
        if (had_) qputenv("TZ", old_);
        else qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray old_;
    bool had_;
};
}  // namespace

TEST(DateText, TimeInADaylightSavingGapMovesForwardNeverEmpty) {
    LocalZone zone("America/New_York");  // 2026/03/08 02:00 EST becomes 03:00 EDT
    struct Case { const char* in; const char* out; } cases[] = {
        {"2026/03/08 02:30", "2026/03/08 03:30:00"},
        {"2026/03/08 02:00:00", "2026/03/08 03:00:00"},
        {"2026/03/08 01:59:59", "2026/03/08 01:59:59"},
        {"2026/03/08 03:00", "2026/03/08 03:00:00"},
        {"2026/11/01 01:30", "2026/11/01 01:30:00"},  // the hour that occurs twice keeps its text
    };
    for (const auto& c : cases) {
        const auto t = kp::ParseDateTimeText(c.in);
        ASSERT_TRUE(t && t->isValid()) << c.in;
        EXPECT_EQ(kp::NormalizeDateTime(c.in).value_or("(none)"), c.out) << c.in;
    }
    // The minutes of a stay count as the clock on the wall showed them.
    const auto wall = kp::ParseWallClockText("2026/03/08 02:30:00");
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->time, QTime(2, 30));
    // What a statement would store.
    const kp::Statement st = kp::GetSQL(38, "A1", "2026/03/08 02:30");
    ASSERT_EQ(st.values().size(), 2);
    EXPECT_EQ(st.values()[1].toString(), "2026/03/08 03:30:00");
}

// The file deleted, moved or replaced under a running program: every later write is refused
// naming the file, and nothing (no change, no checkpoint at close) goes into what is there now.
TEST(Database, AFileTakenAwayIsNeverWrittenAgain) {
    for (const char* how : {"deleted", "moved", "replaced"}) {
        SCOPED_TRACE(how);
        QTemporaryDir dir;
        const QString file = dir.filePath("k.db");
        kp::Database db;
        db.open(file);
        kp::RawSql(db).execute("CREATE TABLE t (a)");
        kp::RawSql(db).execute("INSERT INTO t VALUES (1)");
        QByteArray copy;
        if (QString(how) == "moved") {
            ASSERT_TRUE(QFile::rename(file, dir.filePath("moved.db")));
        } else {
            ASSERT_TRUE(QFile::remove(file));
        }
        if (QString(how) == "replaced") {
            copy = QByteArray("a backup put in its place");
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(copy);
        }
        EXPECT_FALSE(db.fileStillOurs());
        try {
            kp::RawSql(db).execute("INSERT INTO t VALUES (2)");
            ADD_FAILURE() << "written";
        } catch (const kp::UserFailure& e) {
            EXPECT_TRUE(e.reason.contains(file)) << e.reason.toStdString();
            EXPECT_TRUE(e.reason.contains(QString::fromUtf8("置き換えられた"))) << e.reason.toStdString();
        }
        EXPECT_THROW(kp::Transaction tx(db), kp::UserFailure);
        db.close();
        if (QString(how) == "replaced") {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), copy);
        } else {
            EXPECT_FALSE(QFile::exists(file));
        }
    }
}

TEST(Database, OpenRefusesADatabaseThatCannotUseWriteAheadLogging) {
    QTemporaryDir dir;
    kp::Database db;
    db.open(dir.filePath("k.db"));
    EXPECT_EQ(kp::RawSql(db).query("PRAGMA journal_mode").text(0, 0), "wal");
    // An in-memory database keeps its own journal whatever it is asked.
    kp::Database memory;
    try {
        memory.open(":memory:");
        ADD_FAILURE() << "opened without write-ahead logging";
    } catch (const kp::DbError& e) {
        EXPECT_NE(std::string(e.what()).find("write-ahead logging"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(memory.isOpen());
}

// Statements are kept prepared by their text: a kept one gives the same answers as a fresh one
// after a failure, a change of the tables, a reopened file, and with a statement of the same text
// read only in part.
TEST(Database, KeptStatementsAnswerAsFreshOnes) {
    QTemporaryDir dir;
    kp::Database db;
    db.open(dir.filePath("k.db"));
    kp::RawSql(db).execute("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER)");
    const QString insert = QStringLiteral("INSERT INTO t (id, n) VALUES (?, ?)");
    const QString select = QStringLiteral("SELECT n FROM t WHERE id = ?");
    EXPECT_EQ(kp::RawSql(db).execute(insert, {"a", 1}), 1);
    EXPECT_THROW(kp::RawSql(db).execute(insert, {"a", 2}), kp::DbError);  // the key is taken
    EXPECT_EQ(kp::RawSql(db).execute(insert, {"b", 2}), 1);                // the same text works again
    EXPECT_EQ(kp::RawSql(db).query(select, {"b"}).text(0, 0), "2");
    EXPECT_EQ(kp::RawSql(db).query(select, {"a"}).text(0, 0), "1");        // new values bound each time
    EXPECT_TRUE(kp::RawSql(db).query(select, {"c"}).empty());

    // Read in part, then the same text again, and a change in between.
    const kp::Rows part = kp::QueryFirstRow(db, kp::RawSql::statement(0, "SELECT id FROM t ORDER BY id", {}));
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(part.text(0, 0), "a");
    {
        kp::Transaction tx(db);
        kp::RawSql(db).execute("UPDATE t SET n = n + 10");
        tx.commit();
    }
    EXPECT_EQ(kp::RawSql(db).query("SELECT id FROM t ORDER BY id").size(), 2u);
    EXPECT_EQ(kp::RawSql(db).query(select, {"a"}).text(0, 0), "11");

    // The table made again with other columns: the kept text reads the new table.
    kp::RawSql(db).execute("DROP TABLE t");
    EXPECT_THROW(kp::RawSql(db).query(select, {"a"}), kp::DbError);
    kp::RawSql(db).execute("CREATE TABLE t (extra TEXT, id TEXT, n INTEGER)");
    kp::RawSql(db).execute(insert, {"a", 5});
    EXPECT_EQ(kp::RawSql(db).query(select, {"a"}).text(0, 0), "5");

    // Another file under the same connection object.
    db.open(dir.filePath("other.db"));
    EXPECT_THROW(kp::RawSql(db).query(select, {"a"}), kp::DbError);
    kp::RawSql(db).execute("CREATE TABLE t (id TEXT, n INTEGER)");
    EXPECT_EQ(kp::RawSql(db).execute(insert, {"a", 7}), 1);
    EXPECT_EQ(kp::RawSql(db).query(select, {"a"}).text(0, 0), "7");
}

TEST(ErrorText, AUserFailureShowsItsReasonAndLogsTheTechnicalText) {
    QTemporaryDir dir;
    kp::SetProgramFolder(dir.path());
    kp::SetClock([] { return QDateTime(QDate(2026, 1, 5), QTime(9, 0)); });
    kp::LoadedTexts().MsgText = QStringList(31, QStringLiteral("x"));
    kp::LoadedTexts().MsgText[30] = QString::fromUtf8("エラーが発生しました。");

    const kp::UserFailure f(QString::fromUtf8("生年月日が日付ではありません。"),
                            QStringLiteral("statement 5: birth date \"2025/02/30\" is not a date"));
    EXPECT_EQ(kp::ErrorText(f), QString::fromUtf8("エラーが発生しました。\r\n生年月日が日付ではありません。"));
    QFile log(dir.filePath("kelvara20260105.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = kv::text::fromCp932(log.readAll());
    EXPECT_TRUE(logged.contains("statement 5: birth date \"2025/02/30\" is not a date")) << logged.toStdString();

    // Any other failure shows a generic reason by its kind; its own text goes only to the log.
    const struct {
        std::function<QString()> text;
        const char* shown;
        const char* logged;
    } others[] = {
        {[] { return kp::ErrorText(kp::DbError("statement 12: disk I/O error")); },
         "エラーが発生しました。\r\nデータベースを読み書きできませんでした。詳しくは日次ログをご覧ください。",
         "statement 12: disk I/O error"},
        {[] { return kp::ErrorText(std::runtime_error("disk full")); },
         "エラーが発生しました。\r\n処理を続けられませんでした。詳しくは日次ログをご覧ください。", "disk full"},
    };
    for (const auto& c : others) {
        EXPECT_EQ(c.text(), QString::fromUtf8(c.shown));
        log.seek(0);
        const QString now = kv::text::fromCp932(log.readAll());
        EXPECT_TRUE(now.contains(QString::fromUtf8(c.logged))) << now.toStdString();
    }
    kp::LoadedTexts() = {};
    kp::SetClock({});
    kp::SetProgramFolder({});
}

// Database failures made for real tell the clerk what to do, by their kind, naming the database
// or its folder; the technical text goes to the daily log.
TEST(ErrorText, DatabaseFailuresSayWhatTheClerkCanDo) {
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    kp::SetProgramFolder(dir.path());
    const auto reasonOf = [](const std::function<void()>& work) {
        try {
            work();
        } catch (const kp::DbError& e) {
            return kp::FailureReason(e);
        }
        return QStringLiteral("<no failure>");
    };
    const auto made = [](const QString& file) {
        kp::Database db;
        db.open(file);
        kp::RawSql(db).execute("CREATE TABLE t (v BLOB)");
    };
    const QString held = dir.filePath("held.db");
    made(held);
    const QString text = dir.filePath("text.db");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const struct {
        const char* what;
        std::function<void()> work;
        QString says, names;
    } cases[] = {
        {"a missing database", [&] { kp::Database().open(dir.filePath("none/k.db"), {}, kp::Database::OpenMode::MustExist); },
         QString::fromUtf8("を開けません"), dir.filePath("none")},
        {"not a database", [&] { kp::Database().open(text, {}, kp::Database::OpenMode::MustExist); },
         QString::fromUtf8("データベースではない"), text},
        {"another writer past the wait",
         [&] {
             kptest::WriteLockHolder other(held, 6500ms);
             kp::Database db;
             db.open(held, {}, kp::Database::OpenMode::MustExist);
             kp::Transaction t(db);
         },
         QString::fromUtf8("ほかのプログラムがデータベースに書き込んでいる"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString reason = reasonOf(c.work);
        EXPECT_TRUE(reason.contains(c.says)) << reason.toStdString();
        EXPECT_TRUE(reason.contains(c.names)) << reason.toStdString();
    }

    kptest::FullDisk disk;
    if (!disk.ready()) GTEST_SKIP() << disk.why().toStdString();
    const QString full = disk.filePath("k.db");
    made(full);
    disk.fill();
    const QString reason = reasonOf([&] {
        kp::Database db;
        db.open(full, {}, kp::Database::OpenMode::MustExist);
        kp::RawSql(db).execute("INSERT INTO t VALUES (?)", {QByteArray(256 * 1024, 'b')});
    });
    EXPECT_TRUE(reason.contains(QString::fromUtf8("ディスクがいっぱい"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(disk.path())) << reason.toStdString();
    // A change of several statements in one transaction (as the screens' saves, the imports and
    // the mass exit make them): the same reason.
    const QString atCommit = reasonOf([&] {
        kp::Database db;
        db.open(full, {}, kp::Database::OpenMode::MustExist);
        kp::Transaction tx(db);
        kp::RawSql(db).execute("INSERT INTO t VALUES (?)", {QByteArray(256 * 1024, 'c')});
        tx.commit();
    });
    EXPECT_TRUE(atCommit.contains(QString::fromUtf8("ディスクがいっぱい"))) << atCommit.toStdString();
    EXPECT_TRUE(atCommit.contains(disk.path())) << atCommit.toStdString();

    kptest::FullDisk locked;
    ASSERT_TRUE(locked.ready());
    const QString readOnly = locked.filePath("k.db");
    made(readOnly);
    ASSERT_TRUE(locked.makeReadOnly());
    const QString protectedReason = reasonOf([&] {
        kp::Database db;
        db.open(readOnly, {}, kp::Database::OpenMode::MustExist);
        kp::RawSql(db).execute("INSERT INTO t VALUES (1)");
    });
    EXPECT_FALSE(protectedReason.contains(QString::fromUtf8("詳しくは日次ログ"))) << protectedReason.toStdString();
    EXPECT_TRUE(protectedReason.contains(readOnly)) << protectedReason.toStdString();
    kp::SetProgramFolder({});
}

// A walk hands every row in order, read in place, and reports a failure wherever it happens:
// preparing, running, or a step in the middle of the rows (the rows before it were handed).
TEST(Database, EachWalksTheRowsAndReportsFailuresLikeQuery) {
    QTemporaryDir dir;
    kp::Database db;
    db.open(dir.filePath("k.db"));
    kp::RawSql(db).execute("CREATE TABLE t (id TEXT, n INTEGER)");
    for (const QVariant& n : {QVariant(1), QVariant(QMetaType::fromType<int>()), QVariant(3)})
        kp::RawSql(db).execute("INSERT INTO t (id, n) VALUES (?, ?)", {QString("r%1").arg(n.isNull() ? 2 : n.toInt()), n});
    const kp::Statement all = kp::RawSql::statement(7, "SELECT id, n FROM t WHERE id >= ? ORDER BY id", {"r"});

    QStringList seen;
    db.each(all, [&](const kp::RowCursor& row) {
        ASSERT_EQ(row.size(), 2);
        seen << row.text(0) + "=" + row.text(1) + (row.value(1).isNull() ? "(null)" : "");
        // The same statement again while the walk is open, and a change.
        EXPECT_EQ(db.query(all).size(), 3u);
        kp::RawSql(db).execute("UPDATE t SET id = id WHERE id = ?", {row.text(0)});
    });
    EXPECT_EQ(seen, (QStringList{"r1=1", "r2=(null)", "r3=3"}));

    const auto failure = [&](const kp::Statement& st) -> std::string {
        try {
            db.each(st, [](const kp::RowCursor&) {});
        } catch (const kp::DbError& e) {
            return e.what();
        }
        return "no failure";
    };
    EXPECT_EQ(failure(kp::RawSql::statement(7, "", {})), "statement 7: empty statement");
    EXPECT_EQ(failure(kp::RawSql::statement(8, "SELECT nothing FROM nowhere", {})).rfind("statement 8: ", 0), 0u);

    // abs() of the smallest integer fails at its row only.
    kp::RawSql(db).execute("INSERT INTO t (id, n) VALUES ('r4', -9223372036854775807 - 1)");
    seen.clear();
    try {
        db.each(kp::RawSql::statement(9, "SELECT id, abs(n) FROM t ORDER BY rowid", {}),
                [&](const kp::RowCursor& row) { seen << row.text(0); });
        ADD_FAILURE() << "the failed step was taken for the end of the rows";
    } catch (const kp::DbError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("statement 9: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(seen, (QStringList{"r1", "r2", "r3"}));

    // The row's own exception ends the walk and reaches the caller as it is.
    int calls = 0;
    EXPECT_THROW(db.each(all, [&](const kp::RowCursor&) { ++calls; throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_EQ(calls, 1);
}
