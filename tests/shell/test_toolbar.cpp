// The toolbar's rights, login, logout and click rules, driven without widgets.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "main/shell/CmdExec.h"
#include "main/shell/Toolbar.h"
#include "platform/text/cp932.h"
#include "tests/support/QtPrint.h"
#include "tests/support/Fixture.h"
#include "main/data/RawSql.h"

namespace {

// Records what the toolbar asks of its window.
class FakeHost : public kp::ToolbarHost {
public:
    // Tests the toolbar against FakeHost, which records each request to its window as text, with
    // operators stored as rows of the fixture database's Ini table. A test adds an operator with
    // addOperator, logs in through login (set the session code, then Set(2)) and checks three
    // things: the 20-character picture from enabledPicture, the host's calls and messages, and the
    // session flags. RecordingCmdExec logs Begin, SetClosing and End in the order the end button
    // drives them. TearDown also requires the fixture's own message list to stay empty.
    void OpenScreen(int b) override { calls << QStringLiteral("open %1").arg(b); }
    void CloseScreen(int b) override { calls << QStringLiteral("close %1").arg(b); }
    bool CloseActiveScreen() override {
        calls << QStringLiteral("close active");
        return true;
    }
    bool CloseAllScreens() override {
        calls << QStringLiteral("close all");
        return true;
    }
    void SetPresentCount(const QString& t) override { panel2 = t; }
    void EndProgram() override { calls << QStringLiteral("end"); }
    void ShowMessage(const QString& t) override { shown << t; }
    QStringList calls;
    QStringList shown;  // the messages the window was asked to show
    QString panel2 = QStringLiteral("12");
};

// Logs each call into a list the caller owns before running the base CmdExec call, so a test sees
// both the order and the real effect; the list must outlive this object.
class RecordingCmdExec : public kp::CmdExec {
public:
    explicit RecordingCmdExec(QStringList* log) : log_(log) {}
    void Begin() override { *log_ << "begin"; kp::CmdExec::Begin(); }
    void SetClosing(bool c) override { *log_ << (c ? "closing true" : "closing false"); kp::CmdExec::SetClosing(c); }
    void End() override { *log_ << "end"; kp::CmdExec::End(); }

private:
    QStringList* log_;
};

class ToolbarTest : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // Every test starts with all 20 positions enabled, so a position the rights leave alone
        // shows as '1' in the picture.
        for (int p = 1; p <= 20; ++p) bar.setEnabled(p, true);
    }
    void TearDown() override {
        // Every message goes through the window; the toolbar opens no box of its own.
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        ProgramFixture::TearDown();
    }
    void addOperator(const QString& code, const QVariant& rights) {
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', ?, ?)",
                         {code, rights});
    }
    void login(const QString& code) {
        // Set(2) reads the rights for the session's code, so the code has to be stored before it
        // is called.
        kp::Session().LoginCode = code;
        bar.Set(2);
    }
    // The enabled positions as a 20-character picture, position 1 first.
    QString enabledPicture() const {
        // For example, only positions 1, 5, 16 and 17 enabled gives "10001000000000011000".
        QString s;
        for (int p = 1; p <= 20; ++p) s += bar.enabled(p) ? '1' : '0';
        return s;
    }
    QString logText() const {
        QString all;
        // Gathers every .log file in the fixture directory and decodes it from CP932, so tests can
        // search the log as plain text.
        for (const QString& f : QDir(dir.path()).entryList({"*.log"}))
            if (QFile file(dir.filePath(f)); file.open(QIODevice::ReadOnly))
                all += kv::text::fromCp932(file.readAll());
        return all;
    }

    FakeHost host;
    kp::Toolbar bar{&host};
};

TEST_F(ToolbarTest, RightsStringsEnableTheirButtons) {
    // Positions 1, 5, 16 and 17 are not switched by the rights; they keep their state.
    struct Case {
        const char* rights;
        const char* enabled;  // expected picture of positions 1..20
        bool maintenance;
    } cases[] = {
        {"11111111111111111111", "11111111111111111111", true},
        {"10111111111111111111", "10111111111111111111", true},
        {"11111111111111110111", "11111111111111111111", false},  // 17 is a right, not a button
        {"11111111111111111111111", "11111111111111111111", true},  // beyond 20: not read
        {"111111111111111111", "11111111111111111100", true},       // no 19th and 20th character
        {"111", "11101000000000011000", false},                     // short: the rest counts as "0"
        {"", "10001000000000011000", false},
        {"00000000000000000000", "10001000000000011000", false},
    };
    // Per the cases, the maintenance right follows the 17th character: "11111111111111110111"
    // clears it, and so do "111" and "". Position 4 is a right, so "111" turns it off while fixed
    // position 5 stays on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        // Removes the previous case's row so the lookup finds only this case's rights.
        kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'USER' AND value1 = 'OP'");
        addOperator("OP", QString(c.rights));
        // Re-enabling every position shows that 1, 5, 16 and 17 keep their earlier state instead
        // of being reset.
        for (int p = 1; p <= 20; ++p) bar.setEnabled(p, true);
        // Starting from the opposite value proves login itself wrote the expected maintenance
        // right.
        kp::Session().MaintenanceRight = !c.maintenance;
        login("OP");
        EXPECT_EQ(enabledPicture(), c.enabled);
        EXPECT_EQ(kp::Session().MaintenanceRight, c.maintenance);
        EXPECT_EQ(kp::Session().LoginCode, "OP");
    }
    EXPECT_TRUE(host.shown.isEmpty()) << host.shown.join('|').toStdString();
}

