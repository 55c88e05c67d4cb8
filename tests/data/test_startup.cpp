#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <map>
#include <tuple>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "main/data/Catalogue.h"
#include "main/data/ImportJournal.h"
#include "main/data/Clock.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/shell/FormParent.h"
#include "main/shell/MainModule.h"
#include "main/shell/MsgBox.h"
#include "main/data/Schema.h"
#include "platform/odbc/dsn.h"
#include "platform/text/cp932.h"
#include "tests/support/Fixture.h"
#include "tests/data/StartUpFixture.h"
#include "tests/support/TableDump.h"
#include "tests/support/TestTime.h"
#include "tests/support/UnreadablePlaces.h"
#include "tests/support/WriteLockHolder.h"
#include "main/data/RawSql.h"
#include "tests/support/FullDisk.h"

TEST(StartUp, LoginCodeFromCommandLine) {
    struct Case { const char* line; const char* code; } cases[] = {
        {"", ""}, {"p:abc", "ABC"}, {"P:", ""}, {"X P:a P:b", "B"}, {"/P:abc", ""},
        {"P:a  P:b", "B"},  // consecutive blanks give empty pieces, nothing else
        {"\"P:q\"", ""},    // quotes have no meaning
        {"P:a b", "A"},
    };
    for (const auto& c : cases) EXPECT_EQ(kp::LoginCodeFromCommandLine(c.line), c.code) << c.line;
    EXPECT_EQ(kp::CommandLineText({"KelvaraPlus", "X", "P:a"}), "X P:a");
}


TEST_F(StartUpTest, FirstStartCreatesTablesOnceAndLogsTheSteps) {
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    ASSERT_NE(kp::MainWindow(), nullptr);
    EXPECT_TRUE(kp::MainWindow()->windowTitle().endsWith(" R593 "));
    QStringList lines = logLines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QString(30, '-'));
    EXPECT_EQ(lines[1], QString::fromUtf8("テーブル追加チェック"));
    EXPECT_EQ(lines[2], QString::fromUtf8("テーブル追加完了"));
    EXPECT_EQ(lines[3], QString::fromUtf8("初期画面表示"));
    EXPECT_TRUE(kp::TableExists("LEAVE"));
    EXPECT_TRUE(kp::TableExists("msgtable"));
    kp::RawSql(kp::Db()).execute("INSERT INTO MsgTable (Id, Msg) VALUES ('A', 'kept')");

    // Second start: nothing is created again, rows stay, one more separator.
    ASSERT_EQ(restart({"KelvaraPlus", "p:admin"}), 0);
    EXPECT_EQ(kp::Session().LoginCode, "ADMIN");
    lines = logLines();
    EXPECT_EQ(lines.count(QString(30, '-')), 2);
    EXPECT_EQ(lines.count(QString::fromUtf8("テーブル追加完了")), 1);
    EXPECT_EQ(lines.count(QString::fromUtf8("テーブル追加チェック")), 2);
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT Msg FROM MsgTable").text(0, 0), "kept");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// The undo tells what it does in a window, with its progress, until it is done.
TEST_F(StartUpTest, AnImportCutShortIsUndoneAtTheNextStart) {
    constexpr int kStays = 300;
    {
        kp::Database db;
        db.open(folder + "/data/kelvara.db");
        kp::RawSql(db).execute("INSERT INTO personal (ID, Name, stamp) VALUES ('A001', 'Abe', 10)");
        kp::ImportJournal run(db);
        kp::Transaction step(db);
        for (int i = 0; i < kStays; ++i) {
            kp::RawSql(db).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('A001', ?, ?, 'Hall', 1, 'Study')",
                       {QDateTime(QDate(2024, 4, 1), QTime(9, 0)).addSecs(i * 60).toString("yyyy/MM/dd HH:mm:ss"),
                        "2024/04/20 10:00:00"});
            run.stayInserted();
        }
        kp::RawSql(db).execute("UPDATE personal SET stamp = stamp + ? WHERE ID = 'A001'", {kStays});
        step.commit();
    }  // the importing program ends here, its run neither finished nor undone
    QStringList seen;  // what the window showed each time the undo let events run
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible())
                seen << QString("%1 %2/%3").arg(p->labelText()).arg(p->value()).arg(p->maximum());
    });
    watch.start(0);
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    watch.stop();
    EXPECT_TRUE(kp::RawSql(kp::Db()).query("SELECT * FROM inout").empty());
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT stamp FROM personal WHERE ID = 'A001'").text(0, 0), "10");
    EXPECT_EQ(logLines().filter(QString::fromUtf8("中断された取り込みを取り消しました")).size(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    ASSERT_FALSE(seen.isEmpty()) << "no window while the undo ran";
    EXPECT_TRUE(seen.first().startsWith(QString::fromUtf8("中断されたファイルの取り込みを取り消しています。"))) << seen.first().toStdString();
    EXPECT_TRUE(seen.last().endsWith(" 100/100")) << seen.join('|').toStdString();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible()) << "the window stays after the undo";
}

