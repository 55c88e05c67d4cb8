// A staged station folder with a database made by kelvara-initdb: the station's typed pass sends
// one notice per entry and exit of a person who wants them, and none for one who does not.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/shell/MainModule.h"
#include "main/shell/MsgBox.h"
#include "main/data/Schema.h"
#include "main/station/FormInOut.h"
#include "main/station/Sound.h"
#include "tests/platform/mail/mail_peer.h"
#include "tests/support/Fixture.h"
#include "tests/support/MailText.h"
#include "main/data/RawSql.h"

using namespace kp;

namespace {

// Builds a station in a copy of the staged program folder with a database made by its own tool,
// then checks, through a local mail peer, that typed passes send entry and exit notices only for
// the person who wants them. StagedStation prepares the folder, database, tables, fixed clock and
// message-box capture, while Silent only counts the sounds it is asked to play. type() makes one
// pass as the code field and its button would, and stays() counts open or closed stays. The test
// passes both people in and, 95 minutes later, out, then reads back what the peer received.
struct Silent : SoundPlayer {
    int played = 0;
    void play(const QString&) override { ++played; }
};

// Copies every file under from, keeping each file's permissions so the staged tool stays runnable,
// and skips anything under data/; it returns false at the first failed copy and ends by making an
// empty data folder.
bool CopyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString rel = QDir(from).relativeFilePath(file);
        if (rel.startsWith(QLatin1String("data/"))) continue;  // the test makes its own database
        QDir(to).mkpath(QFileInfo(rel).path());
        if (!QFile::copy(file, QDir(to).filePath(rel))) return false;
        QFile::setPermissions(QDir(to).filePath(rel), QFile::permissions(file));
    }
    return QDir(to).mkpath(QStringLiteral("data"));
}

class StagedStation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A missing stage fails here, before anything is copied.
        ASSERT_TRUE(QFile::exists(QStringLiteral(KELVARA_STAGE_MAIN_DIR "/Label.ini")));
        ASSERT_TRUE(CopyFolder(QStringLiteral(KELVARA_STAGE_MAIN_DIR), dir.path()));
        QProcess initdb;
        initdb.start(dir.filePath("kelvara-initdb"),
                     {QStringLiteral("--admin-code"), QStringLiteral("ADMIN"), dir.filePath("data/kelvara.db")});
        ASSERT_TRUE(initdb.waitForFinished(30000));
        ASSERT_EQ(initdb.exitCode(), 0) << initdb.readAllStandardError().toStdString();

        SetProgramFolder(dir.path());
        kptest::ResetProgramState();
                kp::OpenDbConnection(dir.filePath("data/kelvara.db"), {}, Database::OpenMode::MustExist);
        // What the program's start-up adds to an installed database.
        if (!TableExists(QStringLiteral("leave"))) Db().execute(GetSQL(StmtCreateLeave));
        if (!TableExists(QStringLiteral("MsgTable"))) Db().execute(GetSQL(StmtCreateMsgTable));
        EnsureIndexes(Db());
        LoadLabelIni();
        SetClock([this] { return now; });
        // Each message box is recorded and answered Ok; the test expects none.
        SetMsgBoxHandler([this](const QString& text, MsgButtons) {
            shown << text;
            return int(QMessageBox::Ok);
        });
    }
    void TearDown() override {
        SetMsgBoxHandler({});
        SetClock({});
        kptest::ResetProgramState();
        SetProgramFolder({});
    }

    void set(const QString& k1, const QString& k2, const QString& v) {
        // An update that changes no row means the key is absent, so a row is inserted instead.
        if (kp::RawSql(Db()).execute("UPDATE Ini SET value1 = ? WHERE KEY1 = ? AND KEY2 = ?", {v, k1, k2}) == 0)
            kp::RawSql(Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES (?, ?, ?, '')", {k1, k2, v});
    }
    void addPerson(const QString& id, const QString& name, const QString& mail, bool wanted) {
        // MailSend holds label entry 182 or 183 as chosen by wanted; the title is the suffix the
        // expected subjects show after the name.
        kp::RawSql(Db()).execute("INSERT INTO personal (ID, Name, Mail, MailSend, Dept, title, stamp) VALUES (?, ?, ?, ?, 'D1', ?, 0)",
                     {id, name, mail, LabelText(wanted ? 182 : 183), QStringLiteral("様")});
    }
    // One typed pass, the code typed in full (the check-digit box ticked).
    void type(FormInOut& f, const QString& code) {
        f.Text1->setText(code);
        f.Check2->setChecked(true);
        f.Command2_Click();
    }
    long long stays(const QString& id, bool closed) {
        // Counts the person's stays that have an exit when closed is true, otherwise those without
        // one.
        return static_cast<long long>(
            kp::RawSql(Db()).query(QStringLiteral("SELECT count(*) FROM inout WHERE id = ? AND out_date IS ") +
                           (closed ? "NOT NULL" : "NULL"),
                       {id})[0][0]
                .toNumber());
    }

    QTemporaryDir dir;
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(9, 0, 0));
    QStringList shown;
};

}  // namespace

