// Personal messages: listing, look-up, register, delete; and the screen through its controls.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "main/records/messages/FormMsg.h"
#include "main/records/messages/Messages.h"
#include "tests/support/Fixture.h"
#include "tests/support/KeyDrive.h"
#include "tests/support/QtPrint.h"
#include "tests/support/UnusableCharacters.h"
#include "main/data/RawSql.h"

using namespace kp;

namespace {

class MessagesTest : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        for (auto [id, name] : {std::pair{"P1", "山田"}, {"P2", "佐藤"}, {"P3", "鈴木"}})
            kp::RawSql(Db()).execute("INSERT INTO personal (ID, Name, stamp) VALUES (?, ?, 0)",
                         {QString::fromUtf8(id), QString::fromUtf8(name)});
    }
    void TearDown() override {
        form.reset();
        ProgramFixture::TearDown();
    }
    void addMsg(const QString& id, const QString& text, const QDateTime& reg, const QDateTime& read = {}) {
        kp::RawSql(Db()).execute("INSERT INTO MsgTable (Id, Msg, fontsize, RegDate, ReadDate) VALUES (?, ?, 12, ?, ?)",
                     {id, text, reg.toString("yyyy/MM/dd HH:mm:ss"),
                      read.isValid() ? QVariant(read.toString("yyyy/MM/dd HH:mm:ss")) : QVariant()});
    }
    // id:text of the listed messages, in list order.
    static QStringList Listed(const std::vector<MsgListRow>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.id + ":" + r.msg;
        return out;
    }
    int unreadRows(const QString& id) const {
        return int(kp::RawSql(Db()).query("SELECT 1 FROM MsgTable WHERE Id = ? AND ReadDate IS NULL", {id}).size());
    }
    std::unique_ptr<FormMsg> form;
};

// The list: unread of any age, read ones up to 31 days after registering, newest read first
// and the unread after them; the unread-only box drops the read ones.
TEST_F(MessagesTest, ListKeepsUnreadAndRecent) {
    addMsg("P1", "old unread", now.addDays(-400));
    addMsg("P2", "read 32 days", now.addDays(-32), now.addDays(-31));
    addMsg("P2", "read 31 days", now.addDays(-31), now.addDays(-30));
    addMsg("P3", "read 2 days", now.addDays(-2), now.addDays(-1));
    addMsg("NOBODY", "no person", now);
    EXPECT_EQ(Listed(Messages(Db()).List(false)),
              (QStringList{"P3:read 2 days", "P2:read 31 days", "P1:old unread"}));
    EXPECT_EQ(Listed(Messages(Db()).List(true)), QStringList{"P1:old unread"});
}

// Register: a missing piece or an unknown code stores nothing; a second register replaces the
// unread message; after it is read a new one is added beside it. A lower-case code matches.
TEST_F(MessagesTest, RegisterReplacesTheUnreadMessage) {
    const struct {
        const char *code, *name, *text, *size;
        MsgSaveResult result;
    } refused[] = {{"", "山田", "x", "12", MsgSaveResult::NoCode},
                   {"P1", "", "x", "12", MsgSaveResult::NotLookedUp},
                   {"P1", "山田", "", "12", MsgSaveResult::NoText},
                   {"P9", "", "", "12", MsgSaveResult::NoSuchPerson},
                   {"P9", "山田", "x", "12", MsgSaveResult::NoSuchPerson},
                   {"P1", "山田", "x", "13", MsgSaveResult::BadFontSize},
                   {"P1", "山田", "x", "twelve", MsgSaveResult::BadFontSize}};
    for (const auto& c : refused)
        EXPECT_EQ(Messages(Db()).Register(c.code, c.name, c.text, c.size), c.result) << c.code << c.size;
    EXPECT_EQ(kp::RawSql(Db()).query("SELECT 1 FROM MsgTable").size(), 0u);

    EXPECT_EQ(Messages(Db()).Register("p1", "山田", "最初", "12"), MsgSaveResult::Saved);
    advance(60);
    EXPECT_EQ(Messages(Db()).Register("P1", "山田", "二度目", "24"), MsgSaveResult::Saved);
    EXPECT_EQ(unreadRows("P1"), 1);
    auto listed = Messages(Db()).List(true);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, "P1");
    EXPECT_EQ(listed[0].msg, "二度目");
    EXPECT_EQ(listed[0].fontSize, "24");
    EXPECT_EQ(listed[0].regDate, "2026/04/01 09:01");

    kp::RawSql(Db()).execute("UPDATE MsgTable SET ReadDate = ? WHERE Id = 'P1'", {QStringLiteral("2026/04/01 10:00:00")});
    EXPECT_EQ(Messages(Db()).Register("p1", "山田", "三度目", "12"), MsgSaveResult::Saved);
    // Stored under the person's own ID, however it was typed.
    EXPECT_EQ(Listed(Messages(Db()).List(false)), (QStringList{"P1:二度目", "P1:三度目"}));
    EXPECT_EQ(kp::RawSql(Db()).query("SELECT Id FROM MsgTable WHERE ReadDate IS NULL").text(0, 0), "P1");

    const MsgLookUp found = Messages(Db()).LookUp("p1");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.name, "山田");
    EXPECT_EQ(found.msg, "三度目");
}