TEST_F(StartUpTest, TablesSpelledInCapitalsCountAsPresent) {
    {
        kp::Database db;
        db.open(folder + "/data/kelvara.db");
        kp::RawSql(db).execute("CREATE TABLE LEAVE (ID, IN_DATE, LEAVE_IN_DATE, LEAVE_OUT_DATE, LEAVE_TIME)");
    }
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    const QStringList lines = logLines();
    EXPECT_EQ(lines.count(QString::fromUtf8("テーブル追加完了")), 1);  // only MsgTable and the journal were made
    EXPECT_EQ(kp::Db().tables().filter("leave", Qt::CaseInsensitive).size(), 1);
}

TEST_F(StartUpTest, DataSourcePointsAtThisFolderAndIsReadableByIsql) {
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    EXPECT_EQ(kv::odbc::dataSourceDatabase("kelvara"), folder + "/data/kelvara.db");
    QProcess isql;
    // isql keeps a history in its home: this test's own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    isql.setProcessEnvironment(env);
    isql.start("isql", {"kelvara", "-b", "-d|"});
    ASSERT_TRUE(isql.waitForStarted(testsupport::waitMs(30000)));
    isql.write("SELECT value1 FROM Ini WHERE KEY1='SYSTEM' AND KEY2='PASSWORD';\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(testsupport::waitMs(30000)));
    EXPECT_TRUE(isql.readAllStandardOutput().contains("ADMIN"));
}

// Another installation's data source, in the user's own file (which unixODBC reads first) or in
// the system file, never makes this program open that installation's database; the entry that
// unixODBC uses points here afterwards.
TEST_F(StartUpTest, OpensItsOwnDatabaseWhateverTheDataSourceSays) {
    const QString other = dir.filePath("other/data/kelvara.db");
    QDir().mkpath(dir.filePath("other/data"));
    {
        kp::Database db;
        db.open(other);
        kp::CreateInstalledTables(db);
        kp::InsertInitialRows(db, "STRANGER");
    }
    const QString stale = QStringLiteral("[kelvara]\nDriver=SQLite3\nDatabase=%1\n").arg(other);
    for (const char* file : {"user-odbc.ini", "odbc.ini"}) {
        SCOPED_TRACE(file);
        for (const char* each : {"user-odbc.ini", "odbc.ini"}) {  // both present, one of them stale
            QFile empty(dir.filePath(each));
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        QFile f(dir.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stale.toUtf8());
        f.close();
        ASSERT_EQ(restart({"KelvaraPlus", "P:ADMIN"}), 0);
        EXPECT_EQ(QFileInfo(kp::Db().file()).absoluteFilePath(), folder + "/data/kelvara.db");
        EXPECT_EQ(kv::odbc::dataSourceDatabase("kelvara"), folder + "/data/kelvara.db");
        QFile system(dir.filePath("odbc.ini"));
        ASSERT_TRUE(system.open(QIODevice::ReadOnly));
        EXPECT_TRUE(system.readAll().contains((folder + "/data/kelvara.db").toUtf8()));
    }
}

TEST_F(StartUpTest, DatabaseOfAnExistingInstallationBecomesTheOwnersAlone) {
    chmod(QFile::encodeName(folder + "/data").constData(), 0755);
    chmod(QFile::encodeName(folder + "/data/kelvara.db").constData(), 0644);
    ASSERT_EQ(restart({"KelvaraPlus", "P:ADMIN"}), 0);
    EXPECT_EQ(modeOf(folder + "/data"), 0700);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString f = folder + "/data/kelvara.db" + suffix;
        ASSERT_TRUE(QFileInfo::exists(f)) << suffix;
        EXPECT_EQ(modeOf(f), 0600) << suffix;
    }
}

// A database from before the IDs were kept unique: an ID stored more than once (in any letter
// case) keeps its first row, whose total gains the later rows' points (their stays count for it
// now); the later ones move, whole, beside the table, are logged, and the first administrator to
// log in is told once.
TEST_F(StartUpTest, IdsStoredTwiceKeepTheirFirstRowAndBecomeUnique) {
    {
        kp::Database db;
        db.open(folder + "/data/kelvara.db");
        for (auto [id, name, stamp] : {std::tuple{"A1", "first", 7}, {"B1", "only", 3}, {"a1", "second", 11},
                                       {"A1", "third", 5}, {nullptr, "no id", 1}, {nullptr, "no id either", 1}})
            kp::RawSql(db).execute("INSERT INTO personal (ID, Name, stamp) VALUES (?, ?, ?)", {id ? QVariant(id) : QVariant(), name, stamp});
    }
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    const auto names = [](const char* table) {
        QStringList out;
        const kp::Rows r = kp::RawSql(kp::Db()).query(QStringLiteral("SELECT ID, Name, stamp FROM %1 ORDER BY rowid").arg(table));
        for (size_t i = 0; i < r.size(); ++i) out << r.text(i, 0) + "=" + r.text(i, 1) + " " + r.text(i, 2);
        return out;
    };
    EXPECT_EQ(names("personal"), (QStringList{"A1=first 23", "B1=only 3", "=no id 1", "=no id either 1"}));
    EXPECT_EQ(names("personal_duplicate"), (QStringList{"a1=second 11", "A1=third 5"}));
    EXPECT_TRUE(logLines().contains(QString::fromUtf8("26/04/01 08:00:00 IDが重複していた 2 行を personal_duplicate に移しました: a1, A1")))
        << logLines().join('\n').toStdString();
    EXPECT_THROW(kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name) VALUES ('b1', 'again')"), kp::DbError);
    EXPECT_TRUE(messages.isEmpty()) << "told before an administrator logged in";

    // The administrator's login hears of it, once.
    ASSERT_EQ(restart({"KelvaraPlus", "p:admin"}), 0);
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_EQ(messages[0], QString::fromUtf8(
        "大文字と小文字の違いだけで同じ ID が重複していたため、最初の行にまとめました。\nA1 ← a1, A1\n"
        "まとめた行のポイントは残した行の合計に加えました。元の行はテーブル personal_duplicate に残してあります。"));
    messages.clear();
    ASSERT_EQ(restart({"KelvaraPlus", "p:admin"}), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // The next start finds the IDs unique and moves nothing.
    const int logged = int(logLines().size());
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    EXPECT_EQ(logLines().filter("personal_duplicate").size(), 1);
    EXPECT_GT(logLines().size(), logged);
    EXPECT_EQ(names("personal_duplicate").size(), 2);
    EXPECT_EQ(names("personal").first(), "A1=first 23");
}

namespace {

// A database an older version wrote: IDs as typed in full width, in every table that holds one,
// behind the unique index of a later version. ｃｄ４ becomes the CD4 registered before it.
void WriteFullWidthIds(const QString& file) {
    kp::Database db;
    db.open(file);
    kp::RawSql sql(db);
    db.execute(kp::GetSQL(kp::StmtCreateLeave));
    db.execute(kp::GetSQL(kp::StmtCreateMsgTable));
    sql.execute("CREATE UNIQUE INDEX ux_personal_id ON personal (ID)");
    for (auto [id, name, stamp] : {std::tuple{"ＡＢ１２３", "wide", 7}, {"E5", "narrow", 2}, {"CD4", "first", 3},
                                   {"ｃｄ４", "second", 5}, {"ｇｈ７　", "blank after", 1}})
        sql.execute("INSERT INTO personal (ID, Name, stamp) VALUES (?, ?, ?)", {QString::fromUtf8(id), name, stamp});
    for (auto [id, in, out] : {std::tuple{"ＡＢ１２３", "2026/03/30 08:00:00", "2026/03/30 09:00:00"},
                               {"ａＢ１２３", "2026/03/31 08:00:00", ""}, {"ｃｄ４", "2026/03/30 10:00:00", ""},
                               {"CD4", "2026/03/29 10:00:00", "2026/03/29 11:00:00"}, {"E5", "2026/03/30 10:00:00", ""},
                               {"ＺＺ９", "2026/03/01 10:00:00", "2026/03/01 11:00:00"}})
        sql.execute("INSERT INTO inout (id, in_date, out_date, stamp) VALUES (?, ?, ?, 1)",
                    {QString::fromUtf8(id), in, *out ? QVariant(out) : QVariant()});
    // Two spellings of one ID holding the same absence: the absences' key allows only one of them
    // under the stored ID.
    for (const char* id : {"ａＢ１２３", "ＡＢ１２３"})
        sql.execute("INSERT INTO leave (id, in_date, leave_in_date) VALUES (?, '2026/03/31 08:00:00', '2026/03/31 08:30:00')",
                    {QString::fromUtf8(id)});
    sql.execute("INSERT INTO MsgTable (Id, Msg) VALUES (?, 'see me')", {QString::fromUtf8("ＡＢ１２３")});
}

QString DumpFile(const QString& file, std::initializer_list<const char*> tables) {
    kp::Database db;
    db.open(file);
    return kptest::DumpTables(db, tables);
}

}  // namespace

// IDs an older version stored in full width take their stored form in every table at the start,
// so each person's stays, absence and message follow the ID; two that become one are merged as
// IDs stored twice are, the moved row keeping what was stored.
TEST_F(StartUpTest, FullWidthIdsOfAnOlderVersionTakeTheirStoredFormWithTheirRows) {
    const QString file = folder + "/data/kelvara.db";
    WriteFullWidthIds(file);
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    const auto rows = [](const char* statement) {
        QStringList out;
        const kp::Rows r = kp::RawSql(kp::Db()).query(statement);
        for (size_t i = 0; i < r.size(); ++i) {
            QStringList fields;
            for (int c = 0; c < int(r.columns.size()); ++c) fields << r.text(i, c);
            out << fields.join(' ');
        }
        return out;
    };
    EXPECT_EQ(rows("SELECT ID, Name, stamp FROM personal ORDER BY rowid"),
              (QStringList{"AB123 wide 7", "E5 narrow 2", "CD4 first 8", "GH7 blank after 1"}));
    EXPECT_EQ(rows("SELECT ID, Name, stamp FROM personal_duplicate"), QStringList{QString::fromUtf8("ｃｄ４ second 5")});
    EXPECT_EQ(rows("SELECT id, in_date FROM inout ORDER BY rowid"),
              (QStringList{"AB123 2026/03/30 08:00:00", "AB123 2026/03/31 08:00:00", "CD4 2026/03/30 10:00:00",
                           "CD4 2026/03/29 10:00:00", "E5 2026/03/30 10:00:00", "ZZ9 2026/03/01 10:00:00"}));
    // Of two spellings holding one absence, one is kept aside, never lost.
    EXPECT_EQ(rows("SELECT id, leave_in_date FROM leave"), QStringList{"AB123 2026/03/31 08:30:00"});
    EXPECT_EQ(rows("SELECT id, leave_in_date FROM leave_duplicate"), QStringList{QString::fromUtf8("ａＢ１２３ 2026/03/31 08:30:00")});
    EXPECT_EQ(rows("SELECT Id, Msg FROM MsgTable"), QStringList{"AB123 see me"});
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(QString::fromUtf8(
        "26/04/01 08:00:00 全角の英数字などで保存されていた ID 5 件を保存する形に直しました（personal 3 行、inout 4 行、"
        "leave 1 行、MsgTable 1 行、leave_duplicate 1 行）: ＡＢ１２３ → AB123, ｃｄ４ → CD4, ｇｈ７　 → GH7, ＺＺ９ → ZZ9, "
        "ａＢ１２３ → AB123。同じ不在がすでにあったため leave_duplicate に移した ID: ａＢ１２３"))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8("26/04/01 08:00:00 IDが重複していた 1 行を personal_duplicate に移しました: ｃｄ４")));
    EXPECT_THROW(kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID) VALUES ('cd4')"), kp::DbError);

    ASSERT_EQ(restart({"KelvaraPlus", "p:admin"}), 0);
    ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
    EXPECT_EQ(messages[0], QString::fromUtf8(
        "大文字と小文字、全角と半角の違いだけで同じ ID が重複していたため、最初の行にまとめました。\nCD4 ← ｃｄ４\n"
        "まとめた行のポイントは残した行の合計に加えました。元の行はテーブル personal_duplicate に残してあります。"));

    // Nothing is left to change: a start while another program holds the write lock neither waits
    // for it nor writes.
    const QString before = DumpFile(file, {"personal", "personal_duplicate", "inout", "leave", "leave_duplicate", "MsgTable"});
    kptest::WriteLockHolder other(file, std::chrono::seconds(2));
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(kp::EnsureUniquePersonIds(kp::Db()).isEmpty());
    EXPECT_LT(took.elapsed(), 1500);
    EXPECT_EQ(logLines().filter(QString::fromUtf8("保存する形に直しました")).size(), 1);
    EXPECT_EQ(DumpFile(file, {"personal", "personal_duplicate", "inout", "leave", "leave_duplicate", "MsgTable"}).toStdString(),
              before.toStdString());
}

