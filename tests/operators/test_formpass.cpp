// The operators and rights screen, offscreen.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "main/operators/FormPass.h"
#include "tests/support/QtPrint.h"
#include "tests/support/Fixture.h"
#include "tests/support/KeyDrive.h"
#include "main/data/RawSql.h"

namespace {

// Each test starts with three departments stored as Ini rows SYSTEM/DEPT (value1 code, value2
// name); the list shows them as "code|name".
class FormPassTest : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        for (auto [code, name] : {std::pair{"D01", "Sales"}, {"D02", "Lab"}, {"D03", "Office"}})
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', ?, ?)",
                             {QString(code), QString(name)});
    }
    void TearDown() override {
        // The form is destroyed before the base fixture's teardown runs.
        form.reset();
        ProgramFixture::TearDown();
    }
    // A null QVariant stores a NULL rights value. Each department becomes a DEPT row keyed by the
    // operator code, with the department code in value1.
    void addOperator(const QString& code, const QVariant& rights, const QStringList& depts = {}) {
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', ?, ?)",
                         {code, rights});
        for (const QString& d : depts)
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('DEPT', ?, ?, '')", {code, d});
    }
    void open() { form = std::make_unique<kp::FormPass>(); }
    int rowOf(const QString& code) const {
        // Rows 0 and 1 are the header and the new-operator row, so the search starts at row 2; -1
        // means the code is not shown.
        for (int r = 2; r < form->GridRows(); ++r)
            if (form->GridText(r, 0) == code) return r;
        return -1;
    }
    // Rights positions are counted from 1, while Check1 is indexed from 0.
    QCheckBox* check(int position) const { return form->Check1[static_cast<size_t>(position - 1)]; }
    QVariant rightsOf(const QString& code) const {
        const kp::Rows r = kp::RawSql(kp::Db()).query("SELECT value2 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'USER' AND value1 = ?",
                                          {code});
        return r.empty() ? QVariant(QStringLiteral("<none>")) : r[0][0].toVariant();
    }
    QStringList deptsOf(const QString& code) const {
        // Sorted by code, so comparisons do not depend on the order of insertion.
        const kp::Rows r = kp::RawSql(kp::Db()).query("SELECT value1 FROM Ini WHERE KEY1 = 'DEPT' AND KEY2 = ? ORDER BY value1", {code});
        QStringList out;
        for (size_t i = 0; i < r.size(); ++i) out << r.text(i, 0);
        return out;
    }
    QStringList selectedDepts() const {
        QStringList out;
        for (int k = 0; k < form->List1->count(); ++k)
            if (form->List1->item(k)->isSelected()) out << form->List1->item(k)->text();
        return out;
    }
    int operatorRows() const {
        // Counts every operator row, ADMIN included: with nothing added the count is 1.
        return static_cast<int>(kp::RawSql(kp::Db()).query("SELECT 1 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'USER'").size());
    }

    std::unique_ptr<kp::FormPass> form;
};

TEST_F(FormPassTest, LoadShowsOperatorsRightsAndDepartments) {
    addOperator("NULLOP", QVariant());
    addOperator("SHORT", "111");
    addOperator("CLERK", "11111111111111111111111");  // beyond 20: not shown
    open();
    // Column 0 holds the code; the other 14 columns each show one right.
    EXPECT_EQ(form->MSFlexGrid1->columnCount(), 15);
    EXPECT_EQ(form->GridText(0, 0), kp::LabelText(3));
    EXPECT_EQ(form->GridText(0, 4), kp::MenuText(4) + " " + kp::LabelText(197));
    EXPECT_EQ(form->GridText(0, 14), kp::MenuText(15));
    EXPECT_EQ(form->GridText(1, 0), kp::LabelText(38));
    EXPECT_EQ(check(17)->text(), form->GridText(0, 4));
    EXPECT_EQ(check(3)->text(), kp::MenuText(1));

    const QString yes = kp::LabelText(198);
    for (int c = 1; c < 15; ++c) {
        EXPECT_EQ(form->GridText(rowOf("NULLOP"), c), "") << c;
        // With rights "111" only column 1 shows the yes label, so none of the other 13 columns
        // reads positions 1 to 3.
        EXPECT_EQ(form->GridText(rowOf("SHORT"), c), c == 1 ? yes : "") << c;
        EXPECT_EQ(form->GridText(rowOf("CLERK"), c), yes) << c;
        EXPECT_EQ(form->GridText(rowOf("ADMIN"), c), yes) << c;
    }
    // Hidden positions ticked and not shown; position 15 shown but fixed; the rest unticked.
    for (int p = 1; p <= 20; ++p) {
        const bool hidden = p == 1 || p == 2 || p == 4 || p == 5 || p == 10 || p == 16;
        EXPECT_EQ(check(p)->isHidden(), hidden) << p;
        EXPECT_EQ(check(p)->isChecked(), hidden) << p;
        EXPECT_EQ(check(p)->isEnabled(), p != 15) << p;
    }
    EXPECT_EQ(form->List1->count(), 3);
    EXPECT_EQ(form->List1->item(0)->text(), "D01|Sales");
    EXPECT_FALSE(form->List1->isEnabled());
    // No code is chosen until a row is double-clicked, and the department list stays disabled
    // until then.
    EXPECT_FALSE(form->ChosenCode().has_value());
}