// The ID box takes an ID as the door does: blanks around it, full-width letters and digits and
// letter case do not matter; the message is stored under the stored ID, where the door finds it.
TEST_F(MessagesTest, AnIdIsOneIdHoweverItIsTyped) {
    const QString spellings[] = {"p2", QString::fromUtf8("Ｐ２"), QString::fromUtf8("ｐ２"), " P2 ",
                                 QString::fromUtf8("\u3000ｐ2\t")};
    for (const QString& typed : spellings) {
        SCOPED_TRACE(typed.toStdString());
        kp::RawSql(Db()).execute("DELETE FROM MsgTable");
        const MsgLookUp found = Messages(Db()).LookUp(typed);
        EXPECT_TRUE(found.found);
        EXPECT_EQ(found.name, "佐藤");
        EXPECT_EQ(Messages(Db()).Register(typed, "佐藤", "伝言", "12"), MsgSaveResult::Saved);
        EXPECT_EQ(kp::RawSql(Db()).query("SELECT Id FROM MsgTable").text(0, 0), "P2");
        EXPECT_EQ(Messages(Db()).LookUp(typed).msg, "伝言");
        EXPECT_EQ(Messages(Db()).Delete(typed), 1);
    }
}

TEST_F(MessagesTest, LookUpAndDelete) {
    addMsg("P2", "既読", now.addDays(-1), now);
    const MsgLookUp allRead = Messages(Db()).LookUp("P2");
    EXPECT_TRUE(allRead.found);
    EXPECT_FALSE(allRead.hasUnread);
    EXPECT_FALSE(Messages(Db()).LookUp("P9").found);
    const MsgLookUp none = Messages(Db()).LookUp("P3");
    EXPECT_TRUE(none.found);
    EXPECT_TRUE(none.msg.isEmpty());

    EXPECT_EQ(Messages(Db()).Delete("P2"), 0);
    addMsg("P2", "未読", now);
    EXPECT_EQ(Messages(Db()).Delete("p2"), 1);
    EXPECT_EQ(kp::RawSql(Db()).query("SELECT Msg FROM MsgTable WHERE Id = 'P2'").size(), 1u);
}

