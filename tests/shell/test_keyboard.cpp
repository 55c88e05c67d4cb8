// A clerk by keyboard alone, in the main window with every screen area: each screen opens with a
// field focused, typed work is asked for before a screen closes, a grid does not overwrite typed
// fields unasked, Tab leaves boxes of several lines and reaches each settings section's update
// button, and a refusal that names a field puts the focus there. Keys go to the focused widget.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>
#include <QToolButton>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

#include "main/AllScreens.h"
#include "main/data/RawSql.h"
#include "main/data/TextTables.h"
#include "main/operators/FormPass.h"
#include "main/records/messages/FormMsg.h"
#include "main/records/notices/FormInfo.h"
#include "main/records/notices/NoticeTemplates.h"
#include "main/records/presence/FormZaiseki.h"
#include "main/register/FormDept.h"
#include "main/register/FormPersonal.h"
#include "main/shell/FrozenGrid.h"
#include "main/settings/FormParam.h"
#include "main/settings/ParamSettings.h"
#include "main/shell/FormParent.h"
#include "main/shell/Screens.h"
#include "main/station/FormInOut.h"
#include "tests/support/Fixture.h"
#include "tests/support/KeyDrive.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TestTime.h"
#include "platform/widgets/Announce.h"
#include "tests/shell/MainWindowFixture.h"

namespace {

using kptest::Focused;
using kptest::Press;
using kptest::Type;

class Keyboard : public kptest::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(kptest::ShowActive(w));
    }
    // Opens a screen by its toolbar key, as the clerk does.
    template <class S>
    S* open(int button) {
        QTest::keySequence(w, w->ToolbarButton(button)->shortcut());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return qobject_cast<S*>(w->Screen(button));
    }
};

TEST_F(Keyboard, EveryScreenOpensWithAFieldFocused) {
    for (int button : {7, 8, 9, 11, 12, 13, 14, 15, 18, 19, 20}) {
        SCOPED_TRACE(kp::ScreenClassName(button).toStdString());
        QWidget* screen = open<QWidget>(button);
        ASSERT_NE(screen, nullptr);
        QWidget* f = Focused();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(screen->isAncestorOf(f)) << f->metaObject()->className();
        // Where typing starts: the first box of the screen.
        if (button == 12 || button == 14 || button == 20) EXPECT_EQ(f->objectName(), "Text1");
    }
}