TEST_F(FormPassTest, ChoosingRowsTicksTheirRightsAndSelectsTheirDepartments) {
    addOperator("NULLOP", QVariant());
    addOperator("CLERK", "11111101000000000000", {"D02", "D03"});
    open();
    form->MSFlexGrid1_DblClick(rowOf("CLERK"));
    EXPECT_EQ(form->Text1->text(), "CLERK");
    EXPECT_EQ(*form->ChosenCode(), "CLERK");
    // Rights "11111101..." have position 6 at '1', 7 at '0' and 8 at '1'.
    EXPECT_TRUE(check(6)->isChecked());
    EXPECT_FALSE(check(7)->isChecked());
    EXPECT_TRUE(check(8)->isChecked());
    // Enabled here with position 8 ticked; the list follows the department rights ticks, as other
    // tests show when they tick 7 or 8, or untick 7, 8, 9 and 11.
    EXPECT_TRUE(form->List1->isEnabled());
    EXPECT_EQ(selectedDepts(), (QStringList{"D02|Lab", "D03|Office"}));

    form->MSFlexGrid1_DblClick(rowOf("NULLOP"));
    // NULL rights clear every shown tick as well as the department selection.
    for (int p : {3, 6, 7, 8, 9, 11, 12, 13, 14, 15, 17, 18, 19, 20}) EXPECT_FALSE(check(p)->isChecked()) << p;
    EXPECT_FALSE(form->List1->isEnabled());
    EXPECT_TRUE(selectedDepts().isEmpty());

    // The administrator's row cannot be chosen.
    form->MSFlexGrid1_DblClick(rowOf("ADMIN"));
    // Choosing ADMIN is refused with MsgText(29); the field is emptied but the chosen code stays
    // at the earlier NULLOP.
    EXPECT_EQ(messages, QStringList{kp::MsgText(29)});
    EXPECT_TRUE(form->Text1->text().isEmpty());
    EXPECT_EQ(*form->ChosenCode(), "NULLOP");

    // The header row leaves the chosen code empty.
    form->MSFlexGrid1_DblClick(0);
    // The header row yields an empty chosen code, not an absent one.
    EXPECT_EQ(*form->ChosenCode(), "");
}

TEST_F(FormPassTest, ShortRightsStringIsSavedAsTwentyCharacters) {
    addOperator("SHORT", "111");
    open();
    form->MSFlexGrid1_DblClick(rowOf("SHORT"));
    form->Command5_Click(0);
    EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
    // Positions 1 to 3 come from the stored "111", and the hidden positions 4, 5, 10 and 16 are
    // saved as ticked; every other position is "0", giving "11111000010000010000".
    EXPECT_EQ(rightsOf("SHORT").toString(), "11111000010000010000");
}

TEST_F(FormPassTest, NewOperatorIsAddedWithItsDepartments) {
    open();
    // Row 1 is the new-operator row; choosing it puts its marker text into the code field.
    form->MSFlexGrid1_DblClick(1);
    EXPECT_EQ(form->Text1->text(), kp::LabelText(38));
    // Saving with the marker still in the field does nothing.
    form->Command5_Click(0);
    EXPECT_TRUE(messages.isEmpty());
    // Only the ADMIN row exists.
    EXPECT_EQ(operatorRows(), 1);

    form->Text1->setText("clerk");
    check(7)->setChecked(true);
    check(13)->setChecked(true);
    ASSERT_TRUE(form->List1->isEnabled());
    form->List1->item(2)->setSelected(true);
    form->List1->item(0)->setSelected(true);
    form->Command5_Click(0);
    EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
    // Hidden 1, 2, 4, 5, 10 and 16 plus the ticked 7 and 13 give "11011010010010010000"; the typed
    // "clerk" is stored as "CLERK".
    EXPECT_EQ(rightsOf("CLERK").toString(), "11011010010010010000");  // position 15 stays "0"
    // Selecting items 2 and 0 stores D03 and D01, read back in sorted order.
    EXPECT_EQ(deptsOf("CLERK"), (QStringList{"D01", "D03"}));
    EXPECT_GT(rowOf("CLERK"), 1);
    EXPECT_TRUE(selectedDepts().isEmpty());  // the reload leaves no selection
    // The field, the chosen code and the ticks stay for a further save.
    EXPECT_EQ(form->Text1->text(), "clerk");
    EXPECT_TRUE(check(7)->isChecked());
}

