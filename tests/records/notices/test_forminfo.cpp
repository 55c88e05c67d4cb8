// The notice screen offscreen: templates, notice text, lists and the send button's rules.
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "tests/support/SpokenNames.h"
#include "main/data/Settings.h"
#include "main/records/notices/NoticeTemplates.h"
#include "main/shell/Style.h"
#include "main/shell/UnsavedChanges.h"
#include "tests/records/notices/NoticesFixture.h"
#include "tests/support/UnusableCharacters.h"
#include "main/data/RawSql.h"

using namespace kp;

namespace {

class FormInfoScreen : public kptest::NoticesFixture {};

// Opening shows the first department's template with every button off; choosing a department
// without rows empties the editor and enables the save, which stores both rows.
TEST_F(FormInfoScreen, TemplateOfADepartmentWithoutRows) {
    open();
    EXPECT_EQ(form->Frame2->title(), LabelText(157));
    EXPECT_EQ(form->Label16->text(), LabelText(161));
    ASSERT_EQ(form->Combo1->count(), 2);
    EXPECT_EQ(form->Combo1->currentText(), QStringLiteral("D1|一組"));
    EXPECT_EQ(form->Text1->text(), QStringLiteral("【{IO}】{NAME} {DATE} {TIME}"));
    EXPECT_FALSE(form->Command1->isEnabled());
    EXPECT_FALSE(form->Command2->isEnabled());
    EXPECT_FALSE(form->Command3->isEnabled());

    form->Combo1->setCurrentIndex(1);
    form->Combo1_Click();
    EXPECT_EQ(form->Text1->text(), QString());
    EXPECT_EQ(form->Text2->toPlainText(), QString());
    EXPECT_TRUE(form->Command1->isEnabled());
    form->Text1->setText(QStringLiteral("{NAME}の{IO}"));
    form->Text2->setPlainText(QStringLiteral("一行目\n二行目"));
    form->Command1->click();
    EXPECT_EQ(messages.value(0), MsgText(12));
    EXPECT_FALSE(form->Command1->isEnabled());
    const Rows r = kp::RawSql(Db()).query("SELECT KEY2, value1 FROM Ini WHERE KEY1 = 'INFORMATION' AND value2 = 'D2' ORDER BY KEY2");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r.text(0, 1), QStringLiteral("一行目\r\n二行目"));
    EXPECT_EQ(r.text(1, 1), QStringLiteral("{NAME}の{IO}"));

    // The editor shows the stored text again with the editor's own line breaks.
    form->Combo1->setCurrentIndex(1);
    form->Combo1_Click();
    EXPECT_EQ(form->Text2->toPlainText(), QStringLiteral("一行目\n二行目"));
}

// Moving through the departments by keyboard, in the template's list (which enables its 更新
// at once) and in the list of the bulk notice, types nothing: the screen holds nothing unsaved
// and closes without asking.
TEST_F(FormInfoScreen, MovingThroughTheDepartmentsIsNoChange) {
    open();
    form->show();
    ASSERT_EQ(form->Combo1->count(), 2);
    form->Combo1->setFocus();
    QTest::keyClick(form->Combo1, Qt::Key_Down);
    EXPECT_EQ(form->Combo1->currentIndex(), 1);
    EXPECT_TRUE(form->Command1->isEnabled());
    QTest::keyClick(form->Combo1, Qt::Key_Up);
    EXPECT_EQ(form->Combo1->currentIndex(), 0);
    form->List2->setFocus();
    QTest::keyClick(form->List2, Qt::Key_Down);
    QTest::keyClick(form->List2, Qt::Key_Space);
    EXPECT_FALSE(form->hasUnsavedChanges());
    messages.clear();
    EXPECT_TRUE(kp::MayClose(form.get()));
    EXPECT_EQ(messages, QStringList{});
    // A letter typed and taken back is no change either; one left is.
    QTest::keyClicks(form->Text1, "x");
    QTest::keyClick(form->Text1, Qt::Key_Backspace);
    EXPECT_FALSE(form->hasUnsavedChanges());
    QTest::keyClicks(form->Text1, "x");
    EXPECT_TRUE(form->hasUnsavedChanges());
}

// Without departments the editor shows the rows for people without one and refuses to save.
TEST_F(FormInfoScreen, OperatorWithoutDepartments) {
    addPeople(3);
    addOperator("OP2", {});
    login("OP2");
    open();
    EXPECT_EQ(form->Combo1->count(), 0);
    EXPECT_EQ(form->List2->count(), 0);
    EXPECT_EQ(form->List1->count(), 0);
    EXPECT_EQ(form->Text1->text(), QStringLiteral("{IO}: {NAME}"));
    form->Text1->setText(QStringLiteral("changed"));
    form->Command1->click();
    EXPECT_EQ(messages.value(0), MsgText(0) + "\r\n" + QString::fromUtf8("保存先のグループがありません。"));
    EXPECT_EQ(NoticeTemplates(Db()).Load(QString()).title, QStringLiteral("{IO}: {NAME}"));
}

