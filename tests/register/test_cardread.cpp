// The people screen's two card-read buttons against the virtual FeliCa card of a private pcscd:
// the card's IDm goes into the person's ID or into the ID search key, a reader without a card
// empties the box, and a reader that fails leaves it alone without a word. Then the whole round
// through the main window's toolbar: people registered by card, found, changed and deleted, an
// operator without departments, and the departments screen.
#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "main/data/card/CardReader.h"
#include "main/register/FormDept.h"
#include "main/register/FormPersonal.h"
#include "main/register/PeopleGrid.h"
#include "main/register/Register.h"
#include "main/shell/FormParent.h"
#include "main/shell/Screens.h"
#include "tests/platform/pcsc/VirtualFelicaStack.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/QtPrint.h"

namespace {

const QString kIdm = QStringLiteral("012E000AFF109BC3");
const QString kOther = QStringLiteral("FEDCBA9876543210");

class CardRead : public regtest::RegisterFixture {
protected:
    void SetUp() override {
        if (!stack.start(kIdm)) {
            if (stack.skipped()) GTEST_SKIP() << stack.error().toStdString();
            FAIL() << stack.error().toStdString();
        }
        RegisterFixture::SetUp();
        // The folder's settings name the virtual reader, so a real reader that the private pcscd
        // also sees is never the one polled.
        QFile conf(dir.filePath("kelvara.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[CardReader]\r\nReader=Kelvara Test Reader\r\n");
        conf.close();
        ASSERT_EQ(waitFor("IDM:" + kIdm), "IDM:" + kIdm);
    }
    void open() {
        kp::Session().LoginCode = "ADMIN";
        form = std::make_unique<kp::FormPersonal>();
        form->show();
    }
    void TearDown() override {
        form.reset();
        RegisterFixture::TearDown();
        stack.stop();
    }
    // pcscd notices a card coming or going at its next status poll: wait until it has.
    static QString waitFor(const QString& expected) {
        QDeadlineTimer deadline(10000);
        QString got = kp::GetFelicaIDm();
        while (got != expected && !deadline.hasExpired()) {
            QTest::qWait(100);
            got = kp::GetFelicaIDm();
        }
        return got;
    }
    int rowOf(const QString& id) const {
        for (int r = 2; r < form->GridRows(); ++r)
            if (form->GridText(r, 0) == id) return r;
        return -1;
    }

    kv::test::VirtualFelicaStack stack;
    std::unique_ptr<kp::FormPersonal> form;
};

TEST_F(CardRead, TheCardOnTheReaderRegistersAPersonAndFindsThem) {
    open();
    form->Command2_Click();
    form->MSFlexGrid1_DblClick(1);  // the marker row: a new person
    ASSERT_TRUE(form->Command1->isEnabled());
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    EXPECT_EQ(form->T1->text(), kIdm);
    form->T2->setText("Card Holder");
    form->Combo1->setCurrentIndex(0);
    QTest::mouseClick(form->Command7, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({kp::MsgText(24)}));
    EXPECT_EQ(field(kIdm, "Name"), "Card Holder");

    // The same card read into the search key finds that person alone.
    QTest::mouseClick(form->Command4, Qt::LeftButton);
    EXPECT_EQ(form->ID_Key->text(), kIdm);
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    ASSERT_EQ(form->GridRows(), 3);
    EXPECT_EQ(form->GridText(2, 0), kIdm);
    EXPECT_EQ(form->GridText(2, 1), "Card Holder");

    // Another card replaces what the key held.
    ASSERT_TRUE(stack.present(kOther));
    ASSERT_EQ(waitFor("IDM:" + kOther), "IDM:" + kOther);
    QTest::mouseClick(form->Command4, Qt::LeftButton);
    EXPECT_EQ(form->ID_Key->text(), kOther);
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(CardRead, NoCardEmptiesTheBoxAndAFailedReaderLeavesItAlone) {
    open();
    form->MSFlexGrid1_DblClick(1);
    form->T1->setText("TYPED");
    form->ID_Key->setText("KEY");
    ASSERT_TRUE(stack.remove());
    ASSERT_EQ(waitFor("IDM:"), "IDM:");
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QTest::mouseClick(form->Command4, Qt::LeftButton);
    EXPECT_EQ(form->T1->text(), "");
    EXPECT_EQ(form->ID_Key->text(), "");

    // Without the service every poll fails: the boxes keep what they hold and nothing is shown.
    ASSERT_TRUE(stack.present(kIdm));
    ASSERT_EQ(waitFor("IDM:" + kIdm), "IDM:" + kIdm);
    form->T1->setText("TYPED");
    form->ID_Key->setText("KEY");
    stack.stop();
    ASSERT_EQ(kp::GetFelicaIDm(), "");
    QTest::mouseClick(form->Command1, Qt::LeftButton);
    QTest::mouseClick(form->Command4, Qt::LeftButton);
    EXPECT_EQ(form->T1->text(), "TYPED");
    EXPECT_EQ(form->ID_Key->text(), "KEY");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// The main window with the register's screens, pressed through its toolbar as a user does.
class RegisterRound : public CardRead {
protected:
    void TearDown() override {
        delete w;
        w = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int b = 1; b <= 20; ++b) kp::UnregisterScreen(b);
        CardRead::TearDown();
    }
    void login(const QString& code) {
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kp::Session().LoginCode = code;
        kp::RegisterPeople();
        w = new kp::FormParent;
        w->MDIForm_Load();
        w->show();
    }
    // Presses a toolbar button whose caption is `caption`; returns the screen it opened.
    template <typename Screen>
    Screen* press(int button, const QString& caption) {
        QWidget* b = w->Toolbar1()->widgetForAction(w->ToolbarButton(button));
        EXPECT_EQ(w->ToolbarButton(button)->text(), caption);
        QTest::mouseClick(b, Qt::LeftButton);
        return w->findChild<Screen*>();
    }
    // A double click on a person's grid row (model row `row`; 0 is the marker row), where the
    // frozen ID column lies.
    static void dblClick(kp::FormPersonal* f, int row) {
        QTableView* frozen = f->MSFlexGrid1->Frozen();
        const QRect at = frozen->visualRect(frozen->model()->index(row, 0));
        ASSERT_TRUE(at.isValid());
        QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, at.center());
    }
    static void dblClick(kp::FormDept* f, int row) {
        const QRect at = f->MSFlexGrid1->visualItemRect(f->MSFlexGrid1->item(row, 0));
        // As the system delivers one: a click, then the second press as a double click.
        QTest::mouseClick(f->MSFlexGrid1->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(f->MSFlexGrid1->viewport(), Qt::LeftButton, {}, at.center());
    }
    static QStringList column(const kp::FormDept* f, int col) {
        QStringList out;
        for (int r = 1; r < f->GridRows(); ++r) out << f->GridText(r, col);
        return out;
    }
    static void retype(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
    }

    kp::FormParent* w = nullptr;
};

TEST_F(RegisterRound, RegisterFindChangeDeleteThenOperatorsAndDepartments) {
    login("ADMIN");
    auto* people = press<kp::FormPersonal>(11, QString::fromUtf8("メンバー"));
    ASSERT_NE(people, nullptr);
    ASSERT_TRUE(people->isVisible());

    // A new person whose ID is the card on the reader.
    QTest::mouseClick(people->Command2, Qt::LeftButton);
    ASSERT_EQ(people->GridText(1, 0), kp::LabelText(38));
    dblClick(people, 0);
    ASSERT_TRUE(people->PersonalNewRecord());
    ASSERT_FALSE(people->Command8->isEnabled());
    QTest::mouseClick(people->Command1, Qt::LeftButton);
    EXPECT_EQ(people->T1->text(), kIdm);
    QTest::keyClicks(people->T2, "Card Holder");
    QTest::keyClicks(people->T5, "2010.4.1");
    people->Combo1->setCurrentIndex(0);
    QTest::mouseClick(people->Command7, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({kp::MsgText(24)}));
    messages.clear();

    // Found by a part of the name, Enter in the key.
    QTest::keyClicks(people->Name_Key, "hold");
    QTest::keyClick(people->Name_Key, Qt::Key_Return);
    ASSERT_EQ(people->GridRows(), 3);
    EXPECT_EQ(people->GridText(2, 0), kIdm);
    EXPECT_EQ(people->GridText(2, 1), "Card Holder");
    EXPECT_EQ(people->GridText(2, 3), "Sales");
    EXPECT_EQ(people->GridText(2, 6), "2010/04/01");

    // Changed...
    dblClick(people, 1);
    EXPECT_FALSE(people->PersonalNewRecord());
    EXPECT_EQ(people->T5->text(), "2010/04/01");
    EXPECT_TRUE(people->Command8->isEnabled());
    retype(people->T2, "Card Holder Jr");
    QTest::mouseClick(people->Command7, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({kp::MsgText(24)}));
    EXPECT_EQ(people->GridText(2, 1), "Card Holder Jr");
    messages.clear();

    // ...and deleted.
    answer = QMessageBox::Yes;
    QTest::mouseClick(people->Command8, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({kp::MsgText(13)}));
    EXPECT_EQ(people->GridRows(), 2);
    EXPECT_EQ(field(kIdm, "ID"), "<none>");
    messages.clear();

    // An operator without departments sees nobody, not even people without a department.
    login("NODEPT");
    people = press<kp::FormPersonal>(11, QString::fromUtf8("メンバー"));
    ASSERT_NE(people, nullptr);
    QTest::mouseClick(people->Command2, Qt::LeftButton);
    EXPECT_EQ(people->List1->count(), 0);
    EXPECT_EQ(people->GridRows(), 2);
    EXPECT_EQ(people->GridText(1, 0), kp::LabelText(38));

    // The departments screen: add, rename, delete an empty one; one with people stays.
    login("ADMIN");
    auto* depts = press<kp::FormDept>(12, QString::fromUtf8("グループ"));
    ASSERT_NE(depts, nullptr);
    EXPECT_EQ(column(depts, 0), QStringList({kp::LabelText(38), "D01", "D02", "D03"}));
    dblClick(depts, 0);
    EXPECT_EQ(depts->Text1->text(), kp::LabelText(38));
    retype(depts->Text1, "D09");
    QTest::keyClicks(depts->Text2, "Gym");
    QTest::mouseClick(depts->Command2, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({kp::MsgText(24)}));
    EXPECT_EQ(column(depts, 1).last(), "Gym");
    EXPECT_EQ(depts->Text1->text(), "");

    dblClick(depts, 4);
    EXPECT_EQ(depts->Text1->text(), "D09");
    retype(depts->Text2, "Gym Hall");
    QTest::mouseClick(depts->Command2, Qt::LeftButton);
    EXPECT_EQ(column(depts, 1).last(), "Gym Hall");

    messages.clear();
    dblClick(depts, 4);
    retype(depts->Text2, "");
    QTest::mouseClick(depts->Command2, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({kp::MsgText(13), kp::MsgText(14)}));
    EXPECT_EQ(column(depts, 0), QStringList({kp::LabelText(38), "D01", "D02", "D03"}));

    messages.clear();
    dblClick(depts, 1);
    retype(depts->Text2, "");
    QTest::mouseClick(depts->Command2, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({"1 " + kp::MsgText(49)}));
    EXPECT_EQ(column(depts, 0), QStringList({kp::LabelText(38), "D01", "D02", "D03"}));
    EXPECT_EQ(depts->Text1->text(), "D01");
}

}  // namespace