// Typed work on each screen: the close asks; 「キャンセル」 stays with the text, 「いいえ」 drops it.
// Nothing typed, nothing asked.
TEST_F(Keyboard, TypedWorkIsAskedForBeforeTheScreenCloses) {
    struct Case {
        const char* name;
        int button;
        std::function<void(QWidget*)> type;
    };
    const Case cases[] = {
        {"operators: a ticked right", 13,
         [](QWidget* s) {
             auto* f = static_cast<kp::FormPass*>(s);
             f->Check1[kp::Rights::People - 1]->setFocus();
             Press(Qt::Key_Space);
         }},
        {"template body", 9,
         [](QWidget* s) {
             static_cast<kp::FormInfo*>(s)->Text2->setFocus();
             Type("x");
         }},
        {"station notice", 9,
         [](QWidget* s) {
             static_cast<kp::FormInfo*>(s)->Text5->setFocus();
             Type("x");
         }},
        {"bulk notice", 9,
         [](QWidget* s) {
             static_cast<kp::FormInfo*>(s)->Text3->setFocus();
             Type("x");
         }},
        {"message", 20,
         [](QWidget* s) {
             static_cast<kp::FormMsg*>(s)->Text2->setFocus();
             Type("x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* s = open<QWidget>(c.button);
        ASSERT_NE(s, nullptr);
        messages.clear();
        open<QWidget>(7);  // another screen's key
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        ASSERT_EQ(w->Screen(c.button), nullptr);
        s = open<QWidget>(c.button);
        c.type(s);
        answer = QMessageBox::Cancel;
        open<QWidget>(7);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(s->windowTitle())) << messages[0].toStdString();
        EXPECT_EQ(w->Screen(c.button), s);
        EXPECT_EQ(w->Screen(7), nullptr);
        answer = QMessageBox::No;
        open<QWidget>(7);
        EXPECT_EQ(w->Screen(c.button), nullptr);
        EXPECT_NE(w->Screen(7), nullptr);
        EXPECT_EQ(messages.size(), 2);
    }
}

// The clerk types code and name, Tabs to the grid and presses Space on the new row: the typed
// fields are kept unless the clerk says otherwise, and 更新 then adds them.
TEST_F(Keyboard, DepartmentsGridAsksBeforeReplacingTypedFields) {
    auto* f = open<kp::FormDept>(12);
    ASSERT_EQ(Focused(), f->Text1);
    Type("D9");
    Press(Qt::Key_Tab);
    Type("Nine");
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focused(), f->Command2);  // beside the fields, above the list
    Press(Qt::Key_Tab);
    ASSERT_EQ(Focused(), f->MSFlexGrid1);
    f->MSFlexGrid1->setCurrentCell(0, 0);
    answer = QMessageBox::No;
    Press(Qt::Key_Space);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(f->Text1->text(), "D9");
    EXPECT_EQ(f->Text2->text(), "Nine");
    EXPECT_EQ(f->PickedCode(), kp::LabelText(38));
    EXPECT_EQ(Focused(), f->Text1);
    EXPECT_TRUE(kptest::TabTo(f->Command2, 3));
    answer = QMessageBox::Ok;
    Press(Qt::Key_Space);
    EXPECT_EQ(messages.last(), kp::MsgText(24));
    EXPECT_EQ(f->GridText(3, 0), "D9");

    // Typed again, then a department picked with 「はい」: its row replaces the fields.
    Type("zz");
    f->MSFlexGrid1->setFocus();
    f->MSFlexGrid1->setCurrentCell(1, 0);
    answer = QMessageBox::Yes;
    Press(Qt::Key_Return);
    EXPECT_EQ(f->Text1->text(), "D1");
    EXPECT_EQ(f->Text2->text(), "Dept One");
    // Nothing typed since the pick: the next pick asks nothing.
    const qsizetype asked = messages.size();
    f->MSFlexGrid1->setFocus();
    f->MSFlexGrid1->setCurrentCell(0, 0);
    Press(Qt::Key_Space);
    EXPECT_EQ(messages.size(), asked);
    EXPECT_EQ(f->Text1->text(), kp::LabelText(38));
}

// Another department in the template's box over a typed body: 「いいえ」 keeps the body and puts
// the department back, 「はい」 shows the other department's template. Nothing typed, nothing asked.
TEST_F(Keyboard, TemplateDepartmentAsksBeforeReplacingTheTypedBody) {
    kp::RawSql(kp::Db()).execute(
        "INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', 'D2', 'Dept Two')");
    ASSERT_TRUE(kp::NoticeTemplates(kp::Db()).Save("D2", {"Two", "Body of two"}).saved());
    auto* f = open<kp::FormInfo>(9);
    ASSERT_EQ(f->Combo1->currentIndex(), 0);
    const QString one = f->Combo1->currentText();
    f->Text2->setFocus();
    Type("typed");
    f->Combo1->setFocus();
    answer = QMessageBox::No;
    Press(Qt::Key_Down);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(kp::LabelText(2))) << messages[0].toStdString();
    EXPECT_EQ(f->Combo1->currentText(), one);
    EXPECT_EQ(f->Text2->toPlainText(), "typed");
    EXPECT_EQ(Focused(), f->Combo1);

    answer = QMessageBox::Yes;
    Press(Qt::Key_Down);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_NE(f->Combo1->currentText(), one);
    EXPECT_EQ(f->Text1->text(), "Two");
    EXPECT_EQ(f->Text2->toPlainText(), "Body of two");

    Press(Qt::Key_Up);
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(f->Combo1->currentText(), one);
    EXPECT_EQ(f->Text2->toPlainText(), "");
}