TEST_F(FormInfoScreen, NoticeText) {
    setSetting("INFORMATION", "MESSAGE", "本日は\r\n休館");
    open();
    EXPECT_EQ(form->Frame3->title(), LabelText(146));
    EXPECT_EQ(form->Text5->toPlainText(), QStringLiteral("本日は\n休館"));
    form->Text5->setPlainText(QStringLiteral("明日は\n開館"));
    EXPECT_TRUE(form->Command3->isEnabled());
    form->Command3->click();
    EXPECT_EQ(messages.value(0), MsgText(12));
    EXPECT_TRUE(form->Command3->isEnabled());
    EXPECT_EQ(Settings::Load().text(setting::NoticeText), QStringLiteral("明日は\r\n開館"));
}

// The template and the station's notice refuse control, zero-width and bidirectional characters,
// naming the box; its save button stays on and nothing is stored. The body and the notice keep
// line breaks and tabs (their Tab key types one); the subject is one line.
TEST_F(FormInfoScreen, TextsWithCharactersNoTextTakesAreRefusedNamingTheBox) {
    open();
    const auto stored = [] {
        return kp::RawSql(Db()).query("SELECT KEY2, value1, value2 FROM Ini WHERE KEY1 = 'INFORMATION' ORDER BY rowid");
    };
    const auto dump = [&] {
        QStringList out;
        const Rows r = stored();
        for (size_t i = 0; i < r.size(); ++i) out << r.text(i, 0) + "=" + r.text(i, 1) + "@" + r.text(i, 2);
        return out;
    };
    struct Box {
        const char* caption;
        std::function<void(const QString&)> type;
        QPushButton* save;
        bool lines;  // takes line breaks and tabs
    };
    const std::vector<Box> boxes = {
        {"タイトル", [&](const QString& t) { form->Text2->setPlainText("body"); form->Text1->setText(t); }, form->Command1, false},
        {"本文", [&](const QString& t) { form->Text1->setText("title"); form->Text2->setPlainText(t); }, form->Command1, true},
        {"入退室登録画面お知らせメッセージ", [&](const QString& t) { form->Text5->setPlainText(t); }, form->Command3, true},
    };
    std::vector<std::pair<QString, char16_t>> refused;  // text, the code point named
    for (const auto& u : kptest::kUnusableCharacters) refused.emplace_back(u.in(), u.c);
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.caption);
        auto cases = refused;
        if (!box.lines) cases.insert(cases.end(), {{"a\nb", u'\n'}, {"a\tb", u'\t'}});
        for (const auto& [text, c] : cases) {
            SCOPED_TRACE(uint(c));
            const QStringList before = dump();
            messages.clear();
            box.type(text);
            box.save->click();
            EXPECT_EQ(messages, QStringList{MsgText(31) + "\r\n" +
                                             QString::fromUtf8("「%1」に使えない文字（U+%2）が含まれています。")
                                                 .arg(QString::fromUtf8(box.caption))
                                                 .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, '0'))});
            EXPECT_TRUE(box.save->isEnabled());
            EXPECT_EQ(dump(), before);
        }
        if (!box.lines) continue;
        messages.clear();
        box.type("one\ttab\nnext line");
        box.save->click();
        EXPECT_EQ(messages, QStringList{MsgText(12)});
        EXPECT_TRUE(dump().join('|').contains("one\ttab\r\nnext line")) << dump().join('|').toStdString();
    }
}

// The people list follows the chosen departments only when the list button is pressed.
TEST_F(FormInfoScreen, PeopleOfChosenDepartments) {
    addPeople(2, "D1", "a");
    addPeople(1, "D2", "b");
    addPerson("X1", "山田(太郎)[組]", "yamada@example.test", true, "D2", "様", QString(), "や)ま[だ");
    open();
    EXPECT_EQ(form->List1->count(), 4);
    EXPECT_EQ(form->Label10->text(), LabelText(13));
    EXPECT_EQ(form->Command6->text(), QStringLiteral("↓"));
    form->List2->item(1)->setSelected(true);
    EXPECT_EQ(form->List1->count(), 4);
    form->Command6->click();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("生徒1様()[b1@example.test]"),
                                      QStringLiteral("山田(太郎)[組]様(や)ま[だ)[yamada@example.test]")}));
    // The row keeps its person whatever the shown text holds.
    EXPECT_EQ(form->PersonOfRow(1).mail, QStringLiteral("yamada@example.test"));
    EXPECT_EQ(form->PersonOfRow(1).displayName, QStringLiteral("山田(太郎)[組]様"));

    form->Command4->click();
    EXPECT_EQ(form->List1->selectedItems().size(), 2);
    form->Command5->click();
    EXPECT_EQ(form->List1->selectedItems().size(), 0);
}

// People whose department is empty or unregistered get no notice, even from the administrator.
TEST_F(FormInfoScreen, PeopleOfNoRegisteredDepartmentAreNotListed) {
    addPeople(2, "D1", "a");
    addPeople(1, "", "e");
    addPeople(1, "D9", "u");
    open();
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("生徒1様()[a1@example.test]"), QStringLiteral("生徒2様()[a2@example.test]")}));
}

