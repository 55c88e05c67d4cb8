// The main window: start-up, toolbar captions and rights, the login dialog and the screens the
// toolbar opens, offscreen.
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QAction>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "main/shell/CmdExec.h"
#include "main/shell/FormLogin.h"
#include "main/shell/FormParent.h"
#include "main/shell/MainModule.h"
#include "main/shell/Screens.h"
#include "platform/text/cp932.h"
#include "tests/support/QtPrint.h"
#include "tests/support/Fixture.h"
#include "tests/support/KeyDrive.h"
#include "main/data/RawSql.h"

namespace {

// Runs every pending deferred deletion at once, so a screen closed or replaced through deleteLater
// is really destroyed before a test asks Screen(n) or the open subwindows; without it the old
// widget would still be counted.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Each test starts with no screen but the login dialog registered on toolbar positions 1 to 20;
// start() builds and loads the main window, and TearDown undoes all of it so that no test's
// screens, window or component factory reach the next test.
class FormParentTest : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // Clears whatever an earlier test left on the 20 positions before the login dialog is
        // registered, so a test sees only the screens it registers itself.
        for (int b = 1; b <= 20; ++b) kp::UnregisterScreen(b);
        kp::RegisterLogin();
    }
    void TearDown() override {
        // The window goes first so that the deferred deletions of its screens are run by the flush
        // that follows; tests that delete w themselves set it to null, which makes this delete do
        // nothing.
        delete w;
        w = nullptr;
        flushDeletes();
        for (int b = 1; b <= 20; ++b) kp::UnregisterScreen(b);
        // Drops any factory a test installed to make the component fail, so later tests build it
        // as usual.
        kp::SetCmdExecFactory({});
        ProgramFixture::TearDown();
    }
    // The code must be in the session before MDIForm_Load reads it: a code logs in at start-up,
    // while an empty one leaves the login dialog open, as the tests below show.
    void start(const QString& code) {
        kp::Session().LoginCode = code;
        w = new kp::FormParent;
        w->MDIForm_Load();
    }
    // A screen that counts how often it was built.
    void registerCounting(int button, const QString& name) {
        // Each build bumps built[name], so a test can tell that a screen opened again was built
        // anew; the window title set to the name is what tests compare with the frame's title.
        kp::RegisterScreen(button, name, [this, name] {
            ++built[name];
            auto* s = new QWidget;
            s->setWindowTitle(name);
            return s;
        });
    }
    // One character per toolbar position 1 to 20, '1' for enabled; "11110" at the start means
    // positions 1 to 4 are enabled and 5 is not. Tests compare slices of it with left and mid.
    QString enabledPicture() const {
        QString s;
        for (int p = 1; p <= 20; ++p) s += w->toolbar().enabled(p) ? '1' : '0';
        return s;
    }
    // Sorted so the comparison does not depend on the order in which the subwindows were opened.
    QStringList openNames() const {
        QStringList names;
        for (QMdiSubWindow* sub : w->childWindows()) names << sub->widget()->objectName();
        names.sort();
        return names;
    }
    // Reads one fixed day's log, decoded from CP932 and split on CRLF; a missing file gives an
    // empty list, so a log check then fails instead of crashing.
    QStringList logLines() const {
        QFile f(dir.filePath("kelvara20260401.log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return kv::text::fromCp932(f.readAll()).split("\r\n");
    }

    kp::FormParent* w = nullptr;
    // Build counts per screen name, filled only by the factories of registerCounting.
    std::map<QString, int> built;
};

// A caption of Label.ini is shown as the file holds it: a long one whole, a letter that CP932
// cannot hold (Ł, in a UTF-8 file) as itself, never cut or turned into "?".
TEST_F(FormParentTest, ToolbarCaptionsAreShownWholeAndExact) {
    // Copies the program's Label.ini, puts a caption of 1109 characters with a letter outside
    // CP932 in place of entry M00, and writes it as UTF-8 into the test folder before start.
    QFile source(QStringLiteral(KELVARA_SOURCE_DIR "/data/Label.ini"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(source.readAll());
    const QString caption = QString::fromUtf8("Łódź ") + QString(1100, QChar(0x7D42)) + QString::fromUtf8(" 終わり");
    // Makes a changed source file fail here, naming the missing line, instead of at the caption
    // comparison.
    ASSERT_TRUE(text.contains(QString::fromUtf8("\nM00=終了")));
    text.replace(QString::fromUtf8("\nM00=終了"), "\nM00=" + caption);
    QFile label(dir.filePath("Label.ini"));
    ASSERT_TRUE(label.open(QIODevice::WriteOnly | QIODevice::Truncate));
    label.write(text.toUtf8());
    label.close();
    start("ADMIN");
    // Button 2 is the end's (entry 0 of [MENU]).
    const auto* button = qobject_cast<QToolButton*>(w->Toolbar1()->widgetForAction(w->ToolbarButton(2)));
    ASSERT_TRUE(button);
    // Both the tool button and its action must carry the whole caption.
    EXPECT_EQ(button->text(), caption);
    EXPECT_EQ(w->ToolbarButton(2)->text(), caption);
}

TEST_F(FormParentTest, StartWithCodeShowsTitleToolbarAndStatusBar) {
    // NAME2 is the place name that ends the window title after the blank.
    setSetting("SYSTEM", "NAME2", "Room A");
    start("ADMIN");
    EXPECT_EQ(w->windowTitle(), kp::AppNameText(0) + " R593 Room A");
    EXPECT_EQ(w->StatusText(3), kp::AppNameText(1));
    // Toolbar position to MenuText entry; positions not listed (1, 5, 10, 16 and 17) must be
    // separators, and entry 12 is on no button.
    const std::map<int, int> captions = {{2, 0},  {3, 1},  {4, 2},  {6, 3},   {7, 4},
                                         {8, 5},  {9, 6},  {11, 7}, {12, 8},  {13, 9},
                                         {14, 10}, {15, 11}, {18, 13}, {19, 14}, {20, 15}};
    for (int p = 1; p <= 20; ++p) {
        SCOPED_TRACE(p);
        QAction* a = w->ToolbarButton(p);
        const auto c = captions.find(p);
        if (c == captions.end()) {
            EXPECT_TRUE(a->isSeparator());
        } else {
            EXPECT_EQ(a->text(), kp::MenuText(c->second));
            EXPECT_FALSE(a->icon().isNull());
            EXPECT_TRUE(a->isEnabled());
            EXPECT_FALSE(a->isChecked());
        }
    }
    // A start-up code skips the login dialog, so no subwindow is open.
    EXPECT_TRUE(w->childWindows().isEmpty());  // no login dialog with a start-up code
    EXPECT_FALSE(kp::ScreensBusy());
    ASSERT_NE(kp::CmdExecObject(), nullptr);
    EXPECT_TRUE(kp::CmdExecObject()->running());
    // The window keeps its title bar but offers no system menu and no close, minimize or maximize
    // button.
    const Qt::WindowFlags f = w->windowFlags();
    EXPECT_FALSE(f & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                      Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(f & Qt::WindowTitleHint);
    EXPECT_TRUE(logLines().contains(QString::fromUtf8("スタートアップログイン指定あり")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(FormParentTest, TitleEndsWithTheBlankWithoutPlaceName) {
    // The row is removed, not emptied, so the title is checked with the key missing altogether; it
    // still ends in the blank.
    kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'NAME2'");
    start("ADMIN");
    EXPECT_EQ(w->windowTitle(), kp::AppNameText(0) + " R593 ");
}

TEST_F(FormParentTest, StartWithoutCodeOpensTheLoginDialog) {
    // CLERK gets a rights string of its own; after the login the toolbar shows which buttons those
    // rights enable.
    kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', 'CLERK', ?)",
                     {QString("11110101000100000001")});
    start("");
    auto* login = qobject_cast<kp::FormLogin*>(w->Screen(4));
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(w->ToolbarButton(4)->isChecked());
    // Before any login, of positions 3 to 20 only 3 and 4 are enabled.
    EXPECT_EQ(enabledPicture().mid(2), "110000000000000000");
    EXPECT_EQ(login->Command1->text(), kp::ButtonText(13));
    // The code field is announced by its caption.
    EXPECT_EQ(login->Label1->buddy(), login->Text1);
    EXPECT_EQ(login->Text1->accessibleName(), kp::LabelText(3));
    EXPECT_EQ(login->Text1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(logLines().count(QString::fromUtf8("ログイン画面表示完了")), 2);
    QWidget* frame = login->parentWidget();
    // The frame fits the dialog: at least as wide as its size hint, and taller by the title bar.
    EXPECT_GE(frame->width(), login->sizeHint().width());
    EXPECT_GT(frame->height(), login->sizeHint().height());  // with its title bar

    // A leading space, a trailing ideographic space and lower case: the session must end up
    // holding the stored code CLERK.
    login->Text1->setText(QString::fromUtf8(" clerk\u3000"));
    login->Command1->click();
    flushDeletes();
    EXPECT_EQ(w->Screen(4), nullptr);
    EXPECT_TRUE(w->childWindows().isEmpty());
    EXPECT_FALSE(w->ToolbarButton(4)->isChecked());
    EXPECT_EQ(kp::Session().LoginCode, "CLERK");  // blanks around it dropped, upper-cased, as stored
    for (int p : {2, 3, 4, 6, 8, 12, 20}) EXPECT_TRUE(w->ToolbarButton(p)->isEnabled()) << p;
    for (int p : {7, 9, 11, 13, 14, 15, 18, 19}) EXPECT_FALSE(w->ToolbarButton(p)->isEnabled()) << p;
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // The typed code must not reach the log in any case.
    EXPECT_FALSE(logLines().join('\n').contains("clerk", Qt::CaseInsensitive));
}

TEST_F(FormParentTest, WrongCodeInTheDialogLeavesNobodyLoggedIn) {
    start("");
    auto* login = qobject_cast<kp::FormLogin*>(w->Screen(4));
    ASSERT_NE(login, nullptr);
    login->Text1->setText("nobody");
    // Calls the slot directly; a wrong code shows message 4, closes the dialog and leaves the
    // session without a code.
    login->Command1_Click();
    flushDeletes();
    EXPECT_EQ(messages, QStringList{kp::MsgText(4)});
    EXPECT_TRUE(kp::Session().LoginCode.isEmpty());
    EXPECT_EQ(w->Screen(4), nullptr);
    EXPECT_EQ(enabledPicture().left(5), "11110");
    // Button 4 opens the dialog again; clicking it again closes the dialog.
    w->Toolbar1_ButtonClick(4);
    EXPECT_NE(w->Screen(4), nullptr);
    w->Toolbar1_ButtonClick(4);
    flushDeletes();
    EXPECT_EQ(w->Screen(4), nullptr);
    EXPECT_FALSE(w->ToolbarButton(4)->isChecked());
}

TEST_F(FormParentTest, ComponentThatCannotBeCreatedEndsTheStartBeforeLogin) {
    // An empty component makes MDIForm_Load throw; the login code is cleared, so the empty
    // subwindow list shows that the throw came before the login dialog could open.
    kp::SetCmdExecFactory([] { return std::shared_ptr<kp::CmdExec>(); });
    kp::Session().LoginCode.clear();
    w = new kp::FormParent;
    EXPECT_THROW(w->MDIForm_Load(), kp::CmdExecError);
    EXPECT_TRUE(w->childWindows().isEmpty());
}

TEST_F(FormParentTest, ToolbarOpensOneScreenAtATime) {
    registerCounting(7, "FormZaiseki");
    registerCounting(11, "FormPersonal");
    start("ADMIN");
    // Opens one screen, checks its button and titles the frame with the screen's name.
    w->Toolbar1_ButtonClick(7);
    EXPECT_EQ(openNames(), QStringList{"FormZaiseki"});
    EXPECT_TRUE(w->ToolbarButton(7)->isChecked());
    EXPECT_EQ(w->Screen(7)->parentWidget()->windowTitle(), "FormZaiseki");

    // Another button closes the active screen and opens its own.
    w->Toolbar1_ButtonClick(11);
    flushDeletes();
    EXPECT_EQ(openNames(), QStringList{"FormPersonal"});
    EXPECT_EQ(w->Screen(11)->parentWidget()->windowTitle(), "FormPersonal");
    EXPECT_FALSE(w->ToolbarButton(7)->isChecked());
    EXPECT_TRUE(w->ToolbarButton(11)->isChecked());

    // The pressed button closes its screen; opening again builds a new one.
    w->Toolbar1_ButtonClick(11);
    flushDeletes();
    EXPECT_TRUE(openNames().isEmpty());
    EXPECT_FALSE(w->ToolbarButton(11)->isChecked());
    w->Toolbar1_ButtonClick(7);
    // Two builds: closing and opening again makes a new widget instead of reusing the old one.
    EXPECT_EQ(built["FormZaiseki"], 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(FormParentTest, AButtonWithoutARegisteredScreenOpensNothing) {
    registerCounting(7, "FormZaiseki");
    start("ADMIN");
    w->Toolbar1_ButtonClick(7);
    // A position with no registered factory opens nothing, neither through ShowScreen nor through
    // a click, and shows no message.
    EXPECT_EQ(w->ShowScreen(11), nullptr);
    w->Toolbar1_ButtonClick(11);
    flushDeletes();
    EXPECT_EQ(w->Screen(11), nullptr);
    EXPECT_TRUE(kp::ScreenClassName(11).isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(FormParentTest, StationReadingRefusesClicksAndStaysOpen) {
    registerCounting(6, "FormInOut");
    registerCounting(11, "FormPersonal");
    start("ADMIN");
    w->Toolbar1_ButtonClick(6);
    ASSERT_NE(w->Screen(6), nullptr);
    w->SetPresentCount("3");
    bool reading = true;
    // The check reads the captured flag, so the test can end the reading later without installing
    // a new check.
    kp::SetBusyCheck([&reading] { return reading; });
    w->Toolbar1_ButtonClick(11);
    flushDeletes();
    EXPECT_EQ(messages, QStringList{kp::MsgText(23)});
    EXPECT_EQ(openNames(), QStringList{"FormInOut"});
    EXPECT_FALSE(w->ToolbarButton(11)->isChecked());
    EXPECT_TRUE(w->StatusText(2).isEmpty());

    // Stopped: the people button closes the station and opens the people screen.
    reading = false;
    // Once the reading has stopped, the same click closes the station and opens the people screen.
    w->Toolbar1_ButtonClick(11);
    flushDeletes();
    EXPECT_EQ(openNames(), QStringList{"FormPersonal"});
}

// The refusal is a real box over the main window, read as it is shown and closed with OK.
TEST_F(FormParentTest, RefusedClickShowsItsMessageOverTheMainWindow) {
    registerCounting(6, "FormInOut");
    registerCounting(11, "FormPersonal");
    start("ADMIN");
    w->show();
    kp::SetBusyCheck([] { return true; });
    // With the handler cleared a real modal box appears and blocks Toolbar1_ButtonClick; the timer
    // polls every 10 ms for it, stops first so it does not fire again, records the text and the
    // owner, and presses OK so the click can return.
    kp::SetMsgBoxHandler({});
    QString shown;
    QWidget* owner = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        shown = box->text();
        owner = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(10);
    w->Toolbar1_ButtonClick(11);
    EXPECT_EQ(shown, kp::MsgText(23));
    EXPECT_EQ(owner, w);
    EXPECT_FALSE(w->ToolbarButton(11)->isChecked());
}

TEST_F(FormParentTest, StationOpensByItselfAfterLoginWithoutPressingItsButton) {
    registerCounting(6, "FormInOut");
    // IOSTART set to 1 opens the station right after the login, with its button left unchecked.
    setSetting("SYSTEM", "IOSTART", "1");
    start("ADMIN");
    EXPECT_EQ(openNames(), QStringList{"FormInOut"});
    EXPECT_FALSE(w->ToolbarButton(6)->isChecked());
    EXPECT_TRUE(logLines().contains(QString::fromUtf8("入退室画面起動")));
}

TEST_F(FormParentTest, LogoutClosesEveryScreen) {
    registerCounting(6, "FormInOut");
    registerCounting(7, "FormZaiseki");
    start("ADMIN");
    w->Toolbar1_ButtonClick(7);
    // ShowScreen adds a screen without closing the open one, so two are open when button 3 logs
    // out; the logout must close both and disable button 7.
    w->ShowScreen(6);  // as the station does after a login, without closing anything
    EXPECT_EQ(openNames(), (QStringList{"FormInOut", "FormZaiseki"}));
    w->Toolbar1_ButtonClick(3);
    flushDeletes();
    EXPECT_TRUE(openNames().isEmpty());
    EXPECT_FALSE(w->ToolbarButton(7)->isEnabled());
    EXPECT_FALSE(w->ToolbarButton(7)->isChecked());
}

TEST_F(FormParentTest, FailingScreenStartIsReportedAndReleasesItsButton) {
    // The factory throws a database error: the message shown starts with message 30 and names the
    // database, while the statement's own text goes only to the daily log named by now.
    kp::RegisterScreen(8, "FormReport", []() -> QWidget* { throw kp::DbError("statement 81: no such table"); });
    start("ADMIN");
    w->Toolbar1_ButtonClick(8);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30)));
    // The screen names the database; the statement's own text is in the daily log.
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("データベース"))) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains("no such table"));
    QFile log(dir.filePath("kelvara" + now.toString("yyyyMMdd") + ".log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("no such table"));
    EXPECT_FALSE(w->ToolbarButton(8)->isChecked());
    EXPECT_TRUE(openNames().isEmpty());
}

TEST_F(FormParentTest, ScreenThatUnloadsItselfReleasesItsButton) {
    registerCounting(9, "FormInfo");
    start("ADMIN");
    w->Toolbar1_ButtonClick(9);
    QWidget* s = w->Screen(9);
    ASSERT_NE(s, nullptr);
    // The screen unloads itself; the second half closes its frame instead. Both ways must clear
    // Screen(9) and release the button.
    w->UnloadScreen(s);
    flushDeletes();
    EXPECT_EQ(w->Screen(9), nullptr);
    EXPECT_FALSE(w->ToolbarButton(9)->isChecked());
    // Closed by its own frame.
    w->Toolbar1_ButtonClick(9);
    w->Screen(9)->parentWidget()->close();
    flushDeletes();
    EXPECT_EQ(w->Screen(9), nullptr);
    EXPECT_FALSE(w->ToolbarButton(9)->isChecked());
}

// Starts through Main with this folder's own ODBC configuration, so no test writes the machine's
// data sources.
class MainStartTest : public FormParentTest {
protected:
    void SetUp() override {
        FormParentTest::SetUp();
        // The ODBC variables point at copies in the test folder, and ResetProgramState lets Main
        // start as from scratch.
        QFile::copy("/etc/odbcinst.ini", dir.filePath("odbcinst.ini"));
        qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
        qputenv("ODBCINI", dir.filePath("user-odbc.ini").toLocal8Bit());
        kptest::ResetProgramState();
    }
    void TearDown() override {
        // Main builds its own window, reachable only through MainWindow(), so it is deleted here
        // before the base TearDown.
        delete kp::MainWindow();
        qunsetenv("ODBCSYSINI");
        qunsetenv("ODBCINI");
        FormParentTest::TearDown();
    }
};

TEST_F(MainStartTest, AdministratorCodeOnTheCommandLineReachesTheEnabledToolbar) {
    // "p:admin" logs in as ADMIN (upper-cased) with every function button enabled and no dialog
    // open, and Main returns 0.
    ASSERT_EQ(kp::Main({"KelvaraPlus", "p:admin"}), 0);
    kp::FormParent* main = kp::MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, kp::FormParent::Instance());
    EXPECT_EQ(kp::Session().LoginCode, "ADMIN");
    for (int p : {2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 15, 18, 19, 20})
        EXPECT_TRUE(main->ToolbarButton(p)->isEnabled()) << p;
    EXPECT_TRUE(main->childWindows().isEmpty());
    EXPECT_TRUE(kp::Session().MaintenanceRight);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(MainStartTest, ComponentFailureTakesTheStartUpFailurePath) {
    kp::SetCmdExecFactory([] { return std::shared_ptr<kp::CmdExec>(); });
    // The start-up failure returns 1, builds no window, shows one message naming the component,
    // and logs the error path without ever showing the login dialog.
    EXPECT_EQ(kp::Main({"KelvaraPlus"}), 1);
    EXPECT_EQ(kp::MainWindow(), nullptr);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(3))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("AtlDos.CmdExec"));
    EXPECT_FALSE(logLines().contains(QString::fromUtf8("ログイン画面表示完了")));
    EXPECT_TRUE(logLines().join('\n').contains("main ErrorTrip"));
}

}  // namespace

namespace {

TEST_F(FormParentTest, ToolbarButtonsActOnTheirAccessibilityActions) {
    registerCounting(11, "FormPersonal");
    registerCounting(12, "FormDept");
    start("ADMIN");
    w->show();
    // Accessibility must be active for interfaces to exist; act presses a button through its
    // toggle action, then waits 10 ms and flushes deletions so the screen switch has finished.
    QAccessible::setActive(true);
    auto act = [this](int button, const QString& action) {
        QWidget* b = w->Toolbar1()->widgetForAction(w->ToolbarButton(button));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->actionInterface(), nullptr);
        ASSERT_TRUE(a->actionInterface()->actionNames().contains(action)) << action.toStdString();
        a->actionInterface()->doAction(action);
        QTest::qWait(10);
        flushDeletes();
    };
    // A checkable button offers its toggle action; assistive technology presses it through that.
    act(11, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(openNames(), QStringList{"FormPersonal"});
    EXPECT_TRUE(w->ToolbarButton(11)->isChecked());
    act(12, QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(openNames(), QStringList{"FormDept"});
    EXPECT_FALSE(w->ToolbarButton(11)->isChecked());
    act(12, QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(openNames().isEmpty());
    EXPECT_FALSE(w->ToolbarButton(12)->isChecked());
}

}  // namespace

namespace {

// A close request of the window manager is a press of the End button: refused without the end
// right and while the station reads cards, else the end sequence runs and the window goes.
TEST_F(FormParentTest, WindowCloseFollowsTheEndButtonsRules) {
    // NOEND lacks the end right: close() returns false, the message names the missing right, the
    // window stays and the component keeps running; the window is then replaced by an
    // administrator's.
    kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', 'NOEND', ?)",
                     {QString("10110100000000000000")});
    start("NOEND");
    w->show();
    messages.clear();
    EXPECT_FALSE(w->close());
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("終了する権限がありません。終了の権限を持つ担当者でログインしてから閉じてください。")});
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(kp::CmdExecObject()->running());
    delete w;
    w = nullptr;

    messages.clear();
    start("ADMIN");
    w->show();
    bool reading = true;
    // While the station reads, close is refused with message 23, the End button is not left
    // checked and the component is not told to close.
    kp::SetBusyCheck([&reading] { return reading; });
    EXPECT_FALSE(w->close());
    EXPECT_EQ(messages, QStringList{kp::MsgText(23)});
    EXPECT_FALSE(w->ToolbarButton(2)->isChecked());
    // Kept in a shared pointer so that closing() can still be asked after the program drops the
    // component at the end.
    const std::shared_ptr<kp::CmdExec> component = kp::CmdExecObject();
    ASSERT_NE(component, nullptr);
    EXPECT_FALSE(component->closing());

    reading = false;
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(component->closing());
    EXPECT_EQ(kp::CmdExecObject(), nullptr);
}

}  // namespace

namespace {

// The tool button widget that shows the action at a toolbar position.
QWidget* ButtonWidget(kp::FormParent* w, int position) {
    return w->Toolbar1()->widgetForAction(w->ToolbarButton(position));
}

// The toolbar is the program's only menu: Tab runs through its buttons in their order, Space and
// Return press them, and each has a key of its own that its tooltip shows.
TEST_F(FormParentTest, ToolbarIsWithinReachOfTheKeyboard) {
    registerCounting(11, "FormPersonal");
    registerCounting(12, "FormDept");
    registerCounting(13, "FormPass");
    start("ADMIN");
    w->resize(1366, 768);  // every button in view, none behind the toolbar's extension
    ASSERT_TRUE(kptest::ShowActive(w));
    QList<int> functions;
    QStringList keys;
    // Every function button needs an Alt key and a tooltip of its text followed by the key in
    // parentheses; after duplicates are removed the key count must still equal the button count,
    // so no two buttons share a key.
    for (int p = 1; p <= 20; ++p) {
        if (!kp::Toolbar::IsFunctionButton(p)) continue;
        functions << p;
        const QString key = w->ToolbarButton(p)->shortcut().toString();
        EXPECT_TRUE(key.startsWith("Alt+")) << p;
        EXPECT_EQ(w->ToolbarButton(p)->toolTip(), w->ToolbarButton(p)->text() + " (" + key + ")");
        keys << key;
    }
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), functions.size());

    ButtonWidget(w, 2)->setFocus(Qt::TabFocusReason);
    QList<int> reached;
    // At most 40 Tab presses, stopping early once all are reached; each function button is
    // recorded the first time focus lands on it, so the list must match the buttons' position
    // order.
    for (int i = 0; i < 40 && reached.size() < functions.size(); ++i) {
        for (int p : functions)
            if (kptest::Focused() == ButtonWidget(w, p) && !reached.contains(p)) reached << p;
        kptest::Press(Qt::Key_Tab);
    }
    EXPECT_EQ(reached, functions);

    // Space presses button 11, Return presses 12 (closing 11's screen), and the shortcut of 13
    // opens its screen without focus on it.
    ButtonWidget(w, 11)->setFocus(Qt::TabFocusReason);
    kptest::Press(Qt::Key_Space);
    EXPECT_EQ(openNames(), QStringList{"FormPersonal"});
    ButtonWidget(w, 12)->setFocus(Qt::TabFocusReason);
    kptest::Press(Qt::Key_Return);
    flushDeletes();
    EXPECT_EQ(openNames(), QStringList{"FormDept"});
    EXPECT_TRUE(w->ToolbarButton(12)->isChecked());
    QTest::keySequence(w, w->ToolbarButton(13)->shortcut());
    flushDeletes();
    EXPECT_EQ(openNames(), QStringList{"FormPass"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// After a wrong code the login dialog is gone; the keyboard is on the login button, which opens
// the dialog again with its code box ready for typing.
TEST_F(FormParentTest, WrongCodeLeavesTheKeyboardOnTheLoginButton) {
    start("");
    ASSERT_TRUE(kptest::ShowActive(w));
    auto* login = qobject_cast<kp::FormLogin*>(w->Screen(4));
    ASSERT_NE(login, nullptr);
    // Focus is in the code box right after start; the wrong code then moves it to the login button
    // within 5 seconds, and Space there reopens the dialog with focus back in its box.
    ASSERT_EQ(kptest::Focused(), login->Text1);
    kptest::Type("nobody");
    kptest::Press(Qt::Key_Return);
    flushDeletes();
    EXPECT_EQ(messages, QStringList{kp::MsgText(4)});
    ASSERT_TRUE(QTest::qWaitFor([this] { return kptest::Focused() == ButtonWidget(w, 4); }, 5000));
    kptest::Press(Qt::Key_Space);
    login = qobject_cast<kp::FormLogin*>(w->Screen(4));
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([login] { return kptest::Focused() == login->Text1; }, 5000));
}

}  // namespace