// Typed work on the departments screen (a new department, a renamed one) is asked for before
// another screen opens: 「キャンセル」 stays, 「いいえ」 drops it, 「はい」 updates it.
TEST_F(Keyboard, DepartmentsAskBeforeDroppingTypedWork) {
    struct Case {
        const char* name;
        int row;  // the grid row picked: 0 the new-department row, 1 D1
        const char* code;
        const char* title;
        const char* stored;  // D1's and D3's names afterwards, joined
    };
    const Case cases[] = {
        {"new D3, dropped", 0, "D3", "Three", "Dept One|"},
        {"renamed D1, saved", 1, "D1", "Renamed", "Renamed|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* f = open<kp::FormDept>(12);
        ASSERT_NE(f, nullptr);
        f->MSFlexGrid1->setFocus();
        f->MSFlexGrid1->setCurrentCell(c.row, 0);
        Press(Qt::Key_Space);
        messages.clear();
        open<QWidget>(7);
        EXPECT_TRUE(messages.isEmpty()) << "a pick alone asks nothing";
        f = open<kp::FormDept>(12);
        f->MSFlexGrid1->setFocus();
        f->MSFlexGrid1->setCurrentCell(c.row, 0);
        Press(Qt::Key_Space);
        f->Text1->setText(QString::fromUtf8(c.code));
        f->Text2->setText(QString::fromUtf8(c.title));
        answer = QMessageBox::Cancel;
        open<QWidget>(7);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(f->windowTitle())) << messages[0].toStdString();
        EXPECT_EQ(w->Screen(12), f);
        answer = c.row == 0 ? QMessageBox::No : QMessageBox::Yes;
        open<QWidget>(7);
        EXPECT_EQ(w->Screen(12), nullptr);
        const kp::Rows names = kp::RawSql(kp::Db()).query(
            "SELECT (SELECT value2 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT' AND value1 = 'D1') || '|' || "
            "coalesce((SELECT value2 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT' AND value1 = 'D3'), '')");
        EXPECT_EQ(names.text(0, 0), QString::fromUtf8(c.stored));
        answer = QMessageBox::No;
    }
}

TEST_F(Keyboard, DepartmentsUpdateWithoutAPickedRowSaysSo) {
    auto* f = open<kp::FormDept>(12);
    Type("D8");
    ASSERT_TRUE(kptest::TabTo(f->Command2, 3));
    Press(Qt::Key_Space);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(kp::LabelText(38))) << messages[0].toStdString();
    EXPECT_EQ(f->Text1->text(), "D8");
}