// An empty subject or body is refused before any window opens; the button works again.
TEST_F(FormInfoScreen, EmptyNoticeIsRefused) {
    addPeople(1);
    open();
    form->Text3->setText(QStringLiteral("件名"));
    EXPECT_TRUE(form->Command2->isEnabled());
    form->Command2->click();
    EXPECT_EQ(messages, QStringList{MsgText(31)});
    EXPECT_EQ(form->StatusWindow(), nullptr);
    EXPECT_TRUE(form->Command2->isEnabled());
}

// A MAIL/AUTH that is no number stops the run before any mail: the error is shown, every row
// is marked failed and both buttons work again.
TEST_F(FormInfoScreen, RunTimeErrorLeavesTheScreenUsable) {
    addPeople(3);
    setSetting("MAIL", "AUTH", "x");
    open();
    form->Text3->setText(QStringLiteral("件名"));
    form->Text4->setPlainText(QStringLiteral("本文"));
    form->Command4->click();
    form->Command2->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(MsgText(30) + QStringLiteral("\r"))) << messages[0].toStdString();
    ASSERT_NE(form->StatusWindow(), nullptr);
    EXPECT_EQ(form->StatusWindow()->MSFlexGrid1->rowCount(), 3);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(rowColour(r), QStringLiteral("FF")) << r;
    EXPECT_TRUE(form->Command2->isEnabled());
    EXPECT_TRUE(form->StatusWindow()->Command1->isEnabled());
}

// A failure shows entry 30 over a Japanese reason, never the technical text, which goes to the
// daily log: a mail setting that is no number (the reason names it and its value) and a store
// the database refuses (the reason points to the log).
TEST_F(FormInfoScreen, FailuresShowAJapaneseReasonAndLogTheTechnicalText) {
    addPeople(1);
    const struct {
        const char* what;
        std::function<void()> arrange;
        std::function<void(FormInfo&)> act;
        QString reason;  // of the box, after entry 30 and CR LF
        QString logged;  // the technical text in the daily log
    } cases[] = {
        {"MAIL/AUTHMD5 no number",
         [this] {
             setSetting("MAIL", "AUTH", "1");
             setSetting("MAIL", "AUTHMD5", "abc");
         },
         [](FormInfo& f) {
             f.Text3->setText(QStringLiteral("件名"));
             f.Text4->setPlainText(QStringLiteral("本文"));
             f.Command4->click();
             f.Command2->click();
         },
         QString::fromUtf8("メール設定のSMTP認証のCRAM-MD5の値「abc」が数値ではありません。メール設定を保存し直してください。"),
         QStringLiteral("MAIL/AUTHMD5 is not a whole number: \"abc\"")},
        {"notice text refused",
         [] {
             kp::RawSql(kp::Db()).execute("CREATE TRIGGER refuse BEFORE UPDATE ON Ini WHEN NEW.KEY1 = 'INFORMATION' "
                              "BEGIN SELECT RAISE(ABORT, 'notice text refused here'); END");
         },
         [](FormInfo& f) {
             f.Text5->setPlainText(QStringLiteral("お知らせ"));
             f.Command3->click();
         },
         QString::fromUtf8("データベースを読み書きできませんでした。詳しくは日次ログをご覧ください。"),
         QStringLiteral("notice text refused here")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        open();
        messages.clear();
        c.act(*form);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], MsgText(30) + QStringLiteral("\r\n") + c.reason);
        EXPECT_FALSE(messages[0].contains(c.logged));
        EXPECT_TRUE(kptest::TodaysLog().contains(c.logged)) << kptest::TodaysLog().toStdString();
    }
}

// Nobody chosen: the window opens empty, nothing is sent and no completion is announced.
TEST_F(FormInfoScreen, NobodyChosen) {
    addPeople(2);
    open();
    form->Text3->setText(QStringLiteral("件名"));
    form->Text4->setPlainText(QStringLiteral("本文"));
    form->Command2->click();
    ASSERT_NE(form->StatusWindow(), nullptr);
    EXPECT_EQ(form->StatusWindow()->windowTitle(), LabelText(230));
    EXPECT_EQ(form->StatusWindow()->MSFlexGrid1->rowCount(), 0);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(form->Command2->isEnabled());
    EXPECT_TRUE(form->StatusWindow()->Command1->isEnabled());
    form->StatusWindow()->Command1->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->StatusWindow(), nullptr);
}

// The status window is opened from the bulk notice, not from the toolbar, so the check of every
// screen does not reach it.
TEST_F(FormInfoScreen, StatusWindowGridHasASpokenName) {
    FormStatus status;
    kptest::ExpectEveryInputNamed(&status);
}

// The legend's swatches are filled with the colours of the rows they name, not framed in them.
TEST_F(FormInfoScreen, LegendSwatchesAreFilledWithTheRowColours) {
    FormStatus status;
    status.show();
    for (auto [swatch, colour] : {std::pair{status.Text1, FormStatus::kSentColour}, {status.Text2, FormStatus::kFailedColour}}) {
        const QImage shot = swatch->grab().toImage();
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), style::ColourFromNumber(colour))
            << swatch->objectName().toStdString();
    }
}

}  // namespace
