// The people register and departments screens offscreen, driven through their controls.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "main/data/FieldText.h"
#include "main/register/FormBarCodeInfo.h"
#include "main/register/FormDept.h"
#include "main/register/FormPersonal.h"
#include "main/register/PeopleGrid.h"
#include "tests/register/CardFakes.h"
#include "tests/register/PersonalFixture.h"
#include "tests/register/WorkbookParts.h"
#include "tests/support/KeyDrive.h"
#include "tests/support/QtPrint.h"
#include "main/data/RawSql.h"

namespace {

class PersonalScreen : public regtest::PersonalFixture {
protected:
    int rowOf(const QString& id) const {
        for (int r = 2; r < form->GridRows(); ++r)
            if (form->GridText(r, 0) == id) return r;
        return -1;
    }
    QStringList enabledEdit() const {
        QStringList on;
        for (QWidget* w : std::initializer_list<QWidget*>{form->T1, form->T2, form->T5, form->T15, form->Combo1,
                                                          form->Check1, form->Option2, form->Command1, form->Command7,
                                                          form->Command8})
            if (w->isEnabled()) on << w->objectName();
        return on;
    }
};

TEST_F(PersonalScreen, OpensWithCaptionsListsAndEverythingOff) {
    open();
    EXPECT_EQ(form->Command2->text(), kp::ButtonText(6));
    EXPECT_EQ(form->Label12->text(), "(*)" + kp::LabelText(0));
    EXPECT_EQ(form->Label7->text(), kp::LabelText(5));
    // The administrator's search list ends with the entry for people outside every department.
    ASSERT_EQ(form->List1->count(), 4);
    EXPECT_EQ(form->List1->item(3)->text(), kp::PeopleRegister::UnlistedEntry());
    EXPECT_EQ(form->Combo1->count(), 3);
    EXPECT_EQ(form->Combo1->currentText(), "");
    EXPECT_EQ(enabledEdit(), QStringList());
    EXPECT_TRUE(form->T16->isEnabled());
    EXPECT_TRUE(form->T17->isReadOnly());
    for (QWidget* w : std::initializer_list<QWidget*>{form->Command3, form->Command5, form->Command10})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(form->PersonalNewRecord());
    EXPECT_FALSE(form->Text3->isVisible());
}

TEST_F(PersonalScreen, SearchFillsTheGridWithMarkerAndFrozenColumns) {
    open();
    form->Name_Key->setText("o");
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    ASSERT_EQ(form->GridRows(), 3);  // header, marker, Bob Brown (Carol Cho has no department)
    EXPECT_EQ(form->GridText(0, 3), kp::LabelText(2));
    EXPECT_EQ(form->GridText(0, 19), kp::LabelText(37));
    EXPECT_EQ(form->GridText(1, 0), kp::LabelText(38));
    EXPECT_EQ(form->GridText(rowOf("B002"), 3), "Lab");
    EXPECT_EQ(form->MSFlexGrid1->model()->columnCount(), 20);
    EXPECT_FALSE(form->MSFlexGrid1->Frozen()->isColumnHidden(1));
    EXPECT_TRUE(form->MSFlexGrid1->Frozen()->isColumnHidden(2));
    EXPECT_TRUE(form->MSFlexGrid1->updatesEnabled());
    EXPECT_TRUE(form->Command10->isEnabled());
    // Every header reads whole after the search (グループコード in the narrow department column).
    const QHeaderView* h = form->MSFlexGrid1->horizontalHeader();
    for (int c = 0; c < h->count(); ++c)
        EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c)) << form->GridText(0, c).toStdString();
    // Selecting a department narrows the search.
    form->List1->item(1)->setSelected(true);
    form->Command2_Click();
    EXPECT_EQ(form->GridRows(), 3);
    EXPECT_EQ(form->GridText(2, 0), "B002");
    // The entry for people outside every department finds Carol Cho, alone or beside one.
    form->List1->item(3)->setSelected(true);
    form->Command2_Click();
    EXPECT_EQ(form->GridRows(), 4);
    EXPECT_GT(rowOf("C003"), 0);
    form->List1->item(1)->setSelected(false);
    form->Command2_Click();
    ASSERT_EQ(form->GridRows(), 3);
    EXPECT_EQ(form->GridText(2, 0), "C003");
}

