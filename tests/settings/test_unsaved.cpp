// The settings screens in the main window: closing one with changes not yet saved asks whether to
// save them, discard them or stay, whichever way it is closed.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "main/data/Session.h"
#include "main/data/Settings.h"
#include "main/settings/FormEnhance.h"
#include "main/settings/FormLabel.h"
#include "main/settings/FormParam.h"
#include "main/settings/FormTarget.h"
#include "main/settings/EnhanceSettings.h"
#include "main/settings/ParamSettings.h"
#include "main/settings/TargetSettings.h"
#include "main/shell/FormLogin.h"
#include "main/shell/FormParent.h"
#include "main/shell/Screens.h"
#include "main/data/RawSql.h"
#include "tests/support/Fixture.h"
#include "tests/support/QtPrint.h"

namespace {

class UnsavedSettings : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        for (int b = 1; b <= 20; ++b) kp::UnregisterScreen(b);
        kp::RegisterLogin();
        kp::RegisterScreen(14, "FormParam", [] { return new kp::FormParam; });
        kp::RegisterScreen(15, "FormLabel", [] { return new kp::FormLabel; });
        kp::RegisterScreen(19, "FormEnhance", [] { return new kp::FormEnhance; });
    }
    void TearDown() override {
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int b = 1; b <= 20; ++b) kp::UnregisterScreen(b);
        ProgramFixture::TearDown();
    }

    // A new main window, logged in as the administrator, with the screen of `button` open.
    QWidget* openAnew(int button) {
        delete w;
        kp::Session().LoginCode = kAdmin;
        w = new kp::FormParent;
        w->MDIForm_Load();
        w->Toolbar1_ButtonClick(button);
        return w->Screen(button);
    }
    // Its button closes the screen without a question.
    void expectClosesWithoutAsking(int button) {
        messages.clear();
        w->Toolbar1_ButtonClick(button);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(w->Screen(button), nullptr);
        EXPECT_EQ(messages, QStringList{});
    }

    kp::FormParent* w = nullptr;
};