TEST_F(FormPassTest, NewOperatorRefusals) {
    addOperator("CLERK", "11111111111111111111");
    open();
    struct Case { const char* code; QString message; } cases[] = {
        {"clerk", kp::MsgText(11)},  // taken, whatever the letter case
        {"admin", kp::MsgText(11)},
        {"", kp::MsgText(0) + "\r\n「パスワード」を入力してください。"},
        // A character no field takes is told, not refused without a word.
        {"NEW\u200BONE", kp::MsgText(31) + "\r\n「パスワード」に使えない文字（U+200B）が含まれています。"},
    };
    // The refused code is still typed: picking the new row again replaces it at the user's word.
    answer = QMessageBox::Yes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        form->MSFlexGrid1_DblClick(1);
        messages.clear();
        form->Text1->setText(c.code);
        form->Command5_Click(0);
        EXPECT_EQ(messages, QStringList{c.message});
        // Two rows throughout: ADMIN and CLERK.
        EXPECT_EQ(operatorRows(), 2);
    }
    // Delete while the new-operator row is chosen stores nothing.
    form->MSFlexGrid1_DblClick(1);
    messages.clear();
    form->Text1->setText("NEWBIE");
    // Button 1 deletes; with the new-operator row chosen it shows one message.
    form->Command5_Click(1);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(operatorRows(), 2);
}

TEST_F(FormPassTest, NothingChosenOrChangedCodeIsRefused) {
    addOperator("CLERK", "11111111111111111111");
    open();
    form->Text1->setText("CLERK");
    // With no row chosen, both save and delete are refused with the same prompt.
    for (int button : {0, 1}) form->Command5_Click(button);
    const QString pickARow = kp::MsgText(0) + "\r\n表で担当者の行（新しく登録するときは「新規」の行）を選んでください。";
    EXPECT_EQ(messages, (QStringList{pickARow, pickARow}));
    answer = QMessageBox::Yes;  // the typed code may go
    form->MSFlexGrid1_DblClick(0);
    messages.clear();
    // The header row gives an empty chosen code, which is still refused.
    form->Command5_Click(0);
    EXPECT_EQ(messages, QStringList{pickARow});

    form->MSFlexGrid1_DblClick(rowOf("CLERK"));
    messages.clear();
    form->Text1->setText("OTHER");
    form->Command5_Click(0);
    // A code changed after choosing CLERK is refused: OTHER is not created and CLERK's rights are
    // not altered.
    EXPECT_EQ(messages, QStringList{kp::MsgText(29)});
    EXPECT_EQ(rightsOf("OTHER").toString(), "<none>");
    EXPECT_EQ(rightsOf("CLERK").toString(), "11111111111111111111");
}

// Without a mouse: Space on an operator's row opens it with the code box focused; a tick and
// registering follow by keyboard.
TEST_F(FormPassTest, AnOperatorIsPickedAndSavedByKeyboard) {
    using kptest::Press;
    addOperator("CLERK", "11111111111111111111");
    open();
    ASSERT_TRUE(kptest::ShowActive(form.get()));
    form->Text1->setFocus();
    ASSERT_TRUE(kptest::TabTo(form->MSFlexGrid1));
    ASSERT_TRUE(kptest::ArrowTo(form->MSFlexGrid1, [&](int row) { return form->GridText(row + 1, 0) == "CLERK"; }));
    Press(Qt::Key_Space);
    EXPECT_EQ(form->Text1->text(), "CLERK");
    ASSERT_EQ(kptest::Focused(), form->Text1);
    ASSERT_TRUE(kptest::TabTo(check(9)));
    // Position 9 was ticked from the all-'1' rights, so Space clears it and the save gives
    // "11111111011111111111".
    Press(Qt::Key_Space);
    ASSERT_TRUE(kptest::TabTo(form->Command5[0]));
    Press(Qt::Key_Space);
    EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
    EXPECT_EQ(rightsOf("CLERK").toString(), "11111111011111111111");
}