// The screen: captions, grid, font sizes, counter, look-up, register, delete and picking.
TEST_F(MessagesTest, ScreenThroughItsControls) {
    addMsg("P2", "既読の伝言", now.addDays(-3), now.addDays(-2));
    form = std::make_unique<FormMsg>();
    EXPECT_EQ(form->Label2->text(), LabelText(0));
    EXPECT_EQ(form->GridText(0, 5), LabelText(261));
    EXPECT_EQ(form->Combo1->count(), 15);
    EXPECT_EQ(form->Combo1->currentText(), "12");
    EXPECT_FALSE(form->Combo1->isEditable());
    EXPECT_EQ(form->Text2->font().pointSize(), 12);
    EXPECT_EQ(form->Label3->text(), LabelText(266) + " : 300");
    ASSERT_EQ(form->GridRows(), 2);

    form->Text2->setPlainText(QString(250, QChar(0x3042)));
    EXPECT_EQ(form->Label3->text(), LabelText(266) + " : 50");
    // Nothing pasted is cut: the counter goes below zero (characters, not UTF-16 units).
    form->Text2->setPlainText(QString(301, QLatin1Char('x')));
    EXPECT_EQ(form->Text2->toPlainText().size(), 301);
    EXPECT_EQ(form->Label3->text(), LabelText(266) + " : -1");
    form->Text2->setPlainText(QString::fromUtf8("𠮷").repeated(300));
    EXPECT_EQ(form->Label3->text(), LabelText(266) + " : 0");
    form->Combo1->setCurrentText("36");
    EXPECT_EQ(form->Text2->font().pointSize(), 36);

    // Picking the read message shows it with its read mark, once the typed text may go.
    answer = QMessageBox::No;
    form->MSFlexGrid1_DblClick(1);
    EXPECT_EQ(form->Text1->text(), "");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("入力中の内容を捨てて"))) << messages[0].toStdString();
    messages.clear();
    answer = QMessageBox::Yes;
    form->MSFlexGrid1_DblClick(1);
    answer = QMessageBox::Ok;
    messages.clear();
    EXPECT_EQ(form->Text1->text(), "P2");
    EXPECT_EQ(form->Text3->text(), "佐藤");
    EXPECT_EQ(form->Text2->toPlainText(), "既読の伝言");
    EXPECT_EQ(form->Label4->text(), LabelText(267));
    EXPECT_EQ(form->Text2->font().pointSize(), 12);
    form->MSFlexGrid1_DblClick(0);
    EXPECT_EQ(form->Text1->text(), "");
    EXPECT_EQ(form->Label4->text(), "");

    form->Text1->setText("p3");
    form->Command3->click();
    EXPECT_EQ(form->Text3->text(), "鈴木");
    // A text longer than the box takes is refused whole, naming the box and its limit.
    form->Text2->setPlainText(QString(301, QLatin1Char('x')));
    form->Command1->click();
    EXPECT_EQ(messages, QStringList{MsgText(31) + "\r\n「" + LabelText(261) + "」は300文字までです（301文字あります）。"});
    EXPECT_EQ(unreadRows("P3"), 0);
    EXPECT_EQ(form->Text2->toPlainText().size(), 301);
    messages.clear();
    form->Text2->setPlainText("明日は早く来てください");
    form->Combo1->setCurrentText("20");
    form->Command1->click();
    EXPECT_EQ(messages, QStringList{MsgText(12)});
    EXPECT_EQ(form->Text1->text(), "");
    EXPECT_EQ(form->Combo1->currentText(), "12");
    ASSERT_EQ(form->GridRows(), 3);
    EXPECT_EQ(form->GridText(2, 0), "P3");
    EXPECT_EQ(form->GridText(2, 4), "20");
    EXPECT_EQ(form->GridText(2, 3), "");

    // The code changed after the look-up to one nobody has: refused, fields kept.
    messages.clear();
    form->Text1->setText("P3");
    form->Command3->click();
    form->Text1->setText("P9");
    form->Command1->click();
    EXPECT_EQ(messages, QStringList{"ID「P9」は登録されていません。"});
    EXPECT_EQ(form->Text1->text(), "P9");

    // Delete asks first; a code without an unread message says so.
    messages.clear();
    form->Text1->setText("P3");
    form->Command2->click();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("鈴木:") + MsgText(38), MsgText(14)}));
    EXPECT_EQ(form->GridRows(), 2);
    messages.clear();
    form->Text1->setText("P2");
    form->Text3->setText("佐藤");
    form->Command2->click();
    EXPECT_EQ(messages, (QStringList{QStringLiteral("佐藤:") + MsgText(38), MsgText(41)}));
    messages.clear();
    form->Command2->click();
    EXPECT_EQ(messages, QStringList{MsgText(39)});

    form->Check1->click();
    EXPECT_EQ(form->GridRows(), 1);
}