// Each screen holds one typed change: 名称1 of the settings, a label text (a screen whose save
// button is always enabled), the log box of the extended settings (a frame whose button is
// enabled when it opens).
TEST_F(UnsavedSettings, ClosingAsksToSaveDiscardOrStay) {
    struct Screen {
        const char* name;
        int button, title;  // its toolbar button, the MenuText entry of its title
        std::function<void(QWidget*)> change;
        std::function<bool(QWidget*)> shown;  // the change is on the screen
        std::function<QString()> stored;
        QString saved;  // what stored() gives once the change is saved
        const char* otherSets;  // another program's change of the same row to "CCC" (none: no such case)
    };
    auto box = [](QWidget* s, const char* name) { return s->findChild<QLineEdit*>(name); };
    const Screen screens[] = {
        {"settings", 14, 10, [&](QWidget* s) { box(s, "Text9")->setText("AAA"); },
         [&](QWidget* s) { return box(s, "Text9")->text() == "AAA" && s->findChild<QPushButton*>("Command1")->isEnabled(); },
         [] { return kp::Settings::Load().name1(); }, "AAA",
         "UPDATE Ini SET value1 = 'CCC' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'NAME1'"},
        {"label texts", 15, 11, [&](QWidget* s) { box(s, "Text7")->setText("AAA"); },
         [&](QWidget* s) { return box(s, "Text7")->text() == "AAA"; },
         [] { return kp::Settings::Load().value2("MENULABEL", "0005"); }, "AAA",
         "UPDATE Ini SET value2 = 'CCC' WHERE KEY1 = 'MENULABEL' AND KEY2 = '0005'"},
        {"extended settings' log", 19, 14, [](QWidget* s) { s->findChild<QCheckBox*>("Check4")->setChecked(true); },
         [](QWidget* s) { return s->findChild<QCheckBox*>("Check4")->isChecked(); },
         [] { return kp::Settings::Load().value("SYSTEM", "LOG"); }, "1", nullptr},
    };
    enum class Close { ToolbarButton, CloseBox, OtherScreen, MainWindow };
    struct Case {
        const char* what;
        Close how;
        int answer;
        bool stays;
        bool saved;
        bool otherChanged = false;  // another program changed the row since the screen opened
    };
    const Case cases[] = {
        {"toolbar, stay", Close::ToolbarButton, QMessageBox::Cancel, true, false},
        {"toolbar, discard", Close::ToolbarButton, QMessageBox::No, false, false},
        {"toolbar, save", Close::ToolbarButton, QMessageBox::Yes, false, true},
        {"close box, stay", Close::CloseBox, QMessageBox::Cancel, true, false},
        {"close box, discard", Close::CloseBox, QMessageBox::No, false, false},
        {"another screen's button, stay", Close::OtherScreen, QMessageBox::Cancel, true, false},
        {"main window, stay", Close::MainWindow, QMessageBox::Cancel, true, false},
        {"main window, save", Close::MainWindow, QMessageBox::Yes, false, true},
        // The refusal shows the other program's value; the screen stays for it to be checked.
        {"toolbar, save refused for another program's change", Close::ToolbarButton, QMessageBox::Yes, true, false, true},
    };
    for (const Screen& sc : screens) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sc.name) + ": " + c.what);
            if (c.otherChanged && !sc.otherSets) continue;
            setSetting("SYSTEM", "NAME1", "");
            setSetting("SYSTEM", "LOG", "0");
            kp::RawSql(kp::Db()).execute("UPDATE Ini SET value2 = '' WHERE KEY1 = 'MENULABEL' AND KEY2 = '0005'");
            const QString before = sc.stored();
            ASSERT_NE(openAnew(sc.button), nullptr);
            sc.change(w->Screen(sc.button));
            if (c.otherChanged) kp::RawSql(db()).execute(sc.otherSets);
            messages.clear();
            answer = c.answer;
            switch (c.how) {
            case Close::ToolbarButton: w->Toolbar1_ButtonClick(sc.button); break;
            case Close::CloseBox: w->mdiArea()->activeSubWindow()->close(); break;
            case Close::OtherScreen: w->Toolbar1_ButtonClick(13); break;
            case Close::MainWindow: w->close(); break;
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_FALSE(messages.isEmpty());
            EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("「%1」に保存されていない変更があります。").arg(kp::MenuText(sc.title))))
                << messages[0].toStdString();
            EXPECT_EQ(messages.size(), c.answer == QMessageBox::Yes ? 2 : 1) << messages.join(" / ").toStdString();
            QWidget* screen = w->Screen(sc.button);
            EXPECT_EQ(screen != nullptr, c.stays);
            if (c.stays) {
                EXPECT_NE(sc.shown(screen), c.otherChanged);
                EXPECT_TRUE(w->ToolbarButton(sc.button)->isChecked());
                EXPECT_EQ(w->Screen(13), nullptr);
            }
            EXPECT_EQ(sc.stored(), c.saved ? sc.saved : c.otherChanged ? "CCC" : before);
            if (c.otherChanged) EXPECT_TRUE(messages[1].startsWith(kp::MsgText(31))) << messages[1].toStdString();
        }
    }
}

// What a close asks about, without a screen: a section or frame holds changes only where its own
// values differ from what it was loaded from, and a value set back is no change.
TEST_F(UnsavedSettings, ChangesAreThoseOfTheSectionItself) {
    kp::RawSql(kp::Db()).execute("INSERT OR REPLACE INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'NAME1', 'Gate', '')");
    const kp::Settings loaded = kp::Settings::Load();

    kp::ParamState param = kp::ParamSettings::FromSettings(loaded);
    EXPECT_FALSE(kp::ParamSettings::SectionChanged(kp::ParamSection::CardNames, param, loaded));
    param.Name1 = "Hall";
    EXPECT_TRUE(kp::ParamSettings::SectionChanged(kp::ParamSection::CardNames, param, loaded));
    EXPECT_FALSE(kp::ParamSettings::SectionChanged(kp::ParamSection::Mail, param, loaded));
    param.Name1 = "Gate";
    EXPECT_FALSE(kp::ParamSettings::SectionChanged(kp::ParamSection::CardNames, param, loaded));

    kp::EnhanceState enhance = kp::EnhanceSettings::FromSettings(loaded);
    EXPECT_FALSE(kp::EnhanceSettings::Changed(kp::EnhanceFrame::Leaving, enhance, loaded));
    enhance.Text4 = "Welcome back";
    EXPECT_TRUE(kp::EnhanceSettings::Changed(kp::EnhanceFrame::Leaving, enhance, loaded));
    EXPECT_FALSE(kp::EnhanceSettings::Changed(kp::EnhanceFrame::Capacity, enhance, loaded));

    kp::TargetState target = kp::TargetSettings::FromSettings(loaded);
    EXPECT_FALSE(kp::TargetSettings::Changed(target, loaded));
    target.style = target.style == 0 ? 1 : 0;
    EXPECT_TRUE(kp::TargetSettings::Changed(target, loaded));
    target = kp::TargetSettings::FromSettings(loaded);
    target.names[4] += "x";
    EXPECT_TRUE(kp::TargetSettings::Changed(target, loaded));
}

