#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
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

namespace {

int modeOf(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
}

// A program folder with an installed database (without the tables made at start-up) and its own
// ODBC configuration, so no test writes the machine's data sources.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = dir.filePath("prog");
        QDir().mkpath(folder + "/data");
        QFile::copy(KELVARA_SOURCE_DIR "/data/Label.ini", folder + "/Label.ini");
        QFile::copy("/etc/odbcinst.ini", dir.filePath("odbcinst.ini"));
        qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
        qputenv("ODBCINI", dir.filePath("user-odbc.ini").toLocal8Bit());
        kp::SetProgramFolder(folder);
        kp::SetClock([] { return QDateTime(QDate(2026, 4, 1), QTime(8, 0, 0)); });
        kp::SetMsgBoxHandler([this](const QString& t, kp::MsgButtons) { messages << t; return QMessageBox::Ok; });
        {
            kp::Database db;
            db.open(folder + "/data/kelvara.db");
            kp::CreateInstalledTables(db);
            kp::InsertInitialRows(db, "ADMIN");
        }
    }
    void TearDown() override {
        delete kp::MainWindow();
        kptest::ResetProgramState();
        kp::SetMsgBoxHandler({});
        kp::SetClock({});
        kp::SetProgramFolder({});
        qunsetenv("ODBCSYSINI");
        qunsetenv("ODBCINI");
    }
    QStringList logLines() {
        QFile f(folder + "/kelvara20260401.log");
        if (!f.open(QIODevice::ReadOnly)) return {};
        QString t = kv::text::fromCp932(f.readAll());
        t.chop(2);
        return t.split("\r\n");
    }
    int restart(const QStringList& args) {
        delete kp::MainWindow();
        kptest::ResetProgramState();
        return kp::Main(args);
    }

    QTemporaryDir dir;
    QString folder;
    QStringList messages;
};

}  // namespace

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
    kp::Db().execute("INSERT INTO MsgTable (Id, Msg) VALUES ('A', 'kept')");

    // Second start: nothing is created again, rows stay, one more separator.
    ASSERT_EQ(restart({"KelvaraPlus", "p:admin"}), 0);
    EXPECT_EQ(kp::Session().LoginCode, "ADMIN");
    lines = logLines();
    EXPECT_EQ(lines.count(QString(30, '-')), 2);
    EXPECT_EQ(lines.count(QString::fromUtf8("テーブル追加完了")), 1);
    EXPECT_EQ(lines.count(QString::fromUtf8("テーブル追加チェック")), 2);
    EXPECT_EQ(kp::Db().query("SELECT Msg FROM MsgTable").text(0, 0), "kept");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(StartUpTest, AnImportCutShortIsUndoneAtTheNextStart) {
    {
        kp::Database db;
        db.open(folder + "/data/kelvara.db");
        db.execute("INSERT INTO personal (ID, Name, stamp) VALUES ('A001', 'Abe', 10)");
        kp::ImportJournal run(db);
        kp::Transaction step(db);
        db.execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) "
                   "VALUES ('A001', '2024/04/01 09:00:00', '2024/04/01 10:00:00', 'Hall', 1, 'Study')");
        run.stayInserted("A001", "2024/04/01 09:00:00");
        db.execute("UPDATE personal SET stamp = stamp + 1 WHERE ID = 'A001'");
        run.pointsAdded("A001", 1);
        step.commit();
    }  // the importing program ends here, its run neither finished nor undone
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    EXPECT_TRUE(kp::Db().query("SELECT * FROM inout").empty());
    EXPECT_EQ(kp::Db().query("SELECT stamp FROM personal WHERE ID = 'A001'").text(0, 0), "10");
    EXPECT_EQ(logLines().filter(QString::fromUtf8("中断された取り込みを取り消しました")).size(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(StartUpTest, TablesSpelledInCapitalsCountAsPresent) {
    {
        kp::Database db;
        db.open(folder + "/data/kelvara.db");
        db.execute("CREATE TABLE LEAVE (x)");
    }
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    const QStringList lines = logLines();
    EXPECT_EQ(lines.count(QString::fromUtf8("テーブル追加完了")), 1);  // only MsgTable was made
    EXPECT_EQ(kp::Db().tables().filter("leave", Qt::CaseInsensitive).size(), 1);
}

TEST_F(StartUpTest, DataSourcePointsAtThisFolderAndIsReadableByIsql) {
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    EXPECT_EQ(kv::odbc::dataSourceDatabase("kelvara"), folder + "/data/kelvara.db");
    QProcess isql;
    isql.start("isql", {"kelvara", "-b", "-d|"});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("SELECT value1 FROM Ini WHERE KEY1='SYSTEM' AND KEY2='PASSWORD';\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(10000));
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
// case) keeps its first row; the later ones move, whole, beside the table and are logged.
TEST_F(StartUpTest, IdsStoredTwiceKeepTheirFirstRowAndBecomeUnique) {
    {
        kp::Database db;
        db.open(folder + "/data/kelvara.db");
        for (auto [id, name] : {std::pair{"A1", "first"}, {"B1", "only"}, {"a1", "second"}, {"A1", "third"},
                                {nullptr, "no id"}, {nullptr, "no id either"}})
            db.execute("INSERT INTO personal (ID, Name) VALUES (?, ?)", {id ? QVariant(id) : QVariant(), name});
    }
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    const auto names = [](const char* table) {
        QStringList out;
        const kp::Rows r = kp::Db().query(QStringLiteral("SELECT ID, Name FROM %1 ORDER BY rowid").arg(table));
        for (size_t i = 0; i < r.size(); ++i) out << r.text(i, 0) + "=" + r.text(i, 1);
        return out;
    };
    EXPECT_EQ(names("personal"), (QStringList{"A1=first", "B1=only", "=no id", "=no id either"}));
    EXPECT_EQ(names("personal_duplicate"), (QStringList{"a1=second", "A1=third"}));
    EXPECT_TRUE(logLines().contains(QString::fromUtf8("26/04/01 08:00:00 IDが重複していた 2 行を personal_duplicate に移しました: a1, A1")))
        << logLines().join('\n').toStdString();
    EXPECT_THROW(kp::Db().execute("INSERT INTO personal (ID, Name) VALUES ('b1', 'again')"), kp::DbError);

    // The next start finds the IDs unique and moves nothing.
    const int logged = int(logLines().size());
    ASSERT_EQ(restart({"KelvaraPlus"}), 0);
    EXPECT_EQ(logLines().filter("personal_duplicate").size(), 1);
    EXPECT_GT(logLines().size(), logged);
    EXPECT_EQ(names("personal_duplicate").size(), 2);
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
        if (QFileInfo::exists(db + suffix)) EXPECT_EQ(modeOf(db + suffix), 0600) << suffix;

    kp::Database d;
    d.open(db);
    auto count = [&](const char* k1, const char* k2) {
        return d.query("SELECT count(*) FROM Ini WHERE KEY1 = ? AND KEY2 = ?", {k1, k2}).text(0, 0).toInt();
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
    EXPECT_EQ(d.query("SELECT count(*) FROM Ini WHERE KEY2 IN ('TITLE','HONBUN') AND value2 IS NULL").text(0, 0), "2");
    for (const char* k : {"IN", "OUT"}) EXPECT_EQ(count("MESSAGE", k), 1);
    for (const char* k : {"TIME", "INTERVAL"}) EXPECT_EQ(count("STAMP", k), 1);
    for (const char* k : {"TIMEUNIT", "REPORTSPAN"}) EXPECT_EQ(count("DATA", k), 1);
    EXPECT_EQ(count("TARGET", "STYLE"), 1);
    EXPECT_EQ(d.query("SELECT count(*) FROM Ini WHERE KEY1 = 'MENULABEL'").text(0, 0), "13");
    EXPECT_EQ(d.query("SELECT count(*) FROM Ini WHERE KEY1 = 'DATALABEL'").text(0, 0), "6");
    const kp::Rows admin = d.query("SELECT value1, value2 FROM Ini WHERE KEY1='SYSTEM' AND KEY2='USER'");
    ASSERT_EQ(admin.size(), 1u);
    EXPECT_EQ(admin.text(0, 0), "BOSS1");
    EXPECT_EQ(admin.text(0, 1), QString(20, '1'));
    EXPECT_EQ(d.query("SELECT value1 FROM Ini WHERE KEY1='SYSTEM' AND KEY2='PASSWORD'").text(0, 0), "BOSS1");
    d.close();

    p.start(tool, {"--admin-code", "other", db});
    ASSERT_TRUE(p.waitForFinished());
    EXPECT_NE(p.exitCode(), 0);
    d.open(db);
    EXPECT_EQ(d.query("SELECT value1 FROM Ini WHERE KEY1='SYSTEM' AND KEY2='PASSWORD'").text(0, 0), "BOSS1");
}