TEST_F(ToolbarTest, OperatorWithoutRightsStringLogsInWithNothing) {
    // A NULL rights value logs in like an empty string: only the fixed positions stay enabled,
    // with no message.
    addOperator("NULLOP", QVariant());
    login("NULLOP");
    EXPECT_EQ(enabledPicture(), "10001000000000011000");
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_EQ(kp::Session().LoginCode, "NULLOP");
}

TEST_F(ToolbarTest, StationStartsByItselfOnlyWithRightSixAndIoStartOne) {
    struct Case { const char* rights; const char* iostart; bool opens; } cases[] = {
        {"11111111111111111111", "1", true},
        {"11111111111111111111", "0", false},
        {"11111111111111111111", "x", false},   // not a number: no failure, no start
        {"11111111111111111111", "1.0", false}, // compared as the text "1"
        {"11111011111111111111", "1", false},
    };
    // The row starts with empty rights; each case then rewrites value2 in place.
    addOperator("OP", QString());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rights) + " " + c.iostart);
        kp::RawSql(kp::Db()).execute("UPDATE Ini SET value2 = ? WHERE KEY2 = 'USER' AND value1 = 'OP'", {QString(c.rights)});
        setSetting("SYSTEM", "IOSTART", c.iostart);
        host.calls.clear();
        // Set to true first, so the cases expecting false prove login clears it.
        kp::Session().AutoStartInOut = true;  // left over from an earlier operator
        login("OP");
        EXPECT_EQ(kp::Session().AutoStartInOut, c.opens);
        EXPECT_EQ(host.calls.contains("open 6"), c.opens);
        EXPECT_FALSE(bar.pressed(6));  // opening by itself does not press the button
        EXPECT_TRUE(kp::Session().MaintenanceRight);
    }
    EXPECT_TRUE(host.shown.isEmpty()) << host.shown.join('|').toStdString();
}

TEST_F(ToolbarTest, UnregisteredOrEmptyCodeLeavesNobodyLoggedIn) {
    for (const char* code : {"NOBODY", ""}) {
        SCOPED_TRACE(code);
        host.shown.clear();
        // A logged-in ADMIN and a disabled position 2 come first, so the failed login must clear
        // the code and the rights and re-enable 1 to 4 by itself.
        login("ADMIN");
        ASSERT_TRUE(kp::Session().MaintenanceRight);
        bar.setEnabled(2, false);
        login(code);
        EXPECT_EQ(host.shown, QStringList{kp::MsgText(4)});
        EXPECT_EQ(enabledPicture(), "11110000000000000000");
        EXPECT_TRUE(kp::Session().LoginCode.isEmpty());
        EXPECT_FALSE(kp::Session().MaintenanceRight);
        EXPECT_FALSE(kp::Session().AutoStartInOut);
    }
}

TEST_F(ToolbarTest, CodeMatchesRegardlessOfLetterCase) {
    // The lower-case code still gets every position, and the session keeps the code as typed.
    login("admin");
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_EQ(enabledPicture(), "11111111111111111111");
    EXPECT_EQ(kp::Session().LoginCode, "admin");
}

TEST_F(ToolbarTest, LogoutClearsTheOperatorAndClosesEveryScreen) {
    // Position 2 is off in these rights; after logout the picture keeps it off while 1, 3 and 4
    // stay on.
    addOperator("NOEND", "10111111111111111111");
    login("NOEND");
    kp::Session().AutoStartInOut = true;
    bar.setPressed(7, true);
    bar.ButtonClick(3);
    EXPECT_TRUE(kp::Session().LoginCode.isEmpty());
    EXPECT_FALSE(kp::Session().AutoStartInOut);
    EXPECT_FALSE(kp::Session().MaintenanceRight);
    EXPECT_TRUE(host.panel2.isEmpty());
    // Logout asks to close the active screen before closing all, and clears the pressed state of
    // screen button 7.
    EXPECT_EQ(host.calls, (QStringList{"close active", "close all"}));
    // The end button stays as this operator's rights left it; 3 and 4 too.
    EXPECT_EQ(enabledPicture(), "10110000000000000000");
    EXPECT_FALSE(bar.pressed(7));

    // A failed login enables 1 to 4 again.
    login("NOBODY");
    EXPECT_EQ(enabledPicture(), "11110000000000000000");
}

