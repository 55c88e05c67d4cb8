// How the chosen people are gathered into mails, and who can be chosen.
#include <gtest/gtest.h>

#include "main/records/notices/BulkNotice.h"
#include "tests/records/notices/NoticesFixture.h"

using namespace kp;

namespace {

std::vector<NoticeRecipient> People(int n) {
    std::vector<NoticeRecipient> out;
    for (int i = 0; i < n; ++i)
        out.push_back({QStringLiteral("P%1").arg(i), QStringLiteral("生徒%1様").arg(i), QString(),
                       QStringLiteral("p%1@example.test").arg(i)});
    return out;
}

// Sizes of the mails in people and in envelope recipients.
struct Shape {
    std::vector<int> people;
    std::vector<int> recipients;
    bool operator==(const Shape&) const = default;
};
void PrintTo(const Shape& s, std::ostream* os) {
    *os << "people";
    for (int p : s.people) *os << ' ' << p;
    *os << " / recipients";
    for (int r : s.recipients) *os << ' ' << r;
}

Shape ShapeOf(const std::vector<NoticeBatch>& batches) {
    Shape s;
    for (const NoticeBatch& b : batches) {
        s.people.push_back(static_cast<int>(b.people.size()));
        s.recipients.push_back(static_cast<int>(b.recipients.split(QLatin1Char('\t')).size()) - 1);
    }
    return s;
}

const QDateTime kNow(QDate(2026, 4, 1), QTime(9, 5, 0));

TEST(Planner, GathersPeopleIntoMails) {
    auto twoAddresses = People(3);
    twoAddresses[1].mail = QStringLiteral("a@example.test;b@example.test");
    auto fiftyOneWithTwo = People(51);
    fiftyOneWithTwo[0].mail = QStringLiteral("a@example.test;b@example.test");
    const struct {
        const char* what;
        std::vector<NoticeRecipient> people;
        const char* subject;
        const char* body;
        Shape shape;
    } cases[] = {
        {"50 plain", People(50), "お知らせ", "本文", {{50}, {50}}},
        {"51 plain", People(51), "お知らせ", "本文", {{51}, {51}}},
        {"52 plain", People(52), "お知らせ", "本文", {{51, 1}, {51, 1}}},
        {"103 plain", People(103), "お知らせ", "本文", {{51, 51, 1}, {51, 51, 1}}},
        {"{NAME} in the body", People(3), "お知らせ", "{NAME}さんへ", {{1, 1, 1}, {1, 1, 1}}},
        {"{NAME2} in the subject", People(2), "{NAME2}", "本文", {{1, 1}, {1, 1}}},
        {"{DATE} alone", People(2), "{DATE}", "本文", {{1, 1}, {1, 1}}},
        {"{TIME} alone", People(2), "件名", "{TIME}", {{1, 1}, {1, 1}}},
        {"station-only placeholders", People(2), "{IO}", "{STAY}{POINT}{I:x:}{O:y:}", {{2}, {2}}},
        {"two addresses, one person", twoAddresses, "お知らせ", "本文", {{3}, {4}}},
        {"51 people, 52 addresses", fiftyOneWithTwo, "お知らせ", "本文", {{51}, {52}}},
        {"nobody", {}, "お知らせ", "本文", {{}, {}}},
    };
    for (const auto& c : cases) {
        const auto batches = PlanNoticeBatches(c.people, QString::fromUtf8(c.subject), QString::fromUtf8(c.body), kNow);
        EXPECT_EQ(ShapeOf(batches), c.shape) << c.what;
    }
}

// Each mail carries its people's addresses in order, the last person closes it, and the texts
// of a personal mail are that person's.
TEST(Planner, MailsCarryTheirPeopleAndTexts) {
    auto people = People(52);
    const auto plain = PlanNoticeBatches(people, "件名", "本文", kNow);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].people.front(), 0);
    EXPECT_EQ(plain[0].people.back(), 50);
    EXPECT_EQ(plain[1].people, std::vector<int>{51});
    EXPECT_EQ(plain[1].recipients, QStringLiteral("bcc\tp51@example.test"));
    EXPECT_TRUE(plain[0].recipients.startsWith(QStringLiteral("bcc\tp0@example.test\tp1@example.test\t")));
    EXPECT_EQ(plain[1].subject, "件名");

    people[1].name2 = QStringLiteral("たろう");
    const auto personal =
        PlanNoticeBatches({people[0], people[1]}, "{NAME}へ\r\n{DATE}", "{NAME}({NAME2}) {DATE} {TIME} {IO}", kNow);
    ASSERT_EQ(personal.size(), 2u);
    EXPECT_EQ(personal[1].subject, QStringLiteral("生徒1様へ26/04/01"));
    EXPECT_EQ(personal[1].body, QStringLiteral("生徒1様(たろう) 26/04/01 09:05 {IO}"));
    EXPECT_EQ(personal[1].recipients, QStringLiteral("bcc\tp1@example.test"));
}