TEST_F(PersonalScreen, AnOperatorWithoutDepartmentsSeesNobody) {
    open("NODEPT");
    form->Command2_Click();
    EXPECT_EQ(form->List1->count(), 0);
    EXPECT_EQ(form->GridRows(), 2);
}

TEST_F(PersonalScreen, DoubleClickIntoEachModeAndRegisterUpdateDelete) {
    open();
    form->Command2_Click();
    // A person's row: edit mode with the fields loaded.
    form->MSFlexGrid1_DblClick(rowOf("A001"));
    EXPECT_FALSE(form->PersonalNewRecord());
    EXPECT_EQ(form->T2->text(), "Alice Abe");
    EXPECT_EQ(form->Combo1->currentText(), "D01|Sales");
    EXPECT_TRUE(form->Option1->isChecked());
    EXPECT_EQ(enabledEdit(), QStringList({"T1", "T2", "T5", "T15", "Combo1", "Check1", "Option2", "Command1",
                                          "Command7", "Command8"}));
    // The marker row: new-person mode, fields cleared, no delete.
    form->MSFlexGrid1_DblClick(1);
    EXPECT_TRUE(form->PersonalNewRecord());
    EXPECT_EQ(form->T2->text(), "");
    EXPECT_FALSE(form->Command8->isEnabled());
    EXPECT_TRUE(form->Command7->isEnabled());

    form->T1->setText("n200");
    form->T2->setText("Dan Dole");
    form->T5->setText("2024.1.5");
    form->Combo1->setCurrentIndex(0);
    form->Check1->setChecked(true);
    EXPECT_EQ(form->Label7->text(), "(*)" + kp::LabelText(5));
    form->T4->setText("dan@example.org");
    QTest::mouseClick(form->Command7, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({kp::MsgText(24)}));
    EXPECT_EQ(field("N200", "Birthday"), "2024/01/05");
    EXPECT_FALSE(form->T1->isEnabled());
    EXPECT_EQ(form->T1->text(), "N200");
    ASSERT_GT(rowOf("N200"), 0);
    EXPECT_EQ(form->GridText(rowOf("N200"), 6), "2024/01/05");

    // A second press updates the person just added.
    messages.clear();
    form->T2->setText("Dan Doyle");
    form->Command7_Click();
    EXPECT_EQ(messages, QStringList({kp::MsgText(24)}));
    EXPECT_EQ(field("N200", "Name"), "Dan Doyle");

    // Delete is offered once the person's row is picked; it asks, removes and clears the fields.
    EXPECT_FALSE(form->Command8->isEnabled());
    form->MSFlexGrid1_DblClick(rowOf("N200"));
    messages.clear();
    answer = QMessageBox::Yes;
    QTest::mouseClick(form->Command8, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({kp::MsgText(13)}));
    EXPECT_EQ(field("N200", "ID"), "<none>");
    EXPECT_EQ(form->T2->text(), "");
    EXPECT_TRUE(form->Check1->isChecked());
    EXPECT_EQ(rowOf("N200"), -1);
}