// Tab leaves the boxes of several lines; Ctrl+Tab types a tab where the text may hold one.
TEST_F(Keyboard, TabLeavesBoxesOfSeveralLines) {
    auto* info = open<kp::FormInfo>(9);
    for (QPlainTextEdit* box : {info->Text2, info->Text4, info->Text5}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus();
        box->setPlainText("a");
        box->moveCursor(QTextCursor::End);
        Press(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(box->toPlainText(), "a\t");
        Press(Qt::Key_Tab);
        EXPECT_NE(Focused(), box);
        EXPECT_EQ(box->toPlainText(), "a\t");
        box->setFocus();
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_NE(Focused(), box);
    }
    // From the template body, 更新 is a few Tabs away.
    info->Text2->setFocus();
    EXPECT_TRUE(kptest::TabTo(info->Command1, 3));

    answer = QMessageBox::No;  // the texts typed above are dropped
    auto* msg = open<kp::FormMsg>(20);
    ASSERT_NE(msg, nullptr);
    msg->Text2->setFocus();
    Press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(msg->Text2->toPlainText(), "");
    Press(Qt::Key_Tab);
    EXPECT_NE(Focused(), msg->Text2);
}

// Each section's update button is the next stop after its last input, and Ctrl+S saves the
// section being worked in.
TEST_F(Keyboard, EverySettingsSectionReachesItsUpdateButton) {
    auto* f = open<kp::FormParam>(14);
    for (int s = 0; s < kp::kParamSections; ++s) {
        const auto section = static_cast<kp::ParamSection>(s);
        QPushButton* update = f->UpdateButton(section);
        auto* frame = qobject_cast<QGroupBox*>(update->parentWidget());
        ASSERT_NE(frame, nullptr);
        if (!frame->isVisible() || !frame->isEnabled()) continue;
        SCOPED_TRACE(frame->objectName().toStdString());
        update->setEnabled(true);
        // The last input before the button in Tab order: the button follows it at once.
        QWidget* last = nullptr;
        for (QWidget* x = update->previousInFocusChain(); x && x != f; x = x->previousInFocusChain())
            if (x->isVisible() && x->isEnabled() && (x->focusPolicy() & Qt::TabFocus)) {
                last = x;
                break;
            }
        ASSERT_NE(last, nullptr);
        EXPECT_TRUE(frame->isAncestorOf(last)) << last->objectName().toStdString();
        last->setFocus();
        Press(Qt::Key_Tab);
        EXPECT_EQ(Focused(), update);
        update->setEnabled(false);
    }
    f->Text8->setFocus();
    f->Text8->selectAll();
    Type("45");
    ASSERT_TRUE(f->UpdateButton(kp::ParamSection::Interval)->isEnabled());
    Press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(f->UpdateButton(kp::ParamSection::Interval)->isEnabled());
    EXPECT_EQ(kp::Settings::Load().text(kp::setting::Interval), "45");
}

// A refusal that names a field leaves the focus in that field, whatever had it.
TEST_F(Keyboard, RefusalNamingAFieldFocusesIt) {
    auto* msg = open<kp::FormMsg>(20);
    ASSERT_TRUE(kptest::TabTo(msg->Command1));
    Press(Qt::Key_Space);
    EXPECT_EQ(messages, QStringList{kp::MissingFieldText(kp::LabelText(0))});
    EXPECT_EQ(Focused(), msg->Text1);

    auto* param = open<kp::FormParam>(14);
    ASSERT_NE(param, nullptr);
    param->Text8->setFocus();
    param->Text8->selectAll();
    Type("99999");
    messages.clear();
    ASSERT_TRUE(kptest::TabTo(param->UpdateButton(kp::ParamSection::Interval), 3));
    Press(Qt::Key_Space);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(Focused(), param->Text8) << messages[0].toStdString();
}

// The people register's search keys and a person's fields share captions (ID, group): a refusal
// of the person's field puts the focus there, not in the search key of that name.
TEST_F(Keyboard, PeopleRefusalFocusesThePersonsFieldNotTheSearchKey) {
    auto* f = open<kp::FormPersonal>(11);
    ASSERT_NE(f, nullptr);
    struct Case {
        const char* id;
        const char* name;
        QWidget* field;
        QString missing;
    };
    const Case cases[] = {
        {"", "Taro", f->T1, kp::LabelText(0)},
        {"P001", "Taro", f->Combo1, kp::LabelText(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing.toStdString());
        ASSERT_TRUE(kptest::TabTo(f->Command2));
        Press(Qt::Key_Space);  // 検索: the grid gets its new-person row
        ASSERT_TRUE(kptest::TabTo(f->MSFlexGrid1));
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_Space);
        ASSERT_EQ(Focused(), f->T1);
        Type(c.id);
        f->T2->setFocus();
        Type(c.name);
        messages.clear();
        ASSERT_TRUE(kptest::TabTo(f->Command7));
        Press(Qt::Key_Space);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(c.missing)) << messages[0].toStdString();
        EXPECT_EQ(Focused(), c.field);
        answer = QMessageBox::Yes;  // the next pick drops the typed person
    }
}