TEST_F(FormPassTest, SavingWithoutDepartmentRightsRemovesTheDepartments) {
    addOperator("CLERK", "11111111111111111111", {"D01", "D02"});
    open();
    form->MSFlexGrid1_DblClick(rowOf("CLERK"));
    EXPECT_EQ(selectedDepts().size(), 2);
    for (int p : {7, 8, 9, 11}) check(p)->setChecked(false);
    EXPECT_FALSE(form->List1->isEnabled());
    form->Command5_Click(0);
    EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
    EXPECT_TRUE(deptsOf("CLERK").isEmpty());
    // Unticking 7, 8, 9 and 11 leaves '0' at exactly those positions, and the department rows are
    // removed with them.
    EXPECT_EQ(rightsOf("CLERK").toString(), "11111100010111111111");
}

TEST_F(FormPassTest, AdministratorRowHoldsEveryRightAfterEachLoad) {
    kp::RawSql(kp::Db()).execute("UPDATE Ini SET value2 = '00000000000000000000' WHERE KEY2 = 'USER' AND value1 = 'ADMIN'");
    open();
    // Loading rewrites the ADMIN rights as twenty '1' characters.
    EXPECT_EQ(rightsOf("ADMIN").toString(), QString(20, '1'));
    kp::RawSql(kp::Db()).execute("UPDATE Ini SET value2 = '0' WHERE KEY2 = 'USER' AND value1 = 'ADMIN'");
    // A reload repairs the ADMIN rights again, even from a one-character value.
    form->Form_Load();
    EXPECT_EQ(rightsOf("ADMIN").toString(), QString(20, '1'));
}

TEST_F(FormPassTest, DeleteAsksAndKeepsTheDepartmentRows) {
    addOperator("CLERK", "11111111111111111111", {"D01"});
    open();
    form->MSFlexGrid1_DblClick(rowOf("CLERK"));
    answer = QMessageBox::No;
    // Answering No keeps the row; only the confirmation is shown.
    form->Command5_Click(1);
    EXPECT_EQ(messages, QStringList{"CLERK " + kp::MsgText(13)});
    EXPECT_EQ(operatorRows(), 2);

    messages.clear();
    answer = QMessageBox::Yes;
    form->Command5_Click(1);
    EXPECT_EQ(messages, (QStringList{"CLERK " + kp::MsgText(13), kp::MsgText(14)}));
    EXPECT_EQ(operatorRows(), 1);
    EXPECT_EQ(rowOf("CLERK"), -1);
    // The operator's department rows outlive the deletion.
    EXPECT_EQ(deptsOf("CLERK"), QStringList{"D01"});

    // The code is still shown: both buttons say the operator was deleted and store nothing.
    for (int button : {0, 1}) {
        messages.clear();
        form->Command5_Click(button);
        ASSERT_FALSE(messages.isEmpty()) << button;
        EXPECT_EQ(messages.last(), QString::fromUtf8("担当者 CLERK は削除されています。")) << button;
        EXPECT_EQ(operatorRows(), 1);
    }

    // A new operator with the same code replaces them at its first save.
    answer = QMessageBox::Ok;
    messages.clear();
    form->MSFlexGrid1_DblClick(1);
    form->Text1->setText("CLERK");
    check(8)->setChecked(true);
    // D01 comes preselected because its department row was kept under the same code.
    EXPECT_EQ(selectedDepts(), QStringList{"D01|Sales"});  // still registered for the code
    form->List1->item(0)->setSelected(false);
    form->List1->item(1)->setSelected(true);
    form->Command5_Click(0);
    EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
    // The save replaces the kept department rows with only the new selection.
    EXPECT_EQ(deptsOf("CLERK"), QStringList{"D02"});
}

TEST_F(FormPassTest, StoreFailureIsReportedAndTheScreenStays) {
    addOperator("CLERK", "11111111111111111111");
    open();
    form->MSFlexGrid1_DblClick(rowOf("CLERK"));
    // The trigger makes every update on Ini abort with "locked", so the save has to fail.
    kp::RawSql(kp::Db()).execute("CREATE TRIGGER noupd BEFORE UPDATE ON Ini BEGIN SELECT RAISE(ABORT, 'locked'); END");
    form->Command5_Click(0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30) + "\r\n")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("データベース"))) << messages[0].toStdString();
    // The log file lies in the fixture's folder and its name carries today's date in yyyyMMdd
    // form.
    QFile log(dir.filePath("kelvara" + now.toString("yyyyMMdd") + ".log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("locked"));
    // After the failure the code stays in the field, ready for another attempt.
    EXPECT_EQ(form->Text1->text(), "CLERK");
}

}  // namespace