// A clerk without a mouse: search, Tab to the grid, pick a row with Return, keypad Enter or
// Space (each opens the person with the ID box focused), then register a new person.
TEST_F(PersonalScreen, PickAndRegisterWithTheKeyboardAlone) {
    using kptest::Press;
    using kptest::Type;
    open();
    ASSERT_TRUE(kptest::ShowActive(form.get()));
    form->ID_Key->setFocus();
    Press(Qt::Key_Return);
    ASSERT_EQ(form->GridRows(), 4);  // header, marker, Alice Abe, Bob Brown (Carol Cho has no department)
    const auto rowIs = [&](const QString& id) { return [&, id](int row) { return form->GridText(row + 1, 0) == id; }; };
    struct Case {
        const char* id;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
    } cases[] = {
        {"B002", Qt::Key_Return, Qt::NoModifier, "Bob Brown"},
        {"A001", Qt::Key_Enter, Qt::KeypadModifier, "Alice Abe"},
        {"B002", Qt::Key_Space, Qt::NoModifier, "Bob Brown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(kptest::TabTo(form->MSFlexGrid1));
        ASSERT_TRUE(kptest::ArrowTo(form->MSFlexGrid1, rowIs(c.id)));
        Press(c.key, c.modifiers);
        EXPECT_FALSE(form->PersonalNewRecord());
        EXPECT_EQ(form->T2->text(), c.name);
        EXPECT_EQ(kptest::Focused(), form->T1);
        EXPECT_TRUE(form->Command8->isEnabled());
    }

    ASSERT_TRUE(kptest::TabTo(form->MSFlexGrid1));
    ASSERT_TRUE(kptest::ArrowTo(form->MSFlexGrid1, rowIs(kp::LabelText(38))));
    Press(Qt::Key_Return);
    EXPECT_TRUE(form->PersonalNewRecord());
    ASSERT_EQ(kptest::Focused(), form->T1);
    Type("K100");
    ASSERT_TRUE(kptest::TabTo(form->T2));
    Type("Kay Key");
    ASSERT_TRUE(kptest::TabTo(form->Combo1));
    Press(Qt::Key_Home);  // the first department, whatever the person picked last had
    EXPECT_EQ(form->Combo1->currentText(), "D01|Sales");
    ASSERT_TRUE(kptest::TabTo(form->Command7));
    Press(Qt::Key_Space);
    EXPECT_EQ(messages, QStringList{kp::MsgText(24)});
    EXPECT_EQ(field("K100", "Name"), "Kay Key");
    EXPECT_EQ(field("K100", "Dept"), "D01");
    EXPECT_GT(rowOf("K100"), 0);
}

// A person stored with their department code in another letter case (as the import stored it),
// or whose department row is gone: opened after someone else, then saved with a new telephone.
TEST_F(PersonalScreen, OpeningAndSavingAPersonNeverMovesThemToAnotherDepartment) {
    kp::RawSql(kp::Db()).execute("UPDATE personal SET Dept = 'd02' WHERE ID = 'B002'");
    person("G001", "Gina Gone", "D09");
    open();
    // Every department and the administrator's entry for people outside them (G001).
    for (int k = 0; k < form->List1->count(); ++k) form->List1->item(k)->setSelected(true);
    form->Command2_Click();
    struct Case {
        const char* id;
        const char* box;       // the department box once the person is open
        QStringList messages;  // of the register button
        const char* dept;      // stored afterwards
    };
    const Case cases[] = {
        {"B002", "D02|Lab", {"Lab " + kp::MsgText(33), kp::MsgText(24)}, "D02"},
        {"G001", "", {kp::MissingFieldText(kp::LabelText(2), true)}, "D09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        form->MSFlexGrid1_DblClick(rowOf("A001"));
        ASSERT_EQ(form->Combo1->currentText(), "D01|Sales");
        form->MSFlexGrid1_DblClick(rowOf(c.id));
        EXPECT_EQ(form->Combo1->currentText(), c.box);
        form->T8->setText("03-9999-0000");
        messages.clear();
        QTest::mouseClick(form->Command7, Qt::LeftButton);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(field(c.id, "Dept"), c.dept);
        EXPECT_EQ(form->T8->text(), "03-9999-0000");
    }
    // Once a department is chosen, the person is saved into it.
    form->Combo1->setCurrentIndex(2);
    messages.clear();
    form->Command7_Click();
    EXPECT_EQ(messages.last(), kp::MsgText(24));
    EXPECT_EQ(field("G001", "Dept"), "D03");
    EXPECT_EQ(field("G001", "Tel"), "03-9999-0000");
}

// A stored value longer than its box (from an older version or another program) is shown whole,
// never cut; the save refuses it by the field's name and leaves the stored value as it was.
TEST_F(PersonalScreen, AValueLongerThanItsBoxIsShownWholeAndRefused) {
    const QString title = kp::PeopleRegister::Titles()[kp::PeopleRegister::ColAddr];
    for (const int length : {300, 40000}) {
        SCOPED_TRACE(length);
        const QString stored(length, QChar(0x3042));
        kp::RawSql(kp::Db()).execute("UPDATE personal SET Addr = ? WHERE ID = 'A001'", {stored});
        open();
        form->Command2_Click();
        form->MSFlexGrid1_DblClick(rowOf("A001"));
        const QString shown = form->T7->text();
        EXPECT_EQ(shown, stored.left(32767));  // all a box can ever hold
        messages.clear();
        QTest::mouseClick(form->Command7, Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{kp::MsgText(31) + "\r\n" + kp::TooLongText(title, 255, shown.size())});
        EXPECT_EQ(field("A001", "Addr"), stored);
    }
    // Shortened to the field's worth it is saved.
    form->T7->setText(QString(255, QChar(0x3042)));
    messages.clear();
    QTest::mouseClick(form->Command7, Qt::LeftButton);
    EXPECT_EQ(messages.value(messages.size() - 1), kp::MsgText(24));
    EXPECT_EQ(field("A001", "Addr").size(), 255);
}

// What a clerk pastes is kept whole in the box: longer than its field, 更新 refuses it naming the
// field and its limit, and nothing is saved (a cut ID would be another person's). A limit counts
// characters, not UTF-16 units.
TEST_F(PersonalScreen, APastedValueLongerThanItsFieldIsRefusedNeverCut) {
    open();
    ASSERT_TRUE(kptest::ShowActive(form.get()));
    form->Command2_Click();
    const auto title = [](int column) { return kp::PeopleRegister::Titles()[column]; };
    const QString wide = QString::fromUtf8("𠮷");
    using R = kp::PeopleRegister;
    struct Case {
        const char* what;
        bool newPerson;
        QLineEdit* box;
        QString pasted;
        QString refusal;  // empty: saved
        const char* column;
    };
    const Case cases[] = {
        {"ID of 25", true, form->T1, "ABCDEFGHIJKLMNOPQRSTUVWXY", kp::MsgText(31) + "\r\n" + kp::TooLongText(title(R::ColID), 20, 25), "ID"},
        {"name of 55", false, form->T2, QString(55, QLatin1Char('n')), kp::MsgText(31) + "\r\n" + kp::TooLongText(title(R::ColName), 50, 55), "Name"},
        {"memo number of 19 digits", false, form->T14, "1234567890123456789",
         kp::LabelText(30) + QString::fromUtf8("には10文字までの数値を入力してください。"), "Memo4"},
        {"name of 51 beyond the basic plane", false, form->T2, wide.repeated(51),
         kp::MsgText(31) + "\r\n" + kp::TooLongText(title(R::ColName), 50, 51), "Name"},
        {"name of 50 beyond the basic plane", false, form->T2, wide.repeated(50), {}, "Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int people = this->people();
        const QString before = field("A001", c.column);
        answer = QMessageBox::Yes;  // the last case's refused value is dropped by this pick
        form->MSFlexGrid1_DblClick(c.newPerson ? 1 : rowOf("A001"));
        if (c.newPerson) {
            form->T2->setText("Pat Paste");
            form->Combo1->setCurrentIndex(0);
        }
        QApplication::clipboard()->setText(c.pasted);
        c.box->setFocus();
        kptest::Press(Qt::Key_A, Qt::ControlModifier);
        kptest::Press(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.box->text(), c.pasted);
        messages.clear();
        QTest::mouseClick(form->Command7, Qt::LeftButton);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(messages, QStringList{kp::MsgText(24)});
            EXPECT_EQ(field("A001", c.column), c.pasted);
            continue;
        }
        EXPECT_EQ(messages, QStringList{c.refusal});
        EXPECT_EQ(c.box->text(), c.pasted);
        EXPECT_EQ(this->people(), people);
        EXPECT_EQ(field("A001", c.column), before);
        EXPECT_EQ(field(QString(c.pasted).left(20), "ID"), "<none>");
    }
}

TEST_F(PersonalScreen, ANewIdLosesItsBlanksAndAnIdOfBlanksIsRequired) {
    open();
    form->Command2_Click();
    struct Case {
        QString typed;
        QStringList messages;
        const char* stored;  // nullptr: nothing stored
    };
    const Case cases[] = {
        {QString::fromUtf8(" n300\u3000"), {kp::MsgText(24)}, "N300"},
        {QString::fromUtf8("  \u3000"), {kp::MissingFieldText(kp::LabelText(0))}, nullptr},
        {" a001 ", {kp::MsgText(11)}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const int before = people();
        form->MSFlexGrid1_DblClick(1);
        form->T1->setText(c.typed);
        form->T2->setText("Nell");
        form->Combo1->setCurrentIndex(0);
        messages.clear();
        QTest::mouseClick(form->Command7, Qt::LeftButton);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(people(), before + (c.stored ? 1 : 0));
        if (c.stored) EXPECT_EQ(form->T1->text(), c.stored);
        else EXPECT_EQ(form->T1->text(), c.typed);  // a refused value keeps what was typed
    }
    EXPECT_EQ(field("N300", "Name"), "Nell");
}

// IDs written by another program that CODE39 cannot draw: every other person gets a card, and
// those left out are listed once the sheet is open.
TEST_F(PersonalScreen, TheCardButtonPrintsEveryCardItCanAndListsTheRest) {
    person("low1", "Lou", "D01");
    person("U_1", "Una", "D02");
    person(QString::fromUtf8("ＦＷ１"), "Fay", "D01");
    kptest::FakeBarcodes barcodes;
    kptest::FakeOpener opener;
    QTemporaryDir out;
    open();
    form->CardDeps.barcodes = &barcodes;
    form->CardDeps.opener = &opener;
    form->CardDeps.folder = out.path();
    form->CardDeps.progress = [](int, int) {};
    form->Command2_Click();
    QTest::mouseClick(form->Command10, Qt::LeftButton);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(barcodes.codes, (QStringList{"A001", "B002"}));  // C003 has no department: not listed
    QStringList drawn;
    for (const kptest::Anchor& a : kptest::ReadSheet(opener.opened[0]).pictures) drawn << a.description;
    EXPECT_EQ(drawn, (QStringList{"A001", "B002"}));
    ASSERT_EQ(messages.size(), 1);
    QStringList listed = messages[0].split("\r\n").mid(1);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"U_1 Una：「_」は CODE39 で表せない文字です",
                                   "low1 Lou：小文字「l」は CODE39 で表せません",
                                   QString::fromUtf8("ＦＷ１ Fay：「Ｆ」は CODE39 で表せない文字です")}));

    // A folder the workbook cannot be written into: told in Japanese, the cause logged.
    messages.clear();
    form->CardDeps.folder = "/proc/self";
    QTest::mouseClick(form->Command10, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], kp::MsgText(30) + "\r\n" +
                               QString::fromUtf8("カードのファイルを書き込めません。フォルダ /proc/self に書き込めるか確かめてください。"));
    EXPECT_TRUE(log().contains("/proc/self/cards-20260401-090000.xlsx: cannot make a file in its folder")) << log().toStdString();
}