// A failure half-way through the change leaves every table as it was and stops the start with
// the database's reason, as other start-up failures do.
TEST_F(StartUpTest, FullWidthIdsStayAsTheyWereWhenTheirChangeFails) {
    const QString file = folder + "/data/kelvara.db";
    WriteFullWidthIds(file);
    {
        kp::Database db;
        db.open(file);
        // The messages come after personal and the stays: a change of one fails at the database.
        kp::RawSql(db).execute("CREATE TRIGGER refuse BEFORE UPDATE ON MsgTable BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    const auto tables = {"personal", "inout", "leave", "MsgTable"};
    const QString before = DumpFile(file, tables);
    EXPECT_NE(restart({"KelvaraPlus"}), 0);
    EXPECT_EQ(kp::MainWindow(), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("データベース"))) << messages[0].toStdString();
    EXPECT_TRUE(logLines().filter("main ErrorTrip").join('\n').contains("refused")) << logLines().join('\n').toStdString();
    EXPECT_TRUE(logLines().filter(QString::fromUtf8("保存する形に直しました")).isEmpty());
    kptest::ResetProgramState();
    EXPECT_EQ(DumpFile(file, tables).toStdString(), before.toStdString());
    kp::Database db;
    db.open(file);
    EXPECT_EQ(kp::RawSql(db).query("SELECT 1 FROM sqlite_master WHERE name IN ('ux_personal_id', 'personal_duplicate')").size(), 1u);
}

// A file that already holds a person with two open stays (two stations of an older version
// passing them at once) still opens, naming them in the daily log (tests/data/test_open_stays.cpp
// has the rest).
TEST_F(StartUpTest, AFileWithTwoOpenStaysOfOnePersonOpensAndNamesThem) {
    {
        kp::Database db;
        db.open(folder + "/data/kelvara.db");
        for (const char* id : {"P07", "p07"})
            kp::RawSql(db).execute("INSERT INTO inout (id, in_date, prace, stamp) VALUES (?, '2026/03/31 09:00:00', 'Gate', 0)", {id});
    }
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    ASSERT_NE(kp::MainWindow(), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(logLines().filter(QString::fromUtf8("退室していない入室")).size(), 1) << logLines().join('\n').toStdString();
    EXPECT_TRUE(logLines().filter(QString::fromUtf8("退室していない入室")).join("").endsWith(
        ": P07: 2026/03/31 09:00:00 2026/03/31 09:00:00"));
}

TEST_F(StartUpTest, MissingDatabaseEndsWithTheErrorAlone) {
    QFile::remove(folder + "/data/kelvara.db");
    EXPECT_NE(restart({"KelvaraPlus"}), 0);
    EXPECT_EQ(kp::MainWindow(), nullptr);
    EXPECT_FALSE(QFile::exists(folder + "/data/kelvara.db"));  // never replaced by an empty one
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("main ErrorTrip")) << lines[1].toStdString();
    // Texts not loaded yet: the reason alone, in words the clerk can act on, naming the file; the
    // technical text beside it in the log.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("データベース ") + folder + "/data/kelvara.db を開けません"))
        << messages[0].toStdString();
    EXPECT_TRUE(lines[2].contains(messages[0] + " (open ")) << lines[2].toStdString();
}

// Label.ini as an editor may save it (UTF-16 with or without its byte-order mark, CR-only line
// ends) starts as the shipped file does, every entry read; one that still cannot be read (bytes
// that are no text, broken UTF-8, two files joined) stops the start naming the file and the line,
// never runs on "ERROR".
TEST_F(StartUpTest, TextTablesInEveryEncodingOrAStopNamingTheFile) {
    QFile shipped(KELVARA_SOURCE_DIR "/data/Label.ini");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(shipped.readAll());
    auto utf16 = [&](QStringConverter::Encoding e, bool mark) {
        QStringEncoder encode(e, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encode(text));
    };
    QByteArray cp932 = kv::text::toCp932Lossy(text);
    cp932.insert(cp932.indexOf("\n", cp932.indexOf("\n") + 1) + 1, "M90=\x82\xFF\r\n");  // on line 3
    // Two files joined: the second one's byte-order mark before its [LABEL] header.
    const qsizetype labels = text.indexOf("[LABEL]");
    ASSERT_GT(labels, 0);
    const int labelsLine = int(text.left(labels).count('\n')) + 1;
    const QByteArray joined = "\xEF\xBB\xBF" + text.left(labels).toUtf8() + "\xEF\xBB\xBF" + text.mid(labels).toUtf8();
    QByteArray stray = text.toUtf8();
    stray.insert(stray.indexOf("\n", stray.indexOf("\n") + 1) + 1, "M90=Ren\xE9" "e\r\n");  // on line 3
    const QString joinedReason = QString::fromUtf8("%1行目にバイト順マーク（BOM）があります").arg(labelsLine);
    const struct {
        const char* what;
        QByteArray bytes;
        QString reason;  // null: the program starts
    } cases[] = {
        {"UTF-16LE with its mark", utf16(QStringConverter::Utf16LE, true), {}},
        {"UTF-16BE with its mark", utf16(QStringConverter::Utf16BE, true), {}},
        {"UTF-16LE without a mark", utf16(QStringConverter::Utf16LE, false), {}},
        {"UTF-16BE without a mark", utf16(QStringConverter::Utf16BE, false), {}},
        {"CR-only line ends", QString(text).replace("\r\n", "\r").replace('\n', '\r').toUtf8(), {}},
        {"CP932 with bytes that are no text", cp932, QString::fromUtf8("3行目に文字として読めないバイトがあります")},
        {"UTF-8 with a stray Latin-1 byte", stray, QString::fromUtf8("3行目に文字として読めないバイトがあります")},
        {"two files joined", joined, joinedReason},
    };
    const QString label = folder + "/Label.ini";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(label);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        messages.clear();
        const int status = restart({"KelvaraPlus"});
        if (c.reason.isNull()) {
            EXPECT_EQ(status, 0);
            ASSERT_NE(kp::MainWindow(), nullptr);
            EXPECT_EQ(kp::MsgText(30), QString::fromUtf8("エラーが発生しました。"));
            EXPECT_TRUE(kp::MainWindow()->windowTitle().startsWith(kp::AppNameText(0)));
            EXPECT_NE(kp::AppNameText(0), "ERROR");
            EXPECT_EQ(kp::LoadedTexts().LabelText.count("ERROR"), 0);
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
            continue;
        }
        EXPECT_NE(status, 0);
        EXPECT_EQ(kp::MainWindow(), nullptr);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("表示文字のファイル「%1」を読み込めないため、起動できません。")
                                               .arg(QDir::toNativeSeparators(label))))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(c.reason)) << messages[0].toStdString();
    }
}

