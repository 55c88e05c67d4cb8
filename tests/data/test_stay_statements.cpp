// The presence list, the stay report, corrections and imports of stays, and messages.
#include <QFile>

#include "tests/data/CatalogueFixture.h"
#include "platform/text/cp932.h"
#include "main/data/RawSql.h"
#include "main/data/Clock.h"

namespace cattest {
namespace {

// Checks the statements behind the presence list, the stay report, corrections and imports of
// single stays, purges, the place list and messages. SetUp seeds seven stays for three people,
// each stay's target naming it, and targets() sorts that column so a result compares as a set of
// names whatever the row order. Statement 16 reads a period as text at granularities 1 to 5, month
// down to second; 17 lists stays open at a moment; 19 builds the report from kp::ReportFields; 130
// and 140 to 142 change one stay keyed by ID and in_date, read back with 37. Refused arguments
// throw kp::DbError as GetSQL builds the statement, before anything runs.
class Stays : public CatalogueTest {
protected:
    // Stays of Alice (D01) named by their purpose, so that a result reads as a set of names.
    void SetUp() override {
        CatalogueTest::SetUp();
        // S1 runs from 03/31 22:00 to 04/02 08:00, so every period in between overlaps it.
        stay("A001", "2026/03/31 22:00:00", "2026/04/02 08:00:00", "Hall", 0, "S1");  // across the day
        stay("A001", "2026/03/31 09:00:00", "2026/03/31 17:00:00", "Hall", 0, "S2");  // the day before
        stay("A001", "2026/04/01 10:15:30", "2026/04/01 10:45:00", "Lab", 0, "S3");
        // An open stay has a null exit and stays listed at any later time, as the 11:30:01 case
        // shows.
        stay("A001", "2026/04/01 10:59:59", Value::null(), "Lab", 0, "S4");           // open
        stay("A001", "2026/02/10 09:00:00", "2026/02/10 10:00:00", "Hall", 0, "S5");
        stay("A002", "2026/04/02 00:00:00", Value::null(), "Hall", 0, "S6");          // Bob, D02
        // B100 has no department, so no presence or report result lists this stay.
        stay("B100", "2026/04/01 10:00:00", Value::null(), "Hall", 0, "NODEPT");      // never listed
    }
    QStringList targets(const kp::Rows& r, int column) { return sorted(col(r, column)); }
};

TEST_F(Stays, PresenceAtEachGranularity) {
    // S7 covers 09:30 to 11:30 on 04/01, overlapping S3 and S4 of the same person.
    stay("A001", "2026/04/01 09:30:00", "2026/04/01 11:30:00", "Hall", 0, "S7");  // earlier the same day
    person("A003", "Dan", "D02");
    // S8 is open since 03/30 08:00, so it is listed in every period that ends after that.
    stay("A003", "2026/03/30 08:00:00", Value::null(), "Hall", 0, "S8");          // open since days
    struct Case {
        const char* granularity;
        const char* when;
        QStringList listed;
    };
    // Both ends count as within: S3 ended at 10:45:00 and is listed at that second but not at
    // 10:45:01, and S4 is listed at 10:59:59, its first second. A day may be written without
    // leading zeros, and a second before S8 began finds nothing at all.
    const std::vector<Case> cases = {
        {"1", "2026/04", {"S1", "S3", "S4", "S6", "S7", "S8"}},
        {"1", "2026/03", {"S1", "S2", "S8"}},
        {"1", "2026/02", {"S5"}},
        {"2", "2026/04/01", {"S1", "S3", "S4", "S7", "S8"}},
        {"2", "2026/4/1", {"S1", "S3", "S4", "S7", "S8"}},
        {"2", "2026/03/31", {"S1", "S2", "S8"}},
        {"3", "2026/04/01 09", {"S1", "S7", "S8"}},
        {"3", "2026/04/01 10", {"S1", "S3", "S4", "S7", "S8"}},
        {"3", "2026/04/01 11", {"S1", "S4", "S7", "S8"}},
        {"4", "2026/04/01 10:45", {"S1", "S3", "S7", "S8"}},
        {"4", "2026/04/01 10:46", {"S1", "S7", "S8"}},
        {"5", "2026/04/01 10:45:00", {"S1", "S3", "S7", "S8"}},
        {"5", "2026/04/01 10:45:01", {"S1", "S7", "S8"}},
        {"5", "2026/04/01 10:59:59", {"S1", "S4", "S7", "S8"}},
        {"5", "2026/04/01 11:30:01", {"S1", "S4", "S8"}},
        {"5", "2026/03/31 22:00:00", {"S1", "S8"}},
        {"5", "2026/03/30 07:59:59", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.granularity) + " " + c.when);
        const kp::Rows r = q(GetSQL(16, c.when, c.granularity));
        EXPECT_EQ(targets(r, 6), c.listed);
        EXPECT_EQ(r.columns, (QStringList{"id", "Name", "DeptName", "in_date", "out_date", "prace", "target",
                                          "stamp"}));
    }
    // At the second S4 began, its row shows the full in_date, empty text for the open exit and its
    // own place.
    const kp::Rows r = q(GetSQL(16, "2026/04/01 10:59:59", "5"));
    for (size_t i = 0; i < r.size(); ++i) {
        if (r.text(i, 6) != "S4") continue;
        EXPECT_EQ(r.text(i, 0), "A001");
        EXPECT_EQ(r.text(i, 1), "Alice");
        EXPECT_EQ(r.text(i, 2), "Sales");
        EXPECT_EQ(r.text(i, 3), "2026/04/01 10:59:59");
        EXPECT_EQ(r.text(i, 4), "");
        EXPECT_EQ(r.text(i, 5), "Lab");
    }
}

TEST_F(Stays, PresenceRefusesWhatItCannotRead) {
    // Each pair is refused: a granularity outside 1 to 5 or empty, a text whose precision differs
    // from the granularity, a date or hour that does not exist, or a text that is no date.
    const std::vector<std::pair<const char*, const char*>> bad = {
        {"6", "2026/04"}, {"", "2026/04"}, {"0", "2026/04"}, {"12", "2026/04"},
        {"2", "2026/04"}, {"1", "2026/04/01"}, {"1", "2026/13"}, {"2", "2026/02/30"},
        {"3", "2026/04/01 24"}, {"4", "2026/04/01 10"}, {"5", "2026/04/01 25:00:00"}, {"5", "later"},
    };
    for (const auto& [g, when] : bad) {
        SCOPED_TRACE(std::string(g) + " " + when);
        EXPECT_THROW(GetSQL(16, when, g), kp::DbError);
    }
    // A department condition given as text throws instead of being run.
    EXPECT_THROW(GetSQL(16, "2026/04", "1", "Dept = 'D01'"), kp::DbError);
}

TEST_F(Stays, PresencePlaceAndDepartments) {
    EXPECT_EQ(targets(q(GetSQL(16, "2026/04", "1", {}, "Lab")), 6), (QStringList{"S3", "S4"}));
    // Place matches ignore case, and a place of only spaces applies no filter and brings S1 and S6
    // back.
    EXPECT_EQ(targets(q(GetSQL(16, "2026/04", "1", {}, "lab")), 6), (QStringList{"S3", "S4"}));
    EXPECT_EQ(targets(q(GetSQL(16, "2026/04", "1", {}, "   ")), 6), (QStringList{"S1", "S3", "S4", "S6"}));
    EXPECT_TRUE(q(GetSQL(16, "2026/04", "1", {}, " Lab")).empty());  // compared as typed
    // kp::Depts limits the list to people in those departments, codes in any case.
    EXPECT_EQ(targets(q(GetSQL(16, kp::Depts{{"D02"}}, "2026/04", "1")), 6), (QStringList{"S6"}));
    EXPECT_EQ(targets(q(GetSQL(16, kp::Depts{{"D01", "d02"}}, "2026/04", "1", {}, "Hall")), 6),
              (QStringList{"S1", "S6"}));
}

TEST_F(Stays, PresentNow) {
    // At 04/02 09:00 S1 has ended at 08:00, leaving S4 and S6 open; NODEPT is open too but has no
    // department.
    const kp::Rows r = q(GetSQL(17, "2026/04/02 09:00:00"));
    EXPECT_EQ(targets(r, 6), (QStringList{"S4", "S6"}));
    EXPECT_EQ(r.columns.size(), 8);
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r.text(i, 3).size(), 19);  // full times
        EXPECT_EQ(r.text(i, 4), "");
        EXPECT_EQ(r.text(i, 5), r.text(i, 6) == "S4" ? "Lab" : "Hall");  // the place of each stay
    }
    // S6 begins at 04/02 00:00, after this moment, so only S4 is open.
    EXPECT_EQ(targets(q(GetSQL(17, "2026/04/01 23:00:00")), 6), (QStringList{"S4"}));  // not yet begun
    EXPECT_EQ(targets(q(GetSQL(17, "2026/04/02 09:00:00", {}, " ")), 6), (QStringList{"S4", "S6"}));
    EXPECT_EQ(targets(q(GetSQL(17, "2026/04/02 09:00:00", {}, "Hall")), 6), (QStringList{"S6"}));
    EXPECT_EQ(targets(q(GetSQL(17, kp::Depts{{"D01"}}, "2026/04/02 09:00:00")), 6), (QStringList{"S4"}));
    // The moment must be a full time; an hour alone is refused.
    EXPECT_THROW(GetSQL(17, "2026/04/02 9"), kp::DbError);
    EXPECT_THROW(GetSQL(17, "2026/04/02 09:00:00", {}, {}, "Dept = 'D01'"), kp::DbError);
}