// A line break in a subject never reaches the mail; the plain subject loses it too.
TEST(Planner, SubjectsLoseLineBreaks) {
    const auto batches = PlanNoticeBatches(People(1), "一\r\n二\n三", "本文", kNow);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].subject, QStringLiteral("一二三"));
}

// A stopped run names the people of the mails it did not send: a screenful on the screen with
// the count of the rest, every one of them (ID and name) in the log.
TEST(Planner, StoppedRunNamesWhoWasNotMailed) {
    const auto people = People(120);
    const auto batches = PlanNoticeBatches(people, "件名", "本文", kNow);  // 51, 51, 18 people
    const struct {
        int firstUnsent;
        int left;        // people not mailed
        int shown;       // names in the box
        const char* more;  // the box's last line, or "" when it ends with a name
    } cases[] = {
        {3, 0, 0, ""},
        {2, 18, 18, ""},
        {1, 69, 20, "ほか 49 人"},
        {0, 120, 20, "ほか 100 人"},
    };
    for (const auto& c : cases) {
        const std::vector<int> left = PeopleNotMailed(batches, c.firstUnsent);
        ASSERT_EQ(static_cast<int>(left.size()), c.left) << c.firstUnsent;
        const StoppedRunTexts told = StoppedRunNotice(people, left);
        if (c.left == 0) {
            EXPECT_TRUE(told.message.isEmpty());
            EXPECT_TRUE(told.logLine.isEmpty());
            continue;
        }
        QStringList lines = told.message.split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeFirst(), QString::fromUtf8("送信を中止しました。次の人にはメールを送信していません。"));
        const QString more = QString::fromUtf8(c.more);
        if (!more.isEmpty()) {
            EXPECT_EQ(lines.takeLast(), more) << c.firstUnsent;
        }
        ASSERT_EQ(static_cast<int>(lines.size()), c.shown) << c.firstUnsent;
        EXPECT_EQ(lines.front(), people[static_cast<size_t>(left.front())].displayName);
        EXPECT_EQ(lines.back(), people[static_cast<size_t>(left[static_cast<size_t>(c.shown - 1)])].displayName);
        const QString logged = told.logLine.section(QString::fromUtf8("未送信: "), 1);
        const QStringList all = logged.split(QStringLiteral(", "));
        ASSERT_EQ(static_cast<int>(all.size()), c.left) << c.firstUnsent;
        EXPECT_EQ(all.back(), QStringLiteral("P119 生徒119様"));
    }
}

class PeopleList : public kptest::NoticesFixture {};

// Who can be mailed: people with an address in the departments the operator may see; an
// operator without departments mails nobody.
TEST_F(PeopleList, FollowsTheOperatorsDepartments) {
    addPerson("A1", "一郎", "a1@example.test", true, "D1");
    addPerson("A2", "二郎", "a2@example.test", false, "D2");
    addPerson("A3", "三郎", QString(), true, "D1");
    addPerson("A4", "四郎", "a4@example.test", true, QString());
    addPerson("A5", "五郎\r\n", "a5@example.test", true, "D1", "先生", LabelText(184), "ご\nろう");
    addOperator("OP1", {"D2"});
    addOperator("OP2", {});
    const auto ids = [](const std::vector<NoticeRecipient>& people) {
        QStringList out;
        for (const auto& p : people) out << p.id;
        out.sort();
        return out;
    };
    const struct {
        const char* login;
        QStringList ids;
    } cases[] = {{"ADMIN", {"A1", "A2", "A4", "A5"}}, {"OP1", {"A2"}}, {"OP2", {}}, {"", {}}};
    for (const auto& c : cases) EXPECT_EQ(ids(ListNoticePeople(Db(), VisibleDepartments(Db(), c.login))), c.ids) << c.login;

    for (const NoticeRecipient& p : ListNoticePeople(Db(), VisibleDepartments(Db(), "ADMIN")))
        if (p.id == "A5") {
            EXPECT_EQ(p.displayName, QStringLiteral("先生五郎"));
            EXPECT_EQ(p.name2, QStringLiteral("ごろう"));
            EXPECT_EQ(p.entry(), QStringLiteral("先生五郎(ごろう)[a5@example.test]"));
        }
}

}  // namespace