TEST_F(PersonalScreen, EmptyPlaceAndHeaderDoubleClicks) {
    open();
    form->Command2_Click();
    form->MSFlexGrid1_DblClick(form->GridRows());  // below the last row
    EXPECT_TRUE(form->PersonalNewRecord());
    form->MSFlexGrid1_DblClick(0);  // the header: nobody has the ID "ID"
    EXPECT_FALSE(form->PersonalNewRecord());
    EXPECT_EQ(form->T2->text(), "");
    EXPECT_EQ(form->Text3->text(), kp::LabelText(0));
}

TEST_F(PersonalScreen, FileBoxesEnableTheirButtonsAndLoadingAPersonDisablesExport) {
    open();
    form->Command2_Click();
    QTest::keyClicks(form->Text1, "in.csv");
    QTest::keyClicks(form->Text2, "out.csv");
    EXPECT_TRUE(form->Command3->isEnabled());
    EXPECT_TRUE(form->Command5->isEnabled());
    form->Text1->clear();  // clearing never disables
    EXPECT_TRUE(form->Command3->isEnabled());
    form->MSFlexGrid1_DblClick(rowOf("B002"));
    EXPECT_FALSE(form->Command5->isEnabled());
    EXPECT_EQ(form->Text2->text(), "out.csv");
    QTest::keyClicks(form->Text2, "x");
    EXPECT_TRUE(form->Command5->isEnabled());
    // The marker row leaves the export alone.
    form->MSFlexGrid1_DblClick(1);
    EXPECT_TRUE(form->Command5->isEnabled());
}