TEST_F(Stays, ReportColumnsRowsAndLog) {
    kp::ReportFields f;
    // The two-digit year 26 is read as 2026, and memoColumns picks Memo2 and Memo4, placed after
    // nine fixed columns: 9+2 gives the 11 columns checked below.
    f.firstDay = "26/03/31";
    f.lastDay = "26/04/01";
    f.memoColumns = {false, true, false, true, false};
    kp::Rows r = q(GetSQL(19, f));
    ASSERT_EQ(r.columns.size(), 11);
    EXPECT_EQ(r.columns[9], "Memo2");
    EXPECT_EQ(r.columns[10], "Memo4");
    // By ID, then by day; S6 began after the last day, S5 before the first.
    EXPECT_EQ(sorted(col(r, 7)), (QStringList{"S1", "S2", "S3", "S4"}));
    EXPECT_EQ(col(r, 3).first(), "2026/03/31");
    EXPECT_EQ(col(r, 3).last(), "2026/04/01");
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r.text(i, 0), "A001");
        EXPECT_EQ(r.text(i, 1), "Sales");
        EXPECT_EQ(r.text(i, 2), "Alice");
        // Column 3 holds the day of in_date and column 4 the full time it comes from.
        EXPECT_EQ(r.text(i, 4).left(10), r.text(i, 3));
        EXPECT_EQ(r.text(i, 9), "A001-m2");
        EXPECT_EQ(r.text(i, 10), "4");
    }
    f.memoColumns = {true, true, true, true, true};
    f.lastDay = "2026/04/02";
    // A four-digit year is taken too; the third argument "1" keeps closed stays only, dropping the
    // open S4 and S6, and five memo columns make 9+5=14.
    r = q(GetSQL(19, f, Value(), "1"));  // closed stays only
    EXPECT_EQ(r.columns.size(), 14);
    EXPECT_EQ(sorted(col(r, 7)), (QStringList{"S1", "S2", "S3"}));
    // Without the closed-only argument the open S6 of department D02 is listed.
    EXPECT_EQ(sorted(col(q(GetSQL(19, f, kp::Depts{{"D02"}})), 7)), (QStringList{"S6"}));

    // As the report logs it; building it writes nothing.
    f.lastDay = "26/04/01";
    const QString shown = kp::StatementText(GetSQL(19, f));
    EXPECT_TRUE(shown.startsWith("SELECT")) << shown.toStdString();
    // The logged values end with the day after lastDay: 26/04/01 gives the bound '2026/04/02',
    // after the first day 2026/03/31.
    EXPECT_TRUE(shown.endsWith("['2026/03/31', '2026/04/02']")) << shown.toStdString();
    // No log file for the day appears in the fixture's directory.
    EXPECT_FALSE(QFile::exists(dir.filePath("kelvara20260401.log")));

    f.firstDay = "26/02/30";
    EXPECT_THROW(GetSQL(19, f), kp::DbError);
    f.firstDay = "26/04/01";
    EXPECT_THROW(GetSQL(19, f, "Dept = 'D01'"), kp::DbError);
    EXPECT_THROW(GetSQL(19), kp::DbError);
}