TEST_F(ToolbarTest, ClicksWhileTheStationReadsAreRefused) {
    login("ADMIN");
    bar.setPressed(6, true);
    // With the busy check always true, each listed button only shows message 23; no request
    // reaches the host.
    kp::SetBusyCheck([] { return true; });
    for (int b : {2, 3, 4, 6, 11}) {
        SCOPED_TRACE(b);
        host.shown.clear();
        host.calls.clear();
        const QString code = kp::Session().LoginCode;
        bar.ButtonClick(b);
        EXPECT_EQ(host.shown, QStringList{kp::MsgText(23)});
        EXPECT_TRUE(host.calls.isEmpty()) << host.calls.join('|').toStdString();
        EXPECT_EQ(kp::Session().LoginCode, code);
        // Even button 6, pressed before the click, ends up released.
        EXPECT_FALSE(bar.pressed(b));
    }
    EXPECT_TRUE(host.panel2.isEmpty());
}

TEST_F(ToolbarTest, ScreenButtonsOpenWhenPressedAndCloseWhenReleased) {
    login("ADMIN");
    bar.ButtonClick(7);
    EXPECT_TRUE(bar.pressed(7));
    bar.ButtonClick(11);
    EXPECT_FALSE(bar.pressed(7));
    EXPECT_TRUE(bar.pressed(11));
    bar.ButtonClick(11);
    EXPECT_FALSE(bar.pressed(11));
    // Every screen click first closes the active screen; clicking the pressed button again closes
    // that screen by its number and opens none.
    EXPECT_EQ(host.calls, (QStringList{"close active", "open 7", "close active", "open 11",
                                       "close active", "close 11"}));
    // A disabled button does nothing.
    host.calls.clear();
    bar.setEnabled(8, false);
    bar.ButtonClick(8);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(ToolbarTest, LoginButtonForgetsTheOperator) {
    login("ADMIN");
    bar.ButtonClick(4);
    EXPECT_TRUE(kp::Session().LoginCode.isEmpty());
    EXPECT_FALSE(kp::Session().MaintenanceRight);
    EXPECT_EQ(host.calls.last(), "open 4");
    bar.ButtonClick(4);
    EXPECT_EQ(host.calls.last(), "close 4");
    EXPECT_TRUE(kp::Session().LoginCode.isEmpty());
}

TEST_F(ToolbarTest, EndButtonFinishesTheComponentAndEnds) {
    QStringList log;
    auto obj = std::make_shared<RecordingCmdExec>(&log);
    // Begin runs before the object is installed, so the end button's SetClosing and End calls
    // succeed; afterwards the installed object is cleared.
    obj->Begin();
    kp::CmdExecObject() = obj;
    login("ADMIN");
    bar.ButtonClick(2);
    EXPECT_EQ(log, (QStringList{"begin", "closing true", "end"}));
    EXPECT_EQ(kp::CmdExecObject(), nullptr);
    EXPECT_EQ(host.calls.last(), "end");
}

TEST_F(ToolbarTest, FailedEndSequenceKeepsTheProgramRunning) {
    // Without Begin the end sequence fails: one message starting with text 30 is shown, "end" is
    // never requested and button 2 is released.
    kp::CmdExecObject() = std::make_shared<kp::CmdExec>();  // never started: its calls fail
    login("ADMIN");
    bar.ButtonClick(2);
    ASSERT_EQ(host.shown.size(), 1);
    EXPECT_TRUE(host.shown[0].startsWith(kp::MsgText(30)));
    EXPECT_FALSE(host.calls.contains("end"));
    EXPECT_FALSE(bar.pressed(2));
}

TEST_F(ToolbarTest, RightsQueryFailureReachesTheCaller) {
    // Without the Ini table the rights query fails inside Set, and the DbError comes out of Set
    // instead of a message.
    kp::RawSql(kp::Db()).execute("DROP TABLE Ini");
    kp::Session().LoginCode = "ADMIN";
    EXPECT_THROW(bar.Set(2), kp::DbError);
}

TEST_F(ToolbarTest, LoginCodesNeverReachTheLog) {
    // Logs in with a registered code and then an unregistered one, then logs out; the log must
    // hold the toolbar's start entry but neither code.
    addOperator("SECRET42", "11111111111111111111");
    login("SECRET42");
    login("WRONG77");
    bar.ButtonClick(3);
    const QString log = logText();
    EXPECT_TRUE(log.contains(QString::fromUtf8("ツールバーメニュー設定開始")));
    EXPECT_FALSE(log.contains("SECRET42"));
    EXPECT_FALSE(log.contains("WRONG77"));
}

}  // namespace