TEST_F(PersonalScreen, TheCardLayoutWindowShowsItsTextsAndCloses) {
    open();
    QTest::mouseClick(form->Command11, Qt::LeftButton);
    kp::FormBarCodeInfo* info = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if ((info = qobject_cast<kp::FormBarCodeInfo*>(top))) break;
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->Command1->text(), kp::ButtonText(15));
    EXPECT_EQ(info->Text1->text(), kp::LabelText(2));
    EXPECT_EQ(info->Text2->text(), kp::LabelText(14));
    EXPECT_EQ(info->Text3->text(), kp::LabelText(226));
    EXPECT_EQ(info->Text4->text(), kp::LabelText(227));
    const QString expl = kp::LabelText(225);
    ASSERT_TRUE(expl.contains('|'));
    // Each "|" of the explanation starts a new line.
    EXPECT_EQ(info->Text5->document()->blockCount(), expl.count('|') + 1);
    EXPECT_EQ(info->Text5->document()->lastBlock().text(), expl.section('|', -1));
    QTest::mouseClick(info->Command1, Qt::LeftButton);
    EXPECT_FALSE(info->isVisible());
    // A second press shows the one window again.
    QTest::mouseClick(form->Command11, Qt::LeftButton);
    EXPECT_TRUE(info->isVisible());
}