// kelvara.conf with bytes that are no text stops the start as an unreadable text table does,
// naming the file and the line, and stays as it was; the same settings in CP932 start.
TEST_F(StartUpTest, ASettingsFileWithBytesThatAreNoTextStopsTheStartAndStaysAsItWas) {
    const QString conf = folder + "/kelvara.conf";
    const QByteArray bad = "[Database]\r\nPassword=\r\n[CardReader]\r\nReader=\x82\xFF\x81\x7F\xFD\r\n";
    {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bad);
    }
    EXPECT_NE(restart({"KelvaraPlus"}), 0);
    EXPECT_EQ(kp::MainWindow(), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QString::fromUtf8("エラーが発生しました。\r\nファイル「%1」の4行目に文字として読めないバイトがあります"
                                             "（CP932 でも UTF-8 でもありません）。このファイルは書き換えていません。\r\n"
                                             "ファイルを直してから起動してください。").arg(QDir::toNativeSeparators(conf)));
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bad);
    f.close();

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(kv::text::toCp932Lossy(QString::fromUtf8("[Database]\r\nPassword=\r\n[CardReader]\r\nReader=読取機\r\n")));
    f.close();
    messages.clear();
    EXPECT_EQ(restart({"KelvaraPlus"}), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// kelvara.conf and Label.ini that are there but cannot be read (a device, a named pipe or a
// folder in their place, or larger than INI files may be) stop the start at once, naming the
// file and the reason: never read as empty (no password, no card reader, every text "ERROR"),
// never read without end, never waited on.
TEST_F(StartUpTest, ASettingsOrTextFileThatCannotBeReadStopsTheStartNamingIt) {
    const auto places = testsupport::UnreadablePlaces(12'000'000, "8 MiB");
    for (const char* name : {"kelvara.conf", "Label.ini"}) {
        const QString file = folder + "/" + name;
        QFile::rename(file, file + ".kept");
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(name) + " as " + place.what);
            ASSERT_TRUE(place.make(file));
            ASSERT_EQ(refusedStart().size(), 1);
            EXPECT_TRUE(messages[0].contains(QString::fromUtf8("「%1」").arg(QDir::toNativeSeparators(file)))) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(place.reason)) << messages[0].toStdString();
            testsupport::RemovePlace(file);
        }
        QFile::rename(file + ".kept", file);
    }
    messages.clear();
    EXPECT_EQ(restart({"KelvaraPlus"}), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A file the program does not recognise as its own is refused before a byte of it, its log or
// its journal changes (no tables made, no switch to the write-ahead log, no log written into it,
// no journal rolled back); a database without a version but with the installed tables is one
// from before and is brought up to date, also when they are still in its log.
TEST_F(StartUpTest, OnlyItsOwnDatabaseIsOpenedAndAnyOtherFileStaysAsItWas) {
    const QString file = folder + "/data/kelvara.db";
    const char* sides[] = {"", "-wal", "-shm", "-journal"};
    const auto otherDatabase = [&](const char* sql) {
        for (const char* side : sides) QFile::remove(file + side);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(file);
            ASSERT_TRUE(other.open());
            for (const QString& st : QString(sql).split(';'))
                ASSERT_TRUE(QSqlQuery(other).exec(st)) << st.toStdString();
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
    };
    // Another program's database as that program left it when it was killed, its log or journal
    // beside it: made elsewhere, and copied with them while `work` is still under way.
    const auto leftAsKilled = [&](const char* journal, const QString& work) {
        const QString made = dir.filePath("elsewhere.db");
        for (const char* side : sides) {
            QFile::remove(made + side);
            QFile::remove(file + side);
        }
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(made);
            ASSERT_TRUE(other.open());
            QSqlQuery q(other);
            for (const QString& st : QString("PRAGMA journal_mode=%1; PRAGMA cache_size=2; PRAGMA wal_autocheckpoint=0; "
                                             "CREATE TABLE notes (n INTEGER, body BLOB); %2")
                                         .arg(journal, work)
                                         .split(';', Qt::SkipEmptyParts))
                ASSERT_TRUE(q.exec(st)) << st.toStdString();
            for (const char* side : sides)
                if (QFile::exists(made + side)) {
                    ASSERT_TRUE(QFile::copy(made + side, file + side)) << side;
                }
            q.exec("ROLLBACK");
            q.finish();
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
    };
    const QString notOurs = QString::fromUtf8("このファイルは Kelvara のデータベースではないため、開きませんでした。");
    struct Case {
        const char* what;
        std::function<void()> make;
        QString reason;
    } cases[] = {
        {"an empty file", [&] { QFile f(file); ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)); }, notOurs},
        {"a text file", [&] { QFile f(file); ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)); f.write("ID,Name\n"); }, notOurs},
        {"another program's database", [&] { otherDatabase("CREATE TABLE notes (x TEXT); INSERT INTO notes VALUES ('mine')"); }, notOurs},
        {"a newer version", [&] {
             otherDatabase("CREATE TABLE Ini (KEY1 TEXT); CREATE TABLE personal (ID TEXT); "
                           "CREATE TABLE inout (id TEXT, extra TEXT NOT NULL); PRAGMA user_version = 7");
         }, QString::fromUtf8("このデータベースは新しい版のプログラムで作られたもの (版 7) のため、開きませんでした。")},
        // Many programs write a user_version of 1.
        {"another program's database of version 1",
         [&] { otherDatabase("PRAGMA user_version = 1; CREATE TABLE x (a)"); }, notOurs},
        {"another program's mark", [&] {
             otherDatabase("CREATE TABLE Ini (KEY1, KEY2, value1, value2, note); PRAGMA application_id = 1234");
         }, notOurs},
        {"an older layout that lacks columns", [&] {
             otherDatabase("CREATE TABLE Ini (KEY1, KEY2, value1, value2, note); "
                           "CREATE TABLE personal (ID, Name, Name2, Mail, Birthday, Sex, Addr, Tel, Tel2, Memo1, Memo2, "
                           "Memo3, Memo4, Memo5, MailSend, Dept, title, bora, stamp); "
                           "CREATE TABLE inout (id, in_date, out_date, prace); PRAGMA user_version = 1");
         }, QString::fromUtf8("このデータベースには次の列がないため、開きませんでした: inout.stamp, inout.target")},
        {"another program's database with 50 writes still in its log", [&] {
             QString writes;
             for (int i = 1; i <= 50; ++i) writes += QString("INSERT INTO notes VALUES (%1, randomblob(900));").arg(i);
             leftAsKilled("WAL", writes);
             ASSERT_GT(QFile(file + "-wal").size(), 0);
         }, notOurs},
        {"another program's database with a hot journal", [&] {
             leftAsKilled("DELETE", "INSERT INTO notes VALUES (1, randomblob(3000)); "
                                    "INSERT INTO notes SELECT n + 1, randomblob(3000) FROM notes; "
                                    "INSERT INTO notes SELECT n + 2, randomblob(3000) FROM notes; "
                                    "INSERT INTO notes SELECT n + 4, randomblob(3000) FROM notes; "
                                    "BEGIN; UPDATE notes SET body = randomblob(3000)");
             ASSERT_GT(QFile(file + "-journal").size(), 0);
         }, notOurs},
    };
    const auto bytes = [&] {
        std::map<std::string, QByteArray> out;
        for (const char* side : sides) {
            QFile f(file + side);
            if (f.open(QIODevice::ReadOnly)) out[side] = f.readAll();
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        c.make();
        const auto before = bytes();
        EXPECT_NE(restart({"KelvaraPlus"}), 0);
        EXPECT_EQ(kp::MainWindow(), nullptr);
        EXPECT_EQ(bytes(), before);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("エラーが発生しました。\r\n") + c.reason)) << messages[0].toStdString();
    }

    // The fixture's database, made without a version: taken, and marked as this version's; also
    // as a start killed after making it left it, its tables still in the log alone.
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "tables in the log" : "tables in the file");
        const QString made = killed ? dir.filePath("made.db") : file;
        for (const char* side : sides) {
            QFile::remove(made + side);
            QFile::remove(file + side);
        }
        {
            kp::Database db;
            db.open(made);
            kp::CreateInstalledTables(db);
            kp::InsertInitialRows(db, "ADMIN");
            EXPECT_EQ(kp::RawSql(db).query("PRAGMA user_version").text(0, 0), "0");
            if (killed) {
                for (const char* side : sides)
                    if (QFile::exists(made + side)) {
                        ASSERT_TRUE(QFile::copy(made + side, file + side));
                    }
                ASSERT_GT(QFile(file + "-wal").size(), 0);
            }
        }
        ASSERT_EQ(restart({"KelvaraPlus"}), 0);
        EXPECT_EQ(kp::RawSql(kp::Db()).query("PRAGMA user_version").text(0, 0), QString::number(kp::kSchemaVersion));
        EXPECT_EQ(kp::RawSql(kp::Db()).query("PRAGMA application_id").text(0, 0), QString::number(kp::kApplicationId));
        EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT value1 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'PASSWORD'")
                      .text(0, 0), "ADMIN");
        kptest::ResetProgramState();
    }
}