TEST_F(StagedStation, TypedPassSendsOneNoticePerEntryAndExit) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    // server() gives host and port separated by a tab.
    const QStringList smtp = peer.server().split('\t');
    set("MAIL", "SMTPSERVER", smtp[0]);
    set("MAIL", "SMTPPORT", smtp[1]);
    set("MAIL", "ADDRESS", "station@kelvara.test");
    set("MAIL", "AUTH", "1");
    set("MAIL", "AUTHMD5", "1");
    set("MAIL", "AUTHUSER", MailPeer::kUser);
    set("MAIL", "AUTHPASSWORD", MailPeer::kPassword);
    set("INFORMATION", "MAIL", "1");
    kp::RawSql(Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', 'D1', '1年')");
    // The department's templates, as the notice screen stores them: the installed texts.
    ASSERT_EQ(kp::RawSql(Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) SELECT KEY1, KEY2, value1, 'D1' FROM Ini "
                           "WHERE KEY1 = 'INFORMATION' AND KEY2 IN ('TITLE', 'HONBUN') AND value2 IS NULL"),
              2);
    // The first person wants notices and has two addresses joined by ";"; the second does not want
    // them.
    addPerson("P1", "山田太郎", "parent@example.test;teacher@example.test", true);
    addPerson("P2", "佐藤花子", "other@example.test", false);

    // A modal dialog here would be a fault of the test's setup; close it rather than hang.
    QTimer guard;
    bool dialog = false;
    QObject::connect(&guard, &QTimer::timeout, [&dialog] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            dialog = true;
            w->close();
        }
    });
    // Every 200 ms any modal widget is closed and noted, so a stray dialog fails the test instead
    // of blocking it.
    guard.start(200);

    Silent sound;
    FormInOut f;
    // Prompts and mail are left null; the notices are expected at the peer.
    f.setServices(nullptr, &sound, nullptr);
    f.Form_Load();
    ASSERT_TRUE(f.settings().mailMode);

    type(f, "P1");
    type(f, "P2");
    // 95 minutes between entry and exit, which the exit notice gives as the length of the stay.
    now = now.addSecs(95 * 60);
    type(f, "P1");
    type(f, "P2");

    EXPECT_FALSE(dialog);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(" | ").toStdString();
    EXPECT_EQ(stays("P1", true), 1);
    EXPECT_EQ(stays("P2", true), 1) << "the second person's passes were recorded too";
    // One sound per pass, four in all.
    EXPECT_EQ(sound.played, 4);

    const auto events = peer.events(QStringLiteral("message"));
    const auto raws = peer.messages();
    // Only the first person's entry and exit; the second person's passes sent nothing.
    ASSERT_EQ(raws.size(), 2);
    for (const auto& e : events) {
        QStringList rcpt;
        for (const QJsonValue& v : e.value("rcpt_tos").toArray()) rcpt << v.toString();
        // Each message goes to both addresses split from the single Mail field.
        EXPECT_EQ(rcpt, (QStringList{"parent@example.test", "teacher@example.test"}));
        EXPECT_EQ(e.value("login").toString(), QString::fromLatin1(MailPeer::kUser));
    }
    for (const auto& a : peer.events(QStringLiteral("auth")))
        EXPECT_EQ(a.value("mechanism").toString(), QStringLiteral("CRAM-MD5"));
    // The installed template: subject "{IO}: {NAME}".
    EXPECT_EQ(kptest::MailSubject(raws[0]), QStringLiteral("入室: 山田太郎様"));
    EXPECT_EQ(kptest::MailSubject(raws[1]), QStringLiteral("退室: 山田太郎様"));
    EXPECT_EQ(kptest::MailBody(raws[1]),
              QStringLiteral("山田太郎様が26/12/14 10:35に退室しました。\r\n滞在時間 95 分、ポイント 3"));
}