// Opened and closed untouched, no screen asks.
TEST_F(UnsavedSettings, AnUntouchedScreenClosesWithoutAsking) {
    for (int button : {14, 15, 19}) {
        SCOPED_TRACE(button);
        ASSERT_NE(openAnew(button), nullptr);
        expectClosesWithoutAsking(button);
    }
}

// A change taken back is no change: each box of each settings screen typed into and erased
// again, each check box ticked and unticked, each option group moved and moved back. The update
// button that the change enabled may stay so; the screen holds nothing unsaved and closes
// without asking. The boxes of the import frame hold no settings and are left out.
TEST_F(UnsavedSettings, AChangeTakenBackAsksNothing) {
    kp::RegisterScreen(18, "FormTarget", [] { return new kp::FormTarget; });
    for (int button : {14, 18, 19}) {
        SCOPED_TRACE(button);
        QWidget* screen = openAnew(button);
        ASSERT_NE(screen, nullptr);
        auto* work = dynamic_cast<kp::UnsavedChanges*>(screen);
        ASSERT_NE(work, nullptr);
        auto* enhance = qobject_cast<kp::FormEnhance*>(screen);
        auto takes = [&](QWidget* input) {
            return input->isVisibleTo(screen) && input->isEnabled() && !(enhance && enhance->Frame2->isAncestorOf(input));
        };
        int changes = 0;
        for (QLineEdit* box : screen->findChildren<QLineEdit*>()) {
            if (!takes(box) || box->isReadOnly()) continue;
            SCOPED_TRACE(box->objectName().toStdString());
            box->end(false);
            QTest::keyClicks(box, "x");
            EXPECT_TRUE(work->hasUnsavedChanges());
            QTest::keyClick(box, Qt::Key_Backspace);
            EXPECT_FALSE(work->hasUnsavedChanges());
            ++changes;
        }
        for (QAbstractButton* option : screen->findChildren<QAbstractButton*>()) {
            if (!takes(option) || !option->isCheckable()) continue;
            SCOPED_TRACE(option->objectName().toStdString());
            QAbstractButton* back = option;  // what undoes the click
            if (qobject_cast<QRadioButton*>(option)) {
                if (option->isChecked()) continue;
                back = nullptr;
                for (QRadioButton* other : option->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
                    if (other->isChecked()) back = other;
                if (!back) continue;  // a group with no choice yet cannot go back to none
            }
            option->click();
            EXPECT_TRUE(work->hasUnsavedChanges());
            back->click();
            EXPECT_FALSE(work->hasUnsavedChanges());
            ++changes;
        }
        EXPECT_GE(changes, button == 19 ? 10 : 30);
        expectClosesWithoutAsking(button);
    }
}

// What a save stored is no longer unsaved, though the boxes still hold it: a section of the
// settings screen, and the administrator code, whose boxes the screen never empties.
TEST_F(UnsavedSettings, WhatWasSavedIsNoLongerAskedFor) {
    auto* param = qobject_cast<kp::FormParam*>(openAnew(14));
    ASSERT_NE(param, nullptr);
    param->Text9->setText("AAA");
    param->Text1->setText(kAdmin);
    param->Text2->setText("NEWCODE1");
    param->Text7->setText("NEWCODE1");
    ASSERT_TRUE(param->hasUnsavedChanges());
    messages.clear();
    param->UpdateButton(kp::ParamSection::CardNames)->click();
    param->UpdateButton(kp::ParamSection::Password)->click();
    EXPECT_EQ(messages, QStringList({kp::MsgText(12), kp::MsgText(12)}));
    EXPECT_EQ(param->Text2->text(), "NEWCODE1");
    EXPECT_FALSE(param->hasUnsavedChanges());
    // Typed again and taken back: compared with what was saved.
    QTest::keyClick(param->Text2, Qt::Key_Backspace);
    EXPECT_TRUE(param->hasUnsavedChanges());
    QTest::keyClicks(param->Text2, "1");
    EXPECT_FALSE(param->hasUnsavedChanges());
    expectClosesWithoutAsking(14);
}

}  // namespace
