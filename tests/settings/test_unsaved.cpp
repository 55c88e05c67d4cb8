// The settings screen in the main window: closing it with changes not yet saved asks whether to
// save them, discard them or stay, whichever way it is closed.
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

#include "main/data/Session.h"
#include "main/data/Settings.h"
#include "main/settings/FormParam.h"
#include "main/shell/FormLogin.h"
#include "main/shell/FormParent.h"
#include "main/shell/Screens.h"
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
    }
    void TearDown() override {
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int b = 1; b <= 20; ++b) kp::UnregisterScreen(b);
        ProgramFixture::TearDown();
    }
    kp::FormParam* param() const { return qobject_cast<kp::FormParam*>(w->Screen(14)); }

    kp::FormParent* w = nullptr;
};

TEST_F(UnsavedSettings, ClosingAsksToSaveDiscardOrStay) {
    enum class Close { ToolbarButton, CloseBox, OtherScreen, MainWindow };
    struct Case {
        const char* what;
        Close how;
        int answer;
        bool stays;
        QString stored;  // NAME1 afterwards
    };
    const Case cases[] = {
        {"toolbar, stay", Close::ToolbarButton, QMessageBox::Cancel, true, ""},
        {"toolbar, discard", Close::ToolbarButton, QMessageBox::No, false, ""},
        {"toolbar, save", Close::ToolbarButton, QMessageBox::Yes, false, "AAA"},
        {"close box, stay", Close::CloseBox, QMessageBox::Cancel, true, ""},
        {"close box, discard", Close::CloseBox, QMessageBox::No, false, ""},
        {"another screen's button, stay", Close::OtherScreen, QMessageBox::Cancel, true, ""},
        {"main window, stay", Close::MainWindow, QMessageBox::Cancel, true, ""},
        {"main window, save", Close::MainWindow, QMessageBox::Yes, false, "AAA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSetting("SYSTEM", "NAME1", "");
        delete w;
        kp::Session().LoginCode = kAdmin;
        w = new kp::FormParent;
        w->MDIForm_Load();
        w->Toolbar1_ButtonClick(14);
        ASSERT_NE(param(), nullptr);
        param()->Text9->setText("AAA");
        messages.clear();
        answer = c.answer;
        switch (c.how) {
        case Close::ToolbarButton: w->Toolbar1_ButtonClick(14); break;
        case Close::CloseBox: w->mdiArea()->activeSubWindow()->close(); break;
        case Close::OtherScreen: w->Toolbar1_ButtonClick(13); break;
        case Close::MainWindow: w->close(); break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("「%1」に保存されていない変更があります。").arg(kp::MenuText(10))))
            << messages[0].toStdString();
        EXPECT_EQ(messages.size(), c.answer == QMessageBox::Yes ? 2 : 1) << messages.join(" / ").toStdString();
        EXPECT_EQ(param() != nullptr, c.stays);
        if (c.stays) {
            EXPECT_EQ(param()->Text9->text(), "AAA");
            EXPECT_TRUE(param()->UpdateButton(kp::ParamSection::CardNames)->isEnabled());
            EXPECT_TRUE(w->ToolbarButton(14)->isChecked());
            EXPECT_EQ(w->Screen(13), nullptr);
        }
        EXPECT_EQ(kp::Settings::Load().name1(), c.stored);
    }
}

}  // namespace
