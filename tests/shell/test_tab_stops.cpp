// Every window of the program by its Tab stops, as a screen reader reads them: the main window
// with its toolbar and each screen open in it, the station's dialogs, the status and card
// windows and the save dialog. No two stops of one window read alike, and Tab runs through each
// screen as the screen reads.
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "main/AllScreens.h"
#include "main/data/RawSql.h"
#include "main/records/notices/FormStatus.h"
#include "main/register/FormBarCodeInfo.h"
#include "main/register/FormDept.h"
#include "main/data/VisitPurpose.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "main/shell/FileDialog.h"
#include "main/shell/FormParent.h"
#include "main/shell/Screens.h"
#include "main/shell/Toolbar.h"
#include "main/station/FormFull.h"
#include "main/station/FormMsgSHow.h"
#include "main/station/Leave.h"
#include "main/station/Purpose.h"
#include "platform/widgets/Announce.h"
#include "tests/support/Fixture.h"
#include "tests/support/KeyDrive.h"
#include "tests/support/TabStops.h"
#include "tests/shell/MainWindowFixture.h"
#include "tests/shell/StationWindows.h"

namespace {

class TabStopsTest : public kptest::MainWindowFixture {
protected:
    void SetUp() override {
        kv::AnnounceChangesEverywhere();  // as each program's main does
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        // The display the program is made for: every toolbar button is shown, none in an
        // overflow menu.
        w->resize(1366, 768);
        ASSERT_TRUE(kptest::ShowActive(w));
    }
    // The toolbar buttons that open a screen, the login last: it keeps the keyboard until it closes.
    static std::vector<int> buttons() {
        std::vector<int> with;
        for (int button = 1; button <= kp::Toolbar::kButtons; ++button)
            if (kp::ScreenFactoryFor(button) && button != 4) with.push_back(button);
        with.push_back(4);
        return with;
    }
    // Opens the screen of a toolbar button by its key, as the clerk does (dropping what the
    // screen open before held).
    QWidget* open(int button) {
        answer = QMessageBox::No;
        QTest::keySequence(w, w->ToolbarButton(button)->shortcut());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w->Screen(button);
    }
};

// The toolbar's buttons and the open screen's controls are one window to a screen reader: the
// operators' rights read as rights, not as the toolbar's buttons of the same caption.
TEST_F(TabStopsTest, NoTwoStopsOfTheMainWindowReadAlike) {
    auto* toolbar = w->findChild<QToolBar*>("Toolbar1");
    ASSERT_NE(toolbar, nullptr);
    for (int button = 1; button <= kp::Toolbar::kButtons; ++button) {
        if (!kp::Toolbar::IsFunctionButton(button)) continue;
        ASSERT_TRUE(toolbar->widgetForAction(w->ToolbarButton(button))->isVisible()) << button;
    }
    int screens = 0;
    for (int button : buttons()) {
        SCOPED_TRACE(kp::ScreenClassName(button).toStdString());
        ASSERT_NE(open(button), nullptr);
        ++screens;
        EXPECT_GT(kptest::ExpectTabStopsReadApart(w), 8);
    }
    EXPECT_GE(screens, 13);
}

// The departments' name field has the caption the toolbar's button has; it is read as the name
// it holds, and the button as the button.
TEST_F(TabStopsTest, TheDepartmentsNameIsNotReadAsTheToolbarsButton) {
    auto* dept = qobject_cast<kp::FormDept*>(open(12));
    ASSERT_NE(dept, nullptr);
    auto* toolbar = w->findChild<QToolBar*>("Toolbar1");
    const QString button = kptest::SpokenName(toolbar->widgetForAction(w->ToolbarButton(12)));
    EXPECT_EQ(dept->Label2->text(), button);
    EXPECT_EQ(kptest::SpokenName(dept->Text2), kp::LabelText(2) + QString::fromUtf8("名"));
    EXPECT_NE(kptest::SpokenName(dept->Text2), button);
}

TEST_F(TabStopsTest, NoTwoStopsOfADialogOrWindowReadAlike) {
    setSetting("TARGET", "00001", "Study");
    setSetting("TARGET", "00003", "Club");
    kptest::StationWindows windows;
    const std::unique_ptr<QFileDialog> save(kp::MakeFileDialog(nullptr, QDir::tempPath(), "CSV (*.csv)", true));
    std::vector<QWidget*> all = windows.all();
    all.push_back(save.get());
    for (QWidget* window : all) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();
        EXPECT_GT(kptest::ExpectTabStopsReadApart(window), 0);
        window->hide();
    }
}

// Tab runs as each screen reads, down the rows and along each row, a column after the one
// before it: in every frame of every screen, and through the whole of each screen but the
// presence and messages screens, which go from what is typed to their buttons before the list.
TEST_F(TabStopsTest, TabRunsAsEachScreenReads) {
    const QStringList whole = {"FormInOut",    "FormDept",   "FormPass",    "FormParam", "FormPersonal",
                               "FormReport",   "FormInfo",   "FormLabel",   "FormTarget", "FormEnhance",
                               "FormLogin"};
    int frames = 0;
    for (int button : buttons()) {
        SCOPED_TRACE(kp::ScreenClassName(button).toStdString());
        QWidget* screen = open(button);
        ASSERT_NE(screen, nullptr);
        if (whole.contains(kp::ScreenClassName(button))) kptest::ExpectTabFollowsReading(screen);
        for (QGroupBox* frame : screen->findChildren<QGroupBox*>())
            if (frame->isVisibleTo(screen)) {
                kptest::ExpectTabFollowsReading(frame);
                ++frames;
            }
    }
    EXPECT_GE(frames, 20);
}

}  // namespace