// The presence maintenance: a typed exit time is not replaced by another pick nor dropped by
// another screen's key unasked, and each now button follows its own time box.
TEST_F(Keyboard, PresenceKeepsTypedMaintenanceUnlessDropped) {
    kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name, Dept) VALUES ('P1', 'Taro', 'D1')");
    kp::RawSql(kp::Db()).execute(
        "INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('P1', '2026/04/01 08:00:00', NULL, '', 0, '')");
    auto* f = open<kp::FormZaiseki>(7);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->GridRows(), 2);
    f->MSFlexGrid1->setFocus();
    f->MSFlexGrid1->setCurrentIndex(f->MSFlexGrid1->model()->index(0, 0));
    Press(Qt::Key_Space);
    ASSERT_EQ(Focused(), f->Text1[3]);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(f->Text1[2]->text(), "2026/04/01 08:00:00");

    f->Text1[2]->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), f->Command3[1]);
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), f->Text1[3]);
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), f->Command3[2]);

    f->Text1[3]->setFocus();
    Type("2026/04/01 08:30:00");
    f->MSFlexGrid1->setFocus();
    answer = QMessageBox::No;
    Press(Qt::Key_Space);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(f->Text1[3]->text(), "2026/04/01 08:30:00");
    EXPECT_EQ(Focused(), f->MSFlexGrid1) << "the row was not picked: the keyboard stays on the list";

    answer = QMessageBox::Cancel;
    open<QWidget>(8);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(f->windowTitle())) << messages[1].toStdString();
    EXPECT_EQ(w->Screen(7), f);
    answer = QMessageBox::No;
    open<QWidget>(8);
    EXPECT_EQ(w->Screen(7), nullptr);
    EXPECT_NE(w->Screen(8), nullptr);
}

// Tab through the whole presence screen, the empty exit time included, changes nothing: leaving
// asks nothing. A typed exit time and 「はい」 saves it, then the screen closes.
TEST_F(Keyboard, PresenceAsksOnlyAfterAChangeAndYesSavesAndCloses) {
    kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name, Dept) VALUES ('P1', 'Taro', 'D1')");
    kp::RawSql(kp::Db()).execute(
        "INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('P1', '2026/04/01 08:00:00', NULL, '', 0, '')");
    auto* f = open<kp::FormZaiseki>(7);
    ASSERT_NE(f, nullptr);
    bool passedExit = false;
    for (int i = 0; i < 40; ++i) {
        passedExit = passedExit || Focused() == f->Text1[3];
        Press(Qt::Key_Tab);
    }
    EXPECT_TRUE(passedExit);
    EXPECT_EQ(f->Text7->text(), "");
    open<QWidget>(8);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(w->Screen(7), nullptr);

    f = open<kp::FormZaiseki>(7);
    f->MSFlexGrid1->setFocus();
    f->MSFlexGrid1->setCurrentIndex(f->MSFlexGrid1->model()->index(0, 0));
    Press(Qt::Key_Space);
    ASSERT_EQ(Focused(), f->Text1[3]);
    Type("2026/04/01 08:30");
    answer = QMessageBox::Yes;
    const QString title = f->windowTitle();
    open<QWidget>(8);
    ASSERT_GE(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(title)) << messages[0].toStdString();
    EXPECT_EQ(messages.last(), kp::MsgText(12));
    EXPECT_EQ(w->Screen(7), nullptr) << "「はい」 saved: the screen closes";
    EXPECT_NE(w->Screen(8), nullptr);
    const kp::Rows out = kp::RawSql(kp::Db()).query("SELECT out_date FROM inout WHERE id = 'P1'");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.text(0, 0).left(19), "2026/04/01 08:30:00");
}

// Points typed without a stay: 「はい」 names what is missing and the screen stays, never silently.
TEST_F(Keyboard, PresenceYesWithNothingToSaveSaysWhy) {
    auto* f = open<kp::FormZaiseki>(7);
    f->Text7->setFocus();
    Type("5");
    answer = QMessageBox::Yes;
    open<QWidget>(8);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(kp::LabelText(14))) << messages[1].toStdString();
    EXPECT_EQ(w->Screen(7), f);
}

// The presence maintenance runs from the name to its register button, each now button after its
// box; the filters of the presence and report screens come before their buttons.
TEST_F(Keyboard, TabRunsThroughFiltersThenButtonsAndTheStayInItsOrder) {
    auto* f = open<kp::FormZaiseki>(7);
    f->Command1->setFocus();
    Press(Qt::Key_Space);  // a new stay: every field of the frame takes the keyboard
    const QList<QWidget*> stay{f->Combo1, f->Text1[2], f->Command3[1], f->Text1[3], f->Command3[2],
                               f->Text7,  f->Combo3,   f->Command5};
    f->Combo1->setFocus();
    for (QWidget* next : stay.mid(1)) {
        Press(Qt::Key_Tab);
        EXPECT_EQ(Focused(), next) << next->objectName().toStdString();
    }
    f->List1->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), f->Command2);

    answer = QMessageBox::No;
    auto* report = open<QWidget>(8);
    ASSERT_NE(report, nullptr);
    auto* list = report->findChild<QWidget*>("List1");
    auto* search = report->findChild<QWidget*>("Command2");
    ASSERT_TRUE(list && search);
    report->findChild<QWidget*>("Text1")->setFocus();
    EXPECT_TRUE(kptest::TabTo(list, 4)) << "the departments come right after the member list";
    EXPECT_TRUE(kptest::TabTo(search, 3));
}

