// Notice templates and the station's notice text, without a screen.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "main/data/SettingsNotice.h"
#include "main/records/notices/NoticeTemplates.h"
#include "tests/records/notices/NoticesFixture.h"
#include "main/data/RawSql.h"

using namespace kp;

namespace {

class Templates : public kptest::NoticesFixture {
protected:
    // The INFORMATION rows of a department: KEY2 -> value1, and whether every note is Null.
    QMap<QString, QString> rowsOf(const QString& dept, bool* notesNull = nullptr) const {
        const Rows r = kp::RawSql(Db()).query("SELECT KEY2, value1, note FROM Ini WHERE KEY1 = 'INFORMATION' AND value2 = ?", {dept});
        QMap<QString, QString> out;
        if (notesNull) *notesNull = true;
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_FALSE(out.contains(r.text(i, 0))) << "two rows for " << r.text(i, 0).toStdString();
            out[r.text(i, 0)] = r.text(i, 1);
            if (notesNull && !r[i][2].isNull()) *notesNull = false;
        }
        return out;
    }
};

TEST_F(Templates, LineBreaksAreStoredAsCrLf) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"a\nb", "a\r\nb"}, {"a\rb", "a\r\nb"}, {"a\r\nb", "a\r\nb"}, {"a\n\nb\r", "a\r\n\r\nb\r\n"},
                 {"", ""},          {"{NAME}'s \"x\"", "{NAME}'s \"x\""}};
    for (const auto& c : cases) EXPECT_EQ(ToCrLf(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored)) << c.typed;
}

// A department without rows gets both; one with only a subject gets its body too; saving again
// updates in place.
TEST_F(Templates, MissingRowsAreInsertedAndPresentOnesUpdated) {
    EXPECT_EQ(NoticeTemplates(Db()).Load("D2").title, QString());
    NoticeTemplates(Db()).Save("D2", {QStringLiteral("件名 {NAME}"), QStringLiteral("一行目\n二行目")});
    bool notesNull = false;
    EXPECT_EQ(rowsOf("D2", &notesNull), (QMap<QString, QString>{{"TITLE", "件名 {NAME}"}, {"HONBUN", "一行目\r\n二行目"}}));
    EXPECT_TRUE(notesNull);

    NoticeTemplates(Db()).Save("D2", {QStringLiteral("改"), QStringLiteral("本文")});
    EXPECT_EQ(rowsOf("D2"), (QMap<QString, QString>{{"TITLE", "改"}, {"HONBUN", "本文"}}));

    addTemplate("D3", "TITLE", "only title");
    NoticeTemplates(Db()).Save("D3", {QStringLiteral("t"), QStringLiteral("b")});
    EXPECT_EQ(rowsOf("D3"), (QMap<QString, QString>{{"TITLE", "t"}, {"HONBUN", "b"}}));
    const NoticeTemplate back = NoticeTemplates(Db()).Load("D3");
    EXPECT_EQ(back.title, "t");
    EXPECT_EQ(back.honbun, "b");
}

// The two rows are one change: a refused body leaves the subject as it was.
TEST_F(Templates, TwoSavesAreOneChange) {
    kp::RawSql(Db()).execute("CREATE TRIGGER no_body BEFORE INSERT ON Ini WHEN NEW.KEY2 = 'HONBUN' "
                 "BEGIN SELECT RAISE(ABORT, 'body refused'); END");
    addTemplate("D3", "TITLE", "old");
    EXPECT_THROW(NoticeTemplates(Db()).Save("D3", {QStringLiteral("new"), QStringLiteral("b")}), DbError);
    EXPECT_EQ(rowsOf("D3"), (QMap<QString, QString>{{"TITLE", "old"}}));
    EXPECT_THROW(NoticeTemplates(Db()).Save("D2", {QStringLiteral("new"), QStringLiteral("b")}), DbError);
    EXPECT_TRUE(rowsOf("D2").isEmpty());
}

// The empty code never writes; the rows kept for people without a department stay as installed.
TEST_F(Templates, EmptyCodeWritesNothing) {
    const NoticeTemplate before = NoticeTemplates(Db()).Load(QString());
    EXPECT_FALSE(before.title.isEmpty());
    EXPECT_THROW(NoticeTemplates(Db()).Save(QString(), {QStringLiteral("x"), QStringLiteral("y")}), std::exception);
    EXPECT_EQ(NoticeTemplates(Db()).Load(QString()).title, before.title);
}

// The notice text goes through the settings writer: stored, and announced by its key.
TEST_F(Templates, NoticeTextIsStoredAndMadeWhenMissing) {
    QSignalSpy spy(&SettingsEvents(), &SettingsNotice::changed);
    EXPECT_TRUE(NoticeTemplates(Db()).SaveNoticeText(QStringLiteral("本日は\n休館です")).saved());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toStringList(), QStringList{"INFORMATION/MESSAGE"});
    EXPECT_EQ(NoticeTemplates(Db()).LoadNoticeText(), QStringLiteral("本日は\r\n休館です"));
    dropSetting("INFORMATION", "MESSAGE");
    NoticeTemplates(Db()).SaveNoticeText(QStringLiteral("再開"));
    EXPECT_EQ(NoticeTemplates(Db()).LoadNoticeText(), QStringLiteral("再開"));
    EXPECT_EQ(kp::RawSql(Db()).query("SELECT 1 FROM Ini WHERE KEY1 = 'INFORMATION' AND KEY2 = 'MESSAGE'").size(), 1u);
}

}  // namespace
