// The station reading a card through the real PC/SC stack: a private pcscd whose virtual reader
// holds our virtual FeliCa card, and the station screen in a copy of the staged program folder
// with SYSTEM/INPUTMODE "Felica" and SYSTEM/AUTO "1".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "main/data/card/CardReader.h"
#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/Schema.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/shell/MsgBox.h"
#include "main/station/FormInOut.h"
#include "main/station/ReadLoop.h"
#include "platform/ini/inifile.h"
#include "platform/pcsc/felica.h"
#include "tests/platform/pcsc/VirtualFelicaStack.h"
#include "tests/station/StationFixture.h"
#include "main/data/RawSql.h"

namespace {

// Runs the station screen against a real PC/SC daemon whose virtual reader can present and remove
// one card, checking that the automatic read records an entry for the card's holder and, once the
// interval has passed, an exit. kIdm is both the card's identifier on that reader and the holder's
// ID. SetUp starts the stack, builds a program folder from staged files and a new database, adds
// the department and the holder, and installs the PC/SC read loop. TearDown undoes these steps in
// reverse order and stops the stack last.
const QString kIdm = QStringLiteral("012E000AFF109BC3");

// Checks every 20 ms for up to 10 s while events run, and asks once more at the end so a late
// success still counts.
bool waitUntil(const std::function<bool()>& done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(20);
    return done();
}

class StationOnPcsc : public ::testing::Test {
protected:
    void SetUp() override {
        if (!stack.start(kIdm)) {
            // When the stack cannot run on this machine it reports skipped and the test is
            // skipped; any other start failure fails it.
            if (stack.skipped()) GTEST_SKIP() << stack.error().toStdString();
            FAIL() << stack.error().toStdString();
        }
        // A copy of the staged program folder with a database made by its own tool.
        ASSERT_TRUE(folder.isValid());
        const QDir stage(QStringLiteral(KELVARA_STAGE_MAIN));
        const QDir to(folder.path());
        ASSERT_TRUE(to.mkpath("sound") && to.mkpath("data"));
        // Only the labels, the settings file and the two default sounds are copied.
        for (const char* name : {"Label.ini", "kelvara.conf", "sound/pikabu.wav", "sound/piko.wav"})
            ASSERT_TRUE(QFile::copy(stage.filePath(name), to.filePath(name))) << name;
        // The copy's settings name the virtual reader, so a real reader on this machine (which
        // the private pcscd sees too) is never the one polled.
        QFile::setPermissions(to.filePath("kelvara.conf"), QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(kv::ini::WritePrivateProfileString("CardReader", "Reader", "Kelvara Test Reader",
                                                       to.filePath("kelvara.conf")));
        const QString db = to.filePath("data/kelvara.db");
        QProcess initdb;
        // The database is made by the staged tool itself, given an administrator code.
        initdb.start(stage.filePath("kelvara-initdb"), {"--admin-code", "ADMIN", db});
        ASSERT_TRUE(initdb.waitForFinished(30000));
        ASSERT_EQ(initdb.exitCode(), 0) << initdb.readAllStandardError().toStdString();

        kp::SetProgramFolder(folder.path());
        kptest::ResetProgramState();
        // The password comes from the copied settings file; the database must already exist.
        const QString password = kv::ini::GetPrivateProfileString("Database", "Password", "", to.filePath("kelvara.conf"));
        kp::OpenDbConnection(db, password, kp::Database::OpenMode::MustExist);
        // Tables and indexes that program start-up adds to an installed database.
        kp::Db().execute(kp::GetSQL(kp::StmtCreateLeave));
        kp::Db().execute(kp::GetSQL(kp::StmtCreateMsgTable));
        kp::EnsureIndexes(kp::Db());
        kp::LoadLabelIni();
        // The clock returns now, so each recorded time is whatever the test last set it to.
        kp::SetClock([this] { return now; });
        // Each message box is recorded and answered Ok so none blocks; the test expects none at
        // the end.
        kp::SetMsgBoxHandler([this](const QString& text, kp::MsgButtons) {
            messages << text;
            return int(QMessageBox::Ok);
        });

        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D1', 'Sales', '')");
        // The card's identifier is the person's ID, so reading the card names this holder.
        kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES (?, 'Card Holder', 'D1', '', '', 0)",
                         {kIdm});
        setSetting("INPUTMODE", "Felica");
        setSetting("AUTO", "1");
        // An interval of 1, so 90 seconds later the same card counts as an exit.
        setSetting("INTERVAL", "1");
        kp::InstallReadLoop();  // the PC/SC reader
    }