// A healthy database in a folder that cannot be written (a read-only disk) is said to be that,
// never "not a database" (on a tmpfs of its own; skipped where mounting is not allowed).
TEST_F(StartUpTest, AReadOnlyFolderIsToldAsSuch) {
    kptest::FullDisk disk;
    if (!disk.ready()) GTEST_SKIP() << disk.why().toStdString();
    {
        kp::Database db;  // in write-ahead mode, as every start leaves it (small: the disk is)
        db.open(disk.filePath("kelvara.db"));
        kp::RawSql(db).execute("CREATE TABLE Ini (KEY1, KEY2, value1, value2, note)");
    }
    ASSERT_TRUE(disk.makeReadOnly());
    kp::Database db;
    try {
        db.open(disk.filePath("kelvara.db"), {}, kp::Database::OpenMode::MustExist, kp::RecogniseDatabase);
        ADD_FAILURE() << "opened";
    } catch (const kp::UserFailure& e) {
        EXPECT_TRUE(e.reason.contains(QString::fromUtf8("に書き込めないため"))) << e.reason.toStdString();
        EXPECT_TRUE(e.reason.contains(disk.path())) << e.reason.toStdString();
        EXPECT_FALSE(e.reason.contains(QString::fromUtf8("データベースではない"))) << e.reason.toStdString();
    }
}