TEST_F(Stays, CorrectionsFromThePresenceList) {
    person("A003", "Dan", "D02");  // no stay open: the list may enter and reopen one
    kp::ZaisekiFields z{"Lecture"};
    // The loose time "2026/3/1 8:00" is stored as 2026/03/01 08:00:00, the key statement 37 uses
    // below.
    ASSERT_EQ(x(GetSQL(130, z, "A003", "2026/3/1 8:00", "", "", 0)), 1);
    kp::Rows r = q(GetSQL(37, "a003", "2026/03/01 08:00:00"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r.rows[0][2].isNull());  // empty exit and place are null
    EXPECT_TRUE(r.rows[0][3].isNull());
    EXPECT_EQ(r.text(0, 5), "Lecture");
    // Statement 140 sets the exit, filled out to seconds as 12:30:00, and the points to 8.
    EXPECT_EQ(x(GetSQL(140, "A003", "2026/03/01 08:00:00", "2026/03/01 12:30", {}, 8)), 1);
    r = q(GetSQL(37, "A003", "2026/03/01 08:00:00"));
    EXPECT_EQ(r.text(0, 2), "2026/03/01 12:30:00");
    EXPECT_EQ(r.text(0, 4), "8");
    EXPECT_EQ(x(GetSQL(140, "A003", "2026/03/01 08:00:00", Value::null(), {}, 8)), 1);
    EXPECT_TRUE(q(GetSQL(37, "A003", "2026/03/01 08:00:00")).rows[0][2].isNull());
    // Statement 142 replaces the target; the apostrophe is stored as typed.
    EXPECT_EQ(x(GetSQL(142, "A003", "2026/03/01 08:00:00", "It's")), 1);
    EXPECT_EQ(q(GetSQL(37, "A003", "2026/03/01 08:00:00")).text(0, 5), "It's");
    // A stay that does not exist changes nothing, without failure.
    EXPECT_EQ(x(GetSQL(140, "A003", "2026/03/01 08:00:01", "", {}, 1)), 0);
    EXPECT_EQ(x(GetSQL(142, "A003", "2026/03/01 08:00:01", "x")), 0);
    EXPECT_EQ(x(GetSQL(141, "A003", "2026/03/01 08:00:01")), 0);
    EXPECT_EQ(x(GetSQL(141, "A003", "2026/03/01 08:00:00")), 1);
    EXPECT_TRUE(q(GetSQL(37, "A003", "2026/03/01 08:00:00")).empty());

    // 2026 is no leap year, so 02/29 is refused, and "noon" is no time for the exit.
    for (const auto& bad : {std::make_pair("2026/02/29 08:00", ""), std::make_pair("2026/03/01 08:00", "noon")}) {
        EXPECT_THROW(GetSQL(130, z, "A003", bad.first, bad.second, "", 0), kp::DbError);
        EXPECT_THROW(GetSQL(140, "A003", bad.first, bad.second, {}, 0), kp::DbError);
    }
    EXPECT_THROW(GetSQL(130, "A003", "2026/03/01 08:00", "", "", 0), kp::DbError);
}

TEST_F(Stays, RecordImport) {
    person("A003", "Dan", "D02");  // no stay open: the import may store one
    // Statement 41 takes ID, in_date, exit, points, target and place; a null exit stores an open
    // stay.
    ASSERT_EQ(x(GetSQL(41, "A003", "2026/01/05 09:00:00", Value::null(), 3, "Study", "Annex")), 1);
    ASSERT_EQ(x(GetSQL(41, "A003", "2026/01/06 09:00:00", "2026/01/06 10:00:00", "", "", "Annex")), 1);
    kp::Rows r = q(GetSQL(37, "A003", "2026/01/05 09:00:00"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r.rows[0][2].isNull());
    EXPECT_EQ(r.text(0, 3), "Annex");
    EXPECT_EQ(r.text(0, 4), "3");
    EXPECT_EQ(r.text(0, 5), "Study");
    r = q(GetSQL(37, "A003", "2026/01/06 09:00:00"));
    EXPECT_TRUE(r.rows[0][4].isNull());  // marked values: empty gives null
    // Statement 38 deletes the stay by ID in any case and its in_date.
    EXPECT_EQ(x(GetSQL(38, "a003", "2026/01/05 09:00:00")), 1);
    EXPECT_TRUE(q(GetSQL(37, "A003", "2026/01/05 09:00:00")).empty());
    // January has 31 days, so the import refuses 01/32.
    EXPECT_THROW(GetSQL(41, "A003", "2026/01/32 09:00:00"), kp::DbError);
}

TEST_F(Stays, PurgeClosedStaysBeforeAMovedNow) {
    setNow(at("2026/04/01 09:00:00"));
    EXPECT_THROW(GetSQL(18, kp::Moment{kp::Now()}, "fortnight", -1), kp::DbError);
    EXPECT_EQ(x(GetSQL(18, kp::Moment{kp::Now()}, "m", -1)), 1);  // S5 ended before 2026/03/01 09:00
    EXPECT_EQ(x(GetSQL(18, kp::Moment{kp::Now()}, "d", -1)), 0);  // S2 ended after 2026/03/31 09:00
    EXPECT_EQ(x(GetSQL(18, kp::Moment{kp::Now()}, "h", 0)), 1);   // S2 ended before now
    // Count 1 of "yyyy" bounds 2027/04/01 09:00:00, after every exit still stored.
    EXPECT_EQ(x(GetSQL(18, kp::Moment{kp::Now()}, "yyyy", 1)), 2);  // S1 and S3; open stays are never purged
    // The three open stays, S4, S6 and NODEPT, are all that remain.
    EXPECT_EQ(q(GetSQL(35)).text(0, 0), "3");
}

TEST_F(Stays, PurgeCountOutOfRangeIsRefusedNeverNow) {
    setNow(at("2026/04/01 09:00:00"));
    struct Case { const char* unit; const char* count; const char* boundary; } cases[] = {
        {"h", "9000000000000000", nullptr},   // hours to seconds would overflow
        {"yyyy", "-4294967296", nullptr},     // cut to 32 bits this is 0: "now"
        {"m", "4294967295", nullptr},         // cut to 32 bits this is -1
        {"q", "1431655766", nullptr},         // times 3 leaves 32 bits
        {"s", "-9223372036854775807", nullptr},
        {"yyyy", "7974", nullptr},            // year 10000 has no canonical text
        {"yyyy", "-100", "1926/04/01 09:00:00"},
        {"ww", "-2", "2026/03/18 09:00:00"},
        {"n", "-90", "2026/04/01 07:30:00"},
        {"d", "-2026", "2020/09/13 09:00:00"},
    };
    for (const auto& c : cases) {
        if (!c.boundary) {
            // A count that overflows or gives no valid date throws rather than falling back to the
            // current time.
            EXPECT_THROW(GetSQL(18, kp::Moment{kp::Now()}, c.unit, QString(c.count)), kp::DbError) << c.unit << " " << c.count;
            continue;
        }
        // A count in range gives a statement whose only bound value is the boundary: two weeks
        // back from 04/01 09:00 gives 03/18, and -90 of "n" gives 07:30.
        const kp::Statement st = GetSQL(18, kp::Moment{kp::Now()}, c.unit, QString(c.count));
        ASSERT_EQ(st.values().size(), 1);
        EXPECT_EQ(st.values()[0].toString(), c.boundary) << c.unit << " " << c.count;
    }
}

TEST_F(Stays, PlacesDistinctAndOrdered) {
    stay("A002", "2026/01/01 00:00:00", "2026/01/01 01:00:00", "");
    // A null place, written straight into the table, differs from the empty place above.
    kp::RawSql(Db()).execute("INSERT INTO inout (id, in_date, out_date, prace) VALUES ('A002', '2026/01/02 00:00:00', "
                             "'2026/01/02 01:00:00', NULL)");
    // Places come back once each, null first, then in text order.
    const kp::Rows r = q(GetSQL(31));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_TRUE(r.rows[0][0].isNull());  // a stay without a place gives a null row first
    EXPECT_EQ(col(r, 0).mid(1), (QStringList{"", "Hall", "Lab"}));
}

using Messages = CatalogueTest;

TEST_F(Messages, UnreadOfAPerson) {
    const QStringList cols{"ID", "Name", "Msg", "ReadDate", "fontsize", "RegDate"};
    kp::Rows r = q(GetSQL(47, "a001"));  // no message at all: one row, message columns empty
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.columns, cols);
    EXPECT_EQ(r.text(0, 0), "A001");
    for (int c = 2; c < 6; ++c) EXPECT_EQ(r.text(0, c), "");
    x(GetSQL(50, kp::Moment{kp::Now()}, "A001", "first 'one'", 18));
    x(GetSQL(53, kp::Moment{kp::Now()}, "A001"));
    EXPECT_TRUE(q(GetSQL(47, "A001")).empty());  // only read messages: no row
    advance(60);
    x(GetSQL(50, kp::Moment{kp::Now()}, "A001", "second", 24));
    r = q(GetSQL(47, "A001"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.text(0, 2), "second");
    EXPECT_EQ(r.text(0, 4), "24");
    EXPECT_EQ(r.text(0, 5), "2026/04/01 09:01");
    // An unknown ID gives no row at all, unlike a known person without messages.
    EXPECT_TRUE(q(GetSQL(47, "NOBODY")).empty());
}

TEST_F(Messages, ReplaceAndDeleteTouchOnlyUnreadRows) {
    x(GetSQL(50, kp::Moment{kp::Now()}, "A001", "old", 10));
    x(GetSQL(53, kp::Moment{kp::Now()}, "A001"));
    // One read message and one unread draft, so the replace below has a choice.
    x(GetSQL(50, kp::Moment{kp::Now()}, "A001", "draft", 10));
    advance(3600);
    // Statement 49 replaces the unread message, ID in any case, with new text, font size and
    // RegDate, leaving the read one.
    EXPECT_EQ(x(GetSQL(49, kp::Moment{kp::Now()}, "a001", "it's new", 30)), 1);
    const kp::Rows unread = q(GetSQL(52, "A001"));
    ASSERT_EQ(unread.size(), 1u);  // still exactly one unread row
    EXPECT_EQ(unread.text(0, 2), "it's new");
    EXPECT_EQ(unread.text(0, 4), "30");
    EXPECT_EQ(unread.text(0, 5), "2026/04/01 10:00");
    // Statement 51 deletes the unread row only; the read message "old" survives.
    EXPECT_EQ(x(GetSQL(51, "A001")), 1);
    EXPECT_TRUE(q(GetSQL(52, "A001")).empty());
    EXPECT_EQ(kp::RawSql(Db()).query("SELECT Msg FROM MsgTable").text(0, 0), "old");
    EXPECT_THROW(GetSQL(50, kp::Moment{kp::Now()}, "A001", "x", "big"), kp::DbError);
}

TEST_F(Messages, ListByAgeAndReadState) {
    setNow(at("2026/02/20 12:00:00"));  // 40 days before the listing
    x(GetSQL(50, kp::Moment{kp::Now()}, "A001", "read40", 12));
    x(GetSQL(50, kp::Moment{kp::Now()}, "A002", "unread40", 12));
    x(GetSQL(50, kp::Moment{kp::Now()}, "GHOST", "nobody", 12));  // messages without a person are not listed
    x(GetSQL(53, kp::Moment{kp::Now()}, "A001"));
    setNow(at("2026/03/12 12:00:00"));  // 20 days before
    x(GetSQL(50, kp::Moment{kp::Now()}, "B100", "read20", 12));
    advance(60);
    x(GetSQL(53, kp::Moment{kp::Now()}, "B100"));
    setNow(at("2026/03/31 12:00:00"));
    x(GetSQL(50, kp::Moment{kp::Now()}, "A001", "unread1", 12));
    setNow(at("2026/04/01 12:00:00"));
    // With "" every message with a person is listed except read40, read 40 days before the
    // listing; read20 and the unread ones of any age stay.
    kp::Rows r = q(GetSQL(48, kp::Moment{kp::Now()}, ""));
    EXPECT_EQ(r.columns, (QStringList{"ID", "Name", "RegDate", "ReadDate", "fontsize", "Msg"}));
    EXPECT_EQ(col(r, 5).first(), "read20");  // read ones first, newest read first; unread after
    EXPECT_EQ(sorted(col(r, 5)), (QStringList{"read20", "unread1", "unread40"}));
    EXPECT_EQ(r.text(0, 2), "2026/03/12 12:00");
    EXPECT_EQ(r.text(0, 3), "2026/03/12 12:01");
    // The last row is unread, so its ReadDate is empty text.
    EXPECT_EQ(r.text(2, 3), "");
    EXPECT_EQ(sorted(col(q(GetSQL(48, kp::Moment{kp::Now()}, "1")), 5)), (QStringList{"unread1", "unread40"}));
}

}  // namespace
}  // namespace cattest