// What the clerk is told by keyboard: an ID nobody has, typed then Enter, 検索 or 更新 (with or
// without a text); an empty ID; a person's ID without a text. Nothing is stored.
TEST_F(MessagesTest, AnUnknownOrMissingIdIsToldAndNothingIsStored) {
    using kptest::Press;
    form = std::make_unique<FormMsg>();
    ASSERT_TRUE(kptest::ShowActive(form.get()));
    const QString unknown = "ID「ZZZ」は登録されていません。";
    struct Case {
        const char* what;
        const char* id;
        const char* text;
        QWidget* press;  // nullptr: Enter in the ID box
        QString told;
    } cases[] = {
        {"Enter", "ZZZ", "", nullptr, unknown},
        {"検索", "ZZZ", "", form->Command3, unknown},
        {"更新 with an empty text", "ZZZ", "", form->Command1, unknown},
        {"更新 with a text", "ZZZ", "hello", form->Command1, unknown},
        {"検索 without an ID", "", "", form->Command3, MsgText(0) + "\r\n「ID」を入力してください。"},
        {"更新 without an ID", "", "hello", form->Command1, MsgText(0) + "\r\n「ID」を入力してください。"},
        {"更新 of a person without a text", "P1", "", form->Command1, MsgText(0) + "\r\n「メッセージ」を入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        form->Text1->setFocus();
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_Delete);
        kptest::Type(QString::fromUtf8(c.id));
        if (QString(c.id) == "P1") Press(Qt::Key_Return);  // looked up: the name is shown
        form->Text2->setPlainText(QString::fromUtf8(c.text));
        messages.clear();
        if (c.press) {
            ASSERT_TRUE(kptest::TabTo(c.press));
            Press(Qt::Key_Space);
        } else {
            Press(Qt::Key_Return);
        }
        EXPECT_EQ(messages, QStringList{c.told});
        EXPECT_EQ(kp::RawSql(Db()).query("SELECT 1 FROM MsgTable").size(), 0u);
    }
}

// A message with a control, zero-width or bidirectional character is refused naming the box, and
// nothing is stored; line breaks are kept, a tab is not (the box's Tab key moves on).
TEST_F(MessagesTest, TextsWithCharactersNoMessageTakesAreRefused) {
    form = std::make_unique<FormMsg>();
    ASSERT_TRUE(kptest::ShowActive(form.get()));
    form->Text1->setText("P1");
    form->Command3->click();
    ASSERT_EQ(form->Text3->text(), QString::fromUtf8("山田"));
    std::vector<std::pair<QString, char16_t>> cases = {{"a\tb", u'\t'}};
    for (const auto& u : kptest::kUnusableCharacters) cases.emplace_back(u.in(), u.c);
    for (const auto& [text, c] : cases) {
        SCOPED_TRACE(uint(c));
        messages.clear();
        form->Text2->setPlainText(text);
        form->Command1->click();
        EXPECT_EQ(messages, QStringList{MsgText(31) + "\r\n" +
                                         QString::fromUtf8("「メッセージ」に使えない文字（U+%1）が含まれています。")
                                             .arg(QString::number(uint(c), 16).toUpper().rightJustified(4, '0'))});
        EXPECT_EQ(form->Text2->toPlainText(), text);  // left to mend
        EXPECT_EQ(kp::RawSql(Db()).query("SELECT 1 FROM MsgTable").size(), 0u);
    }
    messages.clear();
    form->Text2->setPlainText("first line\nsecond line");
    form->Command1->click();
    EXPECT_EQ(messages, QStringList{MsgText(12)});
    EXPECT_EQ(kp::RawSql(Db()).query("SELECT Msg FROM MsgTable").text(0, 0), "first line\nsecond line");
}

// A message picked from the list with Return opens it with the ID box focused.
TEST_F(MessagesTest, ReturnOnAListedMessagePicksIt) {
    addMsg("P2", "伝言", now.addDays(-1));
    addMsg("P3", "連絡", now.addDays(-1).addSecs(60));
    form = std::make_unique<FormMsg>();
    ASSERT_TRUE(kptest::ShowActive(form.get()));
    form->Text1->setFocus();
    ASSERT_TRUE(kptest::TabTo(form->MSFlexGrid1));
    ASSERT_TRUE(kptest::ArrowTo(form->MSFlexGrid1, [&](int row) { return form->GridText(row + 1, 0) == "P2"; }));
    kptest::Press(Qt::Key_Return);
    EXPECT_EQ(form->Text3->text(), "佐藤");
    EXPECT_EQ(form->Text2->toPlainText(), "伝言");
    EXPECT_EQ(kptest::Focused(), form->Text1);
}

}  // namespace
