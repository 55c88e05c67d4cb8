// An operator's rights string and what each position allows.
#include <gtest/gtest.h>

#include "main/data/Rights.h"
#include "tests/support/Fixture.h"
#include "main/data/RawSql.h"

namespace {

using kp::Rights;

// The positions 1..20 for which `allows` holds, as a picture of "0" and "1".
template <class F>
QString picture(F allows) {
    QString s;
    for (int p = 1; p <= Rights::kPositions; ++p) s += allows(p) ? '1' : '0';
    return s;
}

TEST(RightsTest, StoredStringsAgainstTheirDecisions) {
    struct Case {
        const char* stored;
        const char* buttons;  // toolbar buttons a login enables, positions 1..20
        bool end, logOut, maintain, station, byDept;
        const char* text;     // as the operators screen stores it
    } cases[] = {
        {"11111111111111111111", "01110111111111100111", true, true, true, true, true, "11111111111111111111"},
        {"", "00000000000000000000", false, false, false, false, false, "00000000000000000000"},
        // Short: the missing positions grant nothing.
        {"111", "01100000000000000000", true, true, false, false, false, "11100000000000000000"},
        {"111111111111111111", "01110111111111100100", true, true, true, true, true, "11111111111111111100"},
        // Only "1" grants: other characters, a blank or a "2" do not.
        {"1x1 12Y1000000000010", "00100001000000000010", false, true, false, false, true, "10101001000000000010"},
        // Position 17 is a right without a button; 1, 5 and 16 switch nothing.
        {"10001000000000011000", "00000000000000000000", false, false, true, false, false, "10001000000000011000"},
        // Past the 20th character nothing is read or kept.
        {"0000000000000000000011", "00000000000000000000", false, false, false, false, false, "00000000000000000000"},
        {"00000000001000000000", "00000000001000000000", false, false, false, false, true, "00000000001000000000"},
        {"00000100000000000000", "00000100000000000000", false, false, false, true, false, "00000100000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const Rights r{QString::fromLatin1(c.stored)};
        EXPECT_EQ(picture([&](int p) { return r.allowsButton(p); }), c.buttons);
        EXPECT_EQ(r.mayEndProgram(), c.end);
        EXPECT_EQ(r.mayLogOut(), c.logOut);
        EXPECT_EQ(r.mayMaintainStays(), c.maintain);
        EXPECT_EQ(r.mayStartStation(), c.station);
        EXPECT_EQ(r.listsByDepartment(), c.byDept);
        EXPECT_EQ(r.text(), c.text);
        EXPECT_EQ(Rights(r.text()), r);
    }
    EXPECT_EQ(Rights::All().text(), QString(20, '1'));
    EXPECT_FALSE(Rights::All().granted(0));
    EXPECT_FALSE(Rights::All().granted(21));
}

TEST(RightsTest, DepartmentListsComeWithPresenceReportNoticesOrPeople) {
    for (int p = 1; p <= Rights::kPositions; ++p) {
        Rights r;
        r.grant(p);
        const bool lists = p == Rights::Presence || p == Rights::Report || p == Rights::Notices || p == Rights::People;
        EXPECT_EQ(r.listsByDepartment(), lists) << p;
        r.grant(p, false);
        EXPECT_EQ(r, Rights());
    }
}

class StoredRightsTest : public kptest::DatabaseFixture {};

TEST_F(StoredRightsTest, ReadsTheOperatorRowOfTheCode) {
    kp::RawSql(db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', 'CLERK', '0010001')");
    kp::RawSql(db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', 'NULLOP', NULL)");
    const auto clerk = kp::StoredRights(db(), "CLERK");
    ASSERT_TRUE(clerk);
    EXPECT_EQ(clerk->text(), "00100010000000000000");
    const auto nullOp = kp::StoredRights(db(), "NULLOP");
    ASSERT_TRUE(nullOp);
    EXPECT_EQ(*nullOp, Rights());
    EXPECT_FALSE(kp::StoredRights(db(), "NOBODY"));
    EXPECT_FALSE(kp::StoredRights(db(), ""));
}

}  // namespace