// Return presses the focused button of a screen or window as Space does; Escape closes the
// card-layout window and the login.
TEST_F(Keyboard, ReturnPressesTheFocusedButtonAndEscapeCloses) {
    auto* dept = open<kp::FormDept>(12);
    Type("D8");
    ASSERT_TRUE(kptest::TabTo(dept->Command2, 3));
    Press(Qt::Key_Return);
    ASSERT_EQ(messages.size(), 1) << "更新 pressed";
    answer = QMessageBox::No;

    auto* report = open<QWidget>(8);
    ASSERT_NE(report, nullptr);
    messages.clear();
    report->findChild<QPushButton*>("Command4")->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(messages, QStringList{kp::MsgText(35)});
    Press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(messages.size(), 2) << "keypad Enter too";

    auto* people = open<kp::FormPersonal>(11);
    ASSERT_NE(people, nullptr);
    people->Command11->setFocus();
    Press(Qt::Key_Return);  // 「?」, a tool button
    QWidget* info = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "FormBarCodeInfo") info = top;
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(kptest::ShowActive(info));
    auto* close = info->findChild<QPushButton*>("Command1");
    close->setFocus();
    Press(Qt::Key_Return);
    EXPECT_FALSE(info->isVisible()) << "閉じる by Return";
    ASSERT_TRUE(kptest::ShowActive(info));
    info->findChild<QWidget*>("Text5")->setFocus();
    Press(Qt::Key_Escape);
    EXPECT_FALSE(info->isVisible()) << "closed by Escape";

    ASSERT_TRUE(kptest::ShowActive(w));
    auto* login = open<QWidget>(4);
    ASSERT_NE(login, nullptr);
    login->findChild<QWidget*>("Text1")->setFocus();
    Press(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->Screen(4), nullptr) << "the login closed by Escape";
}

// The status window of a bulk notice closes by Return on its 閉じる, and the keyboard is back on
// 送信, where the run was started.
TEST_F(Keyboard, StatusWindowClosesByReturnAndGivesTheKeyboardBackToSend) {
    auto* info = open<kp::FormInfo>(9);
    ASSERT_NE(info, nullptr);
    info->Text3->setText("Subject");
    info->Text4->setPlainText("Body");
    info->Command2->setFocus();
    Press(Qt::Key_Space);
    auto* status = info->findChild<QWidget*>("FormStatus");
    ASSERT_NE(status, nullptr);
    auto* close = status->findChild<QPushButton*>("Command1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return close->isEnabled(); }, testsupport::waitMs(10000)));
    ASSERT_TRUE(kptest::ShowActive(status));
    close->setFocus();
    Press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Focused() == info->Command2; }, testsupport::waitMs(5000)))
        << (Focused() ? Focused()->objectName().toStdString() : "nothing");
}

// Tab into a group of radio buttons stops on the checked one, once; the arrows choose another.
TEST_F(Keyboard, TabIntoRadioButtonsStopsOnTheCheckedOne) {
    auto* target = open<QWidget>(18);
    ASSERT_NE(target, nullptr);
    QList<QAbstractButton*> options;
    for (int i = 0; i < 2; ++i) options << target->findChild<QAbstractButton*>(QStringLiteral("Option1(%1)").arg(i));
    ASSERT_TRUE(options[0] && options[1]);
    options[1]->setChecked(true);
    auto* before = target->findChild<QWidget*>("TargetName(39)");
    before->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), options[1]);
    Press(Qt::Key_Tab);
    EXPECT_NE(Focused(), options[0]) << "one stop for the group";
    options[1]->setFocus();
    Press(Qt::Key_Left);
    EXPECT_EQ(Focused(), options[0]);
    EXPECT_TRUE(options[0]->isChecked());
    before->setFocus();
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), options[0]);
}