    void TearDown() override {
        form.reset();
        kp::FormInOut::SetCardReader({});
        kp::SetMsgBoxHandler({});
        kp::SetClock({});
        kptest::ResetProgramState();
        kp::SetProgramFolder({});
        stack.stop();
    }

    void setSetting(const QString& k2, const QString& v) {
        // A zero result means no row changed, so the setting has no row yet and one is inserted.
        if (kp::RawSql(kp::Db()).execute("UPDATE Ini SET value1 = ? WHERE KEY1 = 'SYSTEM' AND KEY2 = ?", {v, k2}) == 0)
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', ?, ?, '')", {k2, v});
    }
    kp::Rows stays() {
        return kp::RawSql(kp::Db()).query("SELECT in_date, out_date FROM inout WHERE id = ? ORDER BY in_date", {kIdm});
    }
    // Polls the reader directly, outside any loop, and returns the last result so a failed wait
    // shows what was read.
    static QString pollUntil(const QString& expected) {
        QString result;
        waitUntil([&] { return (result = kp::GetFelicaIDm()) == expected; });
        return result;
    }
    bool reading() { return form && form->readLoop().running(); }

    kv::test::VirtualFelicaStack stack;
    QTemporaryDir folder;
    QDateTime now{QDate(2026, 4, 1), QTime(9, 0, 0)};
    QStringList messages;
    kstest::FakePrompts prompts;
    kstest::FakeSound sound;
    kstest::FakeMail mail;
    std::unique_ptr<kp::FormInOut> form;
};

TEST_F(StationOnPcsc, RecordsTheEntryAndAfterTheIntervalTheExitOfTheCardHolder) {
    // Before any screen exists, the stack alone: a present card reads as "IDM:" with its
    // identifier, a removed one as "IDM:" alone.
    EXPECT_EQ(pollUntil("IDM:" + kIdm), "IDM:" + kIdm);
    ASSERT_TRUE(stack.remove());
    EXPECT_EQ(pollUntil("IDM:"), "IDM:");

    // The screen starts reading by itself at its first paint.
    form = std::make_unique<kp::FormInOut>();
    form->setServices(&prompts, &sound, &mail);
    form->Form_Load();
    form->show();
    // AUTO 1 starts the loop once the screen is shown.
    ASSERT_TRUE(waitUntil([&] { return reading(); }));
    EXPECT_FALSE(form->Exec_Read->isEnabled());
    EXPECT_TRUE(form->Exec_End->isEnabled());
    // Half a second with no card must record nothing.
    QTest::qWait(500);
    EXPECT_TRUE(stays().empty());

    ASSERT_TRUE(stack.present(kIdm));
    ASSERT_TRUE(waitUntil([&] { return !stays().empty(); }));
    ASSERT_EQ(stays().size(), 1u);
    // The entry takes the fixed clock's time.
    EXPECT_EQ(stays().text(0, 0), "2026/04/01 09:00:00");
    EXPECT_EQ(stays().text(0, 1), "");

    // Taken away: the next idle cycle empties the code field.
    ASSERT_TRUE(stack.remove());
    ASSERT_TRUE(waitUntil([&] { return form->Text1->text().isEmpty(); }));

    // 90 seconds on, past the one-minute interval, so this read is the exit.
    now = now.addSecs(90);
    ASSERT_TRUE(stack.present(kIdm));
    ASSERT_TRUE(waitUntil([&] { return !stays().text(0, 1).isEmpty(); }));
    EXPECT_EQ(stays().size(), 1u);
    EXPECT_EQ(stays().text(0, 1), "2026/04/01 09:01:30");

    form->Exec_End->click();
    ASSERT_TRUE(waitUntil([&] { return !reading(); }));
    EXPECT_TRUE(form->Exec_Read->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Reading a card never logs an operator in.
    EXPECT_EQ(kp::Session().LoginCode, "");
}

}  // namespace