TEST_F(PersonalScreen, AFailedSearchIsShownAndTheGridDrawsAgain) {
    open();
    kp::RawSql(kp::Db()).execute("ALTER TABLE personal RENAME TO gone");
    form->Command2_Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30) + "\r\n"));
    EXPECT_TRUE(form->MSFlexGrid1->updatesEnabled());
    EXPECT_EQ(form->GridRows(), 2);
}

TEST(PeopleGrid, TheCurrentCellDrawsNoFocusRectangle) {
    kp::PeopleGridModel model;
    model.Reset({"a", "b", "c", "d"}, {{"1", "2", "3", "4"}, {"5", "6", "7", "8"}});
    kp::FrozenGrid grid(2);
    grid.setModel(&model);
    grid.resize(600, 200);
    grid.show();
    QApplication::setActiveWindow(&grid);
    grid.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    const QImage before = grid.grab().toImage();
    for (int column : {0, 2}) {
        grid.selectionModel()->setCurrentIndex(model.index(1, column), QItemSelectionModel::NoUpdate);
        EXPECT_EQ(grid.grab().toImage(), before) << column;
    }
}

class DeptScreen : public regtest::RegisterFixture {};

TEST_F(DeptScreen, ACodeWithABarIsRefusedAndKeptInItsBox) {
    kp::FormDept form;
    form.MSFlexGrid1_DblClick(1);
    form.Text1->clear();
    QTest::keyClicks(form.Text1, "X|Y");
    QTest::keyClicks(form.Text2, "Mixed");
    QTest::mouseClick(form.Command2, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{kp::MsgText(31) + "\r\n" + kp::LabelText(1) + "（「|」は使えません）"});
    EXPECT_EQ(form.GridRows(), 5);
    EXPECT_EQ(form.Text1->text(), "X|Y");
    EXPECT_EQ(form.Text2->text(), "Mixed");
    EXPECT_TRUE(kp::RawSql(kp::Db()).query("SELECT 1 FROM Ini WHERE KEY2 = 'DEPT' AND value1 LIKE 'X%'").empty());

    // A code or name longer than its field is kept whole in its box and refused, naming it.
    const struct {
        QString code, name, refusal;
    } cases[] = {
        {"ABCDEFGHIJK", "Long", kp::TooLongText(kp::LabelText(1), 10, 11)},
        {"X1", QString(101, QLatin1Char('n')), kp::TooLongText(kp::LabelText(2), 100, 101)},
    };
    for (const auto& c : cases) {
        messages.clear();
        form.Text1->setText(c.code);
        form.Text2->setText(c.name);
        QTest::mouseClick(form.Command2, Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{kp::MsgText(31) + "\r\n" + c.refusal});
        EXPECT_EQ(form.Text1->text(), c.code);
        EXPECT_EQ(form.Text2->text(), c.name);
        EXPECT_EQ(form.GridRows(), 5);
    }
}