// The station told that its file was removed, moved into another folder or moved over by another
// Kelvara file, then ended, and a backup copied in its place (cp, in place over a file that is
// there): the backup opens whole with exactly its own passes, the file moved away holds every
// pass greeted before the move, and the file moved over keeps its own.
TEST_F(StartUpTest, ABackupRestoredAfterTheFileWasTakenAwayHoldsExactlyItsOwnPasses) {
    const QString file = folder + "/data/kelvara.db";
    const auto pass = [](const QString& id) {
        kp::RawSql(kp::Db()).execute("INSERT INTO inout (id, in_date) VALUES (?, '2026/04/01 08:00:00')", {id});
    };
    const auto passesOf = [](kp::Database& db) {
        QStringList out;
        const kp::Rows r = kp::RawSql(db).query("SELECT id FROM inout ORDER BY rowid");
        for (size_t i = 0; i < r.size(); ++i) out << r.text(i, 0);
        return out;
    };
    // What a copy of the file alone holds.
    const auto passesInCopyOf = [&](const QString& f) {
        QTemporaryDir copy;
        if (!QFile::copy(f, copy.filePath("copy.db"))) return QStringList{"<no copy>"};
        kp::Database db;
        db.open(copy.filePath("copy.db"), {}, kp::Database::OpenMode::MustExist);
        return passesOf(db);
    };
    const auto cp = [](const QString& from, const QString& to) {
        QFile in(from), out(to);
        return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) && out.write(in.readAll()) == in.size();
    };
    const auto noLogAtThePath = [&] {
        for (const char* side : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(QFile::exists(file + side)) << side;
    };
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    pass("B1");
    pass("B2");
    kptest::ResetProgramState();
    noLogAtThePath();
    const QString backup = dir.filePath("backup_old.db");
    ASSERT_TRUE(QFile::copy(file, backup));
    // Another station's file, with a pass of its own.
    const QString another = dir.filePath("another.db");
    ASSERT_TRUE(QFile::copy(file, another));
    {
        kp::Database db;
        db.open(another, {}, kp::Database::OpenMode::MustExist);
        kp::RawSql(db).execute("INSERT INTO inout (id, in_date) VALUES ('O1', '2026/04/01 08:00:00')");
    }
    const QString archived = folder + "/archive/kelvara.db";
    QDir().mkpath(folder + "/archive");
    const QStringList hows = {"removed", "moved into archive/", "moved over by another Kelvara file"};
    for (const QString& how : hows) {
        SCOPED_TRACE(how.toStdString());
        ASSERT_TRUE(cp(backup, file));
        ASSERT_EQ(restart({"KelvaraPlus"}), 0);
        for (const char* id : {"L1", "L2", "L3", "L4", "L5"}) pass(id);
        if (how == hows[0]) {
            ASSERT_TRUE(QFile::remove(file));
        } else if (how == hows[1]) {
            QFile::remove(archived);
            ASSERT_TRUE(QFile::rename(file, archived));
        } else {
            const QString moved = dir.filePath("moved.db");
            QFile::remove(moved);
            ASSERT_TRUE(QFile::copy(another, moved));
            ASSERT_EQ(::rename(QFile::encodeName(moved).constData(), QFile::encodeName(file).constData()), 0);
        }
        EXPECT_THROW(pass("L6"), kp::UserFailure);
        noLogAtThePath();
        if (how == hows[1]) {
            EXPECT_EQ(passesInCopyOf(archived), (QStringList{"B1", "B2", "L1", "L2", "L3", "L4", "L5"}));
        }
        kptest::ResetProgramState();
        noLogAtThePath();
        if (how == hows[2]) {
            ASSERT_EQ(restart({"KelvaraPlus"}), 0);
            EXPECT_EQ(kp::RawSql(kp::Db()).query("PRAGMA integrity_check").text(0, 0), "ok");
            EXPECT_EQ(passesOf(kp::Db()), (QStringList{"B1", "B2", "O1"}));
            kptest::ResetProgramState();
        }
        // Restored.
        ASSERT_TRUE(cp(backup, file));
        ASSERT_EQ(restart({"KelvaraPlus"}), 0);
        EXPECT_EQ(kp::RawSql(kp::Db()).query("PRAGMA integrity_check").text(0, 0), "ok");
        EXPECT_EQ(passesOf(kp::Db()), (QStringList{"B1", "B2"}));
        kptest::ResetProgramState();
    }
}