// Tab around a screen again and again: the keyboard goes from field to field, never to the child
// window around them (a screen reader read the window's name when Tab wrapped).
TEST_F(Keyboard, TabWrappingAroundAScreenNeverFocusesItsWindow) {
    kv::AnnounceChangesEverywhere();
    for (int button : {7, 12}) {
        QWidget* screen = open<QWidget>(button);
        ASSERT_NE(screen, nullptr);
        QStringList framed;
        const auto watch = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
            if (qobject_cast<QMdiSubWindow*>(now)) framed << now->objectName();
        });
        for (int i = 0; i < 60; ++i) Press(Qt::Key_Tab);
        QObject::disconnect(watch);
        EXPECT_TRUE(framed.isEmpty()) << framed.join(' ').toStdString();
        answer = QMessageBox::No;
    }
}

// The station's history can be read: Tab reaches it from the code field and leaves it again,
// and a click on it leaves the keyboard in the code field, where the scanner types.
TEST_F(Keyboard, StationHistoryTakesTabButNeverTheScannersKeyboard) {
    auto* station = open<kp::FormInOut>(6);
    ASSERT_NE(station, nullptr);
    station->Text1->setFocus();
    ASSERT_TRUE(kptest::TabTo(station->MSFlexGrid1, 10));
    Press(Qt::Key_Tab);
    EXPECT_NE(Focused(), station->MSFlexGrid1);
    station->Text1->setFocus();
    QTest::mouseClick(station->MSFlexGrid1->viewport(), Qt::LeftButton);
    EXPECT_EQ(Focused(), station->Text1);
}

// Tab runs round the open screen alone: F6 takes the keyboard from any screen to the toolbar and
// back, Shift+F6 too, each side to the control it had last.
TEST_F(Keyboard, F6MovesBetweenTheToolbarAndTheOpenScreen) {
    kv::AnnounceChangesEverywhere();
    for (int button : {6, 7, 8, 9, 11, 12, 13, 14, 15, 18, 19, 20}) {
        SCOPED_TRACE(kp::ScreenClassName(button).toStdString());
        QWidget* screen = open<QWidget>(button);
        ASSERT_NE(screen, nullptr);
        Press(Qt::Key_Tab);  // a control other than the one the screen opened on
        QWidget* inScreen = Focused();
        ASSERT_TRUE(inScreen && screen->isAncestorOf(inScreen));
        for (Qt::KeyboardModifiers way : {Qt::NoModifier, Qt::ShiftModifier}) {
            Press(Qt::Key_F6, way);
            QWidget* onBar = Focused();
            ASSERT_TRUE(onBar && w->Toolbar1()->isAncestorOf(onBar)) << (onBar ? onBar->metaObject()->className() : "none");
            EXPECT_TRUE(onBar->isEnabled());
            Press(Qt::Key_F6, way);
            EXPECT_EQ(Focused(), inScreen);
        }
        // The toolbar's button left last is where the keyboard comes back to.
        Press(Qt::Key_F6);
        QWidget* moved = nullptr;
        for (int p = kp::Toolbar::kButtons; p >= 1 && !moved; --p) {
            QWidget* b = kp::Toolbar::IsFunctionButton(p) ? w->Toolbar1()->widgetForAction(w->ToolbarButton(p)) : nullptr;
            if (b && b->isVisible() && b->isEnabled() && b != Focused()) moved = b;
        }
        ASSERT_NE(moved, nullptr);
        moved->setFocus(Qt::TabFocusReason);
        Press(Qt::Key_F6, Qt::ShiftModifier);
        EXPECT_EQ(Focused(), inScreen);
        Press(Qt::Key_F6, Qt::ShiftModifier);
        EXPECT_EQ(Focused(), moved);
        answer = QMessageBox::No;
    }
}

}  // namespace