TEST_F(DeptScreen, ARowPickedByKeyIsRenamedWithoutTheMouse) {
    using kptest::Press;
    kp::FormDept form;
    ASSERT_TRUE(kptest::ShowActive(&form));
    form.Text1->setFocus();
    ASSERT_TRUE(kptest::TabTo(form.MSFlexGrid1));
    ASSERT_TRUE(kptest::ArrowTo(form.MSFlexGrid1, [&](int row) { return form.GridText(row + 1, 0) == "D02"; }));
    Press(Qt::Key_Return);
    EXPECT_EQ(form.Text2->text(), "Lab");
    ASSERT_EQ(kptest::Focused(), form.Text1);
    ASSERT_TRUE(kptest::TabTo(form.Text2));
    Press(Qt::Key_A, Qt::ControlModifier);
    kptest::Type("Lab 2");
    ASSERT_TRUE(kptest::TabTo(form.Command2));
    Press(Qt::Key_Space);
    EXPECT_EQ(messages, QStringList({kp::MsgText(12)}));
    EXPECT_FALSE(kp::RawSql(kp::Db()).query("SELECT 1 FROM Ini WHERE KEY2 = 'DEPT' AND value1 = 'D02' AND value2 = 'Lab 2'").empty());
}

TEST_F(DeptScreen, AddRenameAndRefuseDeletingADepartmentWithPeople) {
    kp::FormDept form;
    ASSERT_EQ(form.GridRows(), 5);
    EXPECT_EQ(form.GridText(0, 0), kp::LabelText(1));
    EXPECT_EQ(form.GridText(1, 0), kp::LabelText(38));
    form.MSFlexGrid1_DblClick(1);
    EXPECT_EQ(form.Text1->text(), kp::LabelText(38));
    form.Text1->setText("D04");
    form.Text2->setText("Gym");
    QTest::mouseClick(form.Command2, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList({kp::MsgText(24)}));
    EXPECT_EQ(form.GridRows(), 6);
    EXPECT_EQ(form.GridText(5, 1), "Gym");
    EXPECT_EQ(form.Text1->text(), "");

    messages.clear();
    form.MSFlexGrid1_DblClick(2);  // D01, one person
    form.Text2->clear();
    answer = QMessageBox::Yes;
    form.Command2_Click();
    EXPECT_EQ(messages, QStringList({"1 " + kp::MsgText(49)}));
    EXPECT_EQ(form.GridRows(), 6);
    EXPECT_EQ(form.Text1->text(), "D01");  // nothing lost
}

}  // namespace
