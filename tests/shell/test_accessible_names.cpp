// Every toolbar screen, opened as the administrator: each of its inputs tells a screen reader
// its own name, and no two inputs of one screen tell the same.
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

#include "main/operators/Operators.h"
#include "main/records/messages/MessageScreen.h"
#include "main/records/notices/Notices.h"
#include "main/records/presence/Zaiseki.h"
#include "main/records/report/Report.h"
#include "main/register/Register.h"
#include "main/settings/Register.h"
#include "main/shell/FormLogin.h"
#include "main/shell/Toolbar.h"
#include "main/station/Station.h"
#include "tests/support/Fixture.h"

namespace {

class AccessibleNames : public kptest::ProgramFixture {};

bool IsInput(QWidget* w) {
    // The line edit inside a spin box or a combo box is part of that input.
    if (qobject_cast<QLineEdit*>(w))
        return !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) && !qobject_cast<QComboBox*>(w->parentWidget());
    return qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QListWidget*>(w);
}

QString SpokenName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name).trimmed() : QString();
}

// Off until every screen passes: it still finds unnamed and shared names on several screens.
TEST_F(AccessibleNames, DISABLED_EveryInputOfEveryScreenHasItsOwnName) {
    kp::RegisterLogin();
    kp::RegisterStation();
    kp::RegisterOperators();
    kp::RegisterSettings();
    kp::RegisterNotices();
    kp::RegisterMessages();
    kp::RegisterPeople();
    kp::RegisterReport();
    kp::RegisterPresence();
    kp::Session().LoginCode = QString::fromLatin1(kAdmin);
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
        QMap<QString, QString> owner;  // spoken name -> object name of its input
        for (QWidget* w : screen->findChildren<QWidget*>()) {
            if (!IsInput(w)) continue;
            // Inputs of other windows the screen owns (the status window) are checked as theirs.
            if (w->window() != screen.get()) continue;
            const QString name = SpokenName(w);
            EXPECT_FALSE(name.isEmpty()) << w->objectName().toStdString() << " has no name";
            if (name.isEmpty()) continue;
            EXPECT_FALSE(owner.contains(name)) << w->objectName().toStdString() << " and "
                                               << owner.value(name).toStdString() << " are both called "
                                               << name.toStdString();
            owner.insert(name, w->objectName());
        }
    }
    EXPECT_GE(screens, 8);
    for (int button = 1; button <= kp::Toolbar::kButtons; ++button) kp::UnregisterScreen(button);
}

}  // namespace
