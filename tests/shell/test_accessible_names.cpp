// Every toolbar screen, opened as the administrator, and every dialog and window of the program:
// each of its controls (boxes, lists, grids, the text part of a combo box, buttons) tells a screen
// reader its own name, a word that says what it is, and no two controls of one window tell the same.
#include <QLabel>
#include <gtest/gtest.h>
#include <map>
#include <functional>
#include <memory>

#include "main/operators/Operators.h"
#include "main/records/messages/MessageScreen.h"
#include "main/records/notices/Notices.h"
#include "main/records/presence/Zaiseki.h"
#include "main/records/report/Report.h"
#include "main/register/Register.h"
#include "main/settings/SettingsScreens.h"
#include "main/shell/FormLogin.h"
#include "main/shell/Toolbar.h"
#include "main/data/Settings.h"
#include "main/data/VisitPurpose.h"
#include "main/records/notices/FormStatus.h"
#include "main/register/FormBarCodeInfo.h"
#include "main/station/FormFull.h"
#include "main/station/FormMsgSHow.h"
#include "main/station/Leave.h"
#include "main/station/Purpose.h"
#include "main/station/Station.h"
#include "tests/support/Fixture.h"
#include "tests/support/SpokenNames.h"
#include "tests/shell/StationWindows.h"

namespace {

void RegisterEveryScreen() {
    kp::RegisterLogin();
    kp::RegisterStation();
    kp::RegisterOperators();
    kp::RegisterSettings();
    kp::RegisterNotices();
    kp::RegisterMessages();
    kp::RegisterPeople();
    kp::RegisterReport();
    kp::RegisterPresence();
}

class AccessibleNames : public kptest::ProgramFixture {
protected:
    static void registerEveryScreen() { RegisterEveryScreen(); }
};

using kptest::SpokenName;

// Opens every toolbar screen as the operator `login` and hands each to `check`; returns how many opened.
int ForEachScreen(const char* login, const std::function<void(QWidget*)>& check) {
    RegisterEveryScreen();
    kp::Session().LoginCode = QString::fromLatin1(login);
    int screens = 0;
    for (int button = 1; button <= kp::Toolbar::kButtons; ++button) {
        const kp::ScreenFactory factory = kp::ScreenFactoryFor(button);
        if (!factory) continue;
        SCOPED_TRACE(kp::ScreenClassName(button).toStdString());
        std::unique_ptr<QWidget> screen;
        try {
            screen.reset(factory());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the screen of button " << button << " did not open: " << e.what();
            continue;
        }
        ++screens;
        check(screen.get());
    }
    for (int button = 1; button <= kp::Toolbar::kButtons; ++button) kp::UnregisterScreen(button);
    return screens;
}

// Every control Tab reaches (boxes, lists, grids, buttons) of every screen, station dialog and
// window has a name of its own that says what it is: no blank, no value, no bare number or sign.
TEST_F(AccessibleNames, EveryControlOfEveryScreenDialogAndWindowHasItsOwnName) {
    const int screens = ForEachScreen(kAdmin, [](QWidget* screen) { kptest::ExpectEveryControlNamed(screen); });
    EXPECT_GE(screens, 8);

    setSetting("TARGET", "00001", "Study");
    setSetting("TARGET", "00003", "Club");
    kptest::StationWindows windows;
    for (QWidget* window : windows.all()) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->show();  // the check reads what is visible
        // The leave and full dialogs show their question in large type and keep no title.
        kptest::ExpectEveryControlNamed(window, {}, window != &windows.leave && window != &windows.full);
        window->hide();
    }
}

// Names, codes and messages reach labels of every screen and of the station's dialogs: no label
// is left to guess whether its text is markup (a name "<img src=...>" would load a file).
TEST_F(AccessibleNames, EveryLabelOfEveryScreenShowsPlainText) {
    auto check = [](QWidget* window) {
        QList<QLabel*> labels = window->findChildren<QLabel*>();
        if (auto* self = qobject_cast<QLabel*>(window)) labels << self;
        for (QLabel* label : labels)
            EXPECT_NE(label->textFormat(), Qt::AutoText)
                << (window->objectName() + QLatin1Char('.') + label->objectName()).toStdString() << " guesses";
    };
    EXPECT_GE(ForEachScreen(kAdmin, check), 8);
    kp::FormMokuteki purpose;
    kp::FormCMethod leave;
    kp::FormFull full;
    for (QWidget* dialog : {static_cast<QWidget*>(&purpose), static_cast<QWidget*>(&leave), static_cast<QWidget*>(&full)})
        check(dialog);
}

// Each area registers its screens under their toolbar buttons and class names.
TEST_F(AccessibleNames, EveryButtonOpensItsScreenClass) {
    registerEveryScreen();
    const std::map<int, QString> names = {
        {4, "FormLogin"},    {6, "FormInOut"},   {7, "FormZaiseki"}, {8, "FormReport"},  {9, "FormInfo"},
        {11, "FormPersonal"}, {12, "FormDept"},  {13, "FormPass"},   {14, "FormParam"},  {15, "FormLabel"},
        {18, "FormTarget"},  {19, "FormEnhance"}, {20, "FormMsg"}};
    for (int button = 1; button <= kp::Toolbar::kButtons; ++button) {
        const auto it = names.find(button);
        EXPECT_EQ(kp::ScreenClassName(button), it == names.end() ? QString() : it->second) << button;
        EXPECT_EQ(static_cast<bool>(kp::ScreenFactoryFor(button)), it != names.end()) << button;
    }
    for (int button = 1; button <= kp::Toolbar::kButtons; ++button) kp::UnregisterScreen(button);
}

// The station's code dialogs ask their question above the one box; the box is named by it.
TEST_F(AccessibleNames, StationCodeBoxesAreNamedByTheirQuestion) {
    kp::FormMokuteki purpose;
    purpose.Form_Load();
    kp::FormCMethod leave;
    leave.Form_Load();
    const std::pair<QLabel*, QLineEdit*> dialogs[] = {{purpose.Label1, purpose.Text1}, {leave.Label1, leave.Text1}};
    for (const auto& [question, box] : dialogs) {
        SCOPED_TRACE(box->window()->objectName().toStdString());
        EXPECT_FALSE(question->text().trimmed().isEmpty());
        EXPECT_EQ(SpokenName(box), question->text().trimmed());
    }
}

}  // namespace
