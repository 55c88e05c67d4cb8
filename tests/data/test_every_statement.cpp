// One run of every statement number of the catalogue on a small database.
#include <QRegularExpression>
#include <set>

#include "tests/data/CatalogueFixture.h"
#include "main/data/RawSql.h"
#include "main/data/Clock.h"

namespace cattest {
namespace {

using EveryStatement = CatalogueTest;

// Each case builds its statement, checks that every '?' has a bound value, runs it on the
// fixture's small database and compares the columns of a query; the set of numbers met must then
// equal the index exactly.
TEST_F(EveryStatement, RunsAndGivesItsColumns) {
    stay("A001", "2026/04/01 08:00:00");
    // Statements 44 and 50 run on A001 before any case, so the cases start from the database these
    // changes leave beside the stay made above.
    Db().execute(GetSQL(44, kp::Moment{kp::Now()}, "A001", "2026/04/01 08:00:00"));
    Db().execute(GetSQL(50, kp::Moment{kp::Now()}, "A001", "hello", 12));
    // Captured by reference in cases 5 and 7, which both build from this one person P9, the ID
    // that case 15 also passes.
    kp::PersonFields person;
    person.id = "P9";
    person.points = "0";
    person.department = "D01|Sales";
    // Passed to statement 19: two dates and five flags.
    const kp::ReportFields report{"26/04/01", "26/04/30", {true, false, false, false, true}};
    // The same moment as the stay made for A001 above, reused by every case that names that stay.
    const QString in = "2026/04/01 08:00:00";

    // The builder is a function so that the statement is made inside the loop, under the trace of
    // its number.
    struct Case {
        int number;
        std::function<kp::Statement()> build;
        int columns;  // of a query; -1 for a change
    };
    // The cases run in this order on one database, so each sees what earlier changes left; moving
    // a case can change which rows a later statement finds.
    const std::vector<Case> cases = {
        {-2, [] { return GetSQL(-2, "ADMIN"); }, 1},
        {-1, [] { return GetSQL(-1); }, 1},
        {0, [] { return GetSQL(0, "ADMIN"); }, 1},
        {1, [] { return GetSQL(1, "", ""); }, 20},
        {1001, [] { return GetSQL(1001, "A001"); }, 19},
        {1101, [] { return GetSQL(1101, "", ""); }, 20},
        {1102, [] { return GetSQL(1102, "D01"); }, 1},
        {2, [] { return GetSQL(2); }, 3},
        {3, [] { return GetSQL(3, "A001"); }, 20},
        {4, [] { return GetSQL(4, "A001"); }, 1},
        {5, [&] { return GetSQL(5, person); }, -1},
        {6, [] { return GetSQL(6); }, 3},
        {7, [&] { return GetSQL(7, person); }, -1},
        {8, [] { return GetSQL(8); }, 4},
        {81, [] { return GetSQL(81, "ADMIN"); }, 4},
        {82, [] { return GetSQL(82, ""); }, 4},
        {9, [] { return GetSQL(9, "ADMIN"); }, -1},
        {91, [] { return GetSQL(91, "NONE", "NONE2"); }, -1},
        {10, [] { return GetSQL(10, "5", "TIME", "STAMP"); }, -1},
        {101, [] { return GetSQL(101, "t", "TITLE", "INFORMATION", ""); }, -1},
        {102, [] { return GetSQL(102, "TARGET", "00001", "Study", ""); }, -1},
        {11, [] { return GetSQL(11, "", "TIME", "STAMP"); }, -1},
        {12, [] { return GetSQL(12, "A001"); }, 6},
        {1013, [] { return GetSQL(1013, "A001"); }, 1},
        {13, [] { return GetSQL(13, kp::Moment{kp::Now()}, "A002"); }, -1},
        {130, [&] { return GetSQL(130, kp::ZaisekiFields{"Study"}, "A002", "2026/03/01 08:00:00", "2026/03/01 09:00:00", "", 0); }, -1},
        {14, [&] { return GetSQL(14, kp::Moment{kp::Now()}, "A001", in, 1); }, -1},
        {140, [&] { return GetSQL(140, "A001", in, "2026/04/01 09:00:00", {}, 2); }, -1},
        {141, [] { return GetSQL(141, "A002", "2026/03/01 08:00:00"); }, -1},
        {142, [&] { return GetSQL(142, "A001", in, "Study"); }, -1},
        {15, [] { return GetSQL(15, "P9"); }, -1},
        {16, [] { return GetSQL(16, "2026/04", "1"); }, 8},
        {17, [] { return GetSQL(17, "2026/04/01 09:00:00"); }, 8},
        {18, [] { return GetSQL(18, kp::Moment{kp::Now()}, "yyyy", -10); }, -1},
        {19, [&] { return GetSQL(19, report); }, 11},
        {20, [] {
             // Statement 20 takes a single vector of 19 values; only the first, P8, is set, the
             // rest empty strings.
             std::vector<Value> row(19, Value(""));
             row[0] = "P8";
             return GetSQL(20, row);
         }, -1},
        {21, [] { return GetSQL(21, "OP1", "1"); }, -1},
        {22, [] { return GetSQL(22, "OP1", "11"); }, -1},
        {23, [] { return GetSQL(23, "OP1"); }, -1},
        {24, [] { return GetSQL(24, "ADMIN"); }, 1},
        {25, [] { return GetSQL(25, "D03", "Three"); }, -1},
        {26, [] { return GetSQL(26, "D03", "3"); }, -1},
        {27, [] { return GetSQL(27, "D03"); }, -1},
        {28, [] { return GetSQL(28, "D01"); }, 5},
        {29, [] { return GetSQL(29, "OP1"); }, -1},
        {30, [] { return GetSQL(30, "OP1", "D01"); }, -1},
        {31, [] { return GetSQL(31); }, 1},
        {32, [] { return GetSQL(32, "A001", 2); }, -1},
        {33, [] { return GetSQL(33, kp::Moment{kp::Now()}, 1); }, 8},
        {34, [] { return GetSQL(34, "00001"); }, 1},
        {35, [] { return GetSQL(35); }, 1},
        {36, [] { return GetSQL(36, "SYSTEM", "NAME1"); }, 4},
        {37, [&] { return GetSQL(37, "A001", in); }, 6},
        {38, [] { return GetSQL(38, "A001", "2026/01/01 00:00:00"); }, -1},
        {39, [] { return GetSQL(39, "A001"); }, 19},
        {40, [] { return GetSQL(40, "00001"); }, 1},
        {41, [] { return GetSQL(41, "A002", "2026/01/01 08:00:00", "2026/01/01 09:00:00", 0, ""); }, -1},
        {43, [&] { return GetSQL(43, "A001", in); }, 5},
        {44, [] { return GetSQL(44, kp::Moment{kp::Now()}, "A002", "2026/01/01 08:00:00"); }, -1},
        {45, [&] { return GetSQL(45, kp::Moment{kp::Now()}, "A001", in, 3); }, -1},
        {47, [] { return GetSQL(47, "A001"); }, 6},
        {48, [] { return GetSQL(48, kp::Moment{kp::Now()}); }, 6},
        {49, [] { return GetSQL(49, kp::Moment{kp::Now()}, "A001", "m", 12); }, -1},
        {50, [] { return GetSQL(50, kp::Moment{kp::Now()}, "A002", "m", 12); }, -1},
        {51, [] { return GetSQL(51, "A002"); }, -1},
        {52, [] { return GetSQL(52, "A001"); }, 6},
        {53, [] { return GetSQL(53, kp::Moment{kp::Now()}, "A001"); }, -1},
    };
    // No case below builds 42 or 46, so without them here the final comparison with the index
    // would fail.
    std::set<int> covered = {42, 46};  // the fixture made leave and MsgTable with them
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const kp::Statement s = c.build();
        EXPECT_EQ(s.number, c.number);
        // Counts every '?' in the text, so a '?' inside a string literal of the SQL would also
        // break this equality.
        EXPECT_EQ(s.text().count('?'), s.values().size());
        // A negative column count means a change, run through x; any other count means a query,
        // run through q.
        if (c.columns < 0) {
            EXPECT_NO_THROW(x(s));
        } else {
            kp::Rows r;
            // If the query throws, r stays empty and the column check below fails as well.
            EXPECT_NO_THROW(r = q(s));
            EXPECT_EQ(r.columns.size(), c.columns);
        }
        // Inserted whether or not the case passed, so a failing statement is reported once and not
        // again as missing from the index.
        covered.insert(c.number);
    }
    // The expected numbers: 0 to 53 plus the fifteen listed here, 69 in all, of which 42 and 46
    // come from the fixture.
    std::set<int> index = {-2, -1, 81, 82, 91, 101, 102, 130, 140, 141, 142, 1001, 1013, 1101, 1102};
    for (int n = 0; n <= 53; ++n) index.insert(n);
    EXPECT_EQ(covered, index);
}

// The moment of a change, and every boundary counted back from it, is the one the caller gave,
// whatever the clock says; a statement that needs one and is given none fails before it runs.
TEST(StatementMoment, BoundAsGivenAndNeverReadFromTheClock) {
    // A moment years away from any clock reading, so a bound value taken from the clock cannot
    // match it.
    const QDateTime given(QDate(2030, 1, 2), QTime(3, 4, 5));
    const QString in = "2026/04/01 08:00:00";
    // The bound is the text expected among the values: for 18 with -1 the given moment one day
    // back, 2030/01/01 03:04:05; for 48 one month back, 2029/12/02 03:04:05; for 33 a date alone.
    struct Case { int number; std::vector<kp::Value> p; QString bound; } cases[] = {
        {13, {"A001"}, "2030/01/02 03:04:05"},
        {14, {"A001", in, 1}, "2030/01/02 03:04:05"},
        {18, {"d", -1}, "2030/01/01 03:04:05"},
        {33, {2}, "2030/01/01"},
        {44, {"A001", in}, "2030/01/02 03:04:05"},
        {45, {"A001", in, 3}, "2030/01/02 03:04:05"},
        {48, {}, "2029/12/02 03:04:05"},
        {49, {"A001", "m", 12}, "2030/01/02 03:04:05"},
        {50, {"A001", "m", 12}, "2030/01/02 03:04:05"},
        {53, {"A001"}, "2030/01/02 03:04:05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        std::vector<kp::Value> p = c.p;
        // Pads with default values so the one call below can pass five arguments for every case.
        p.resize(5);
        const kp::Statement st = kp::GetSQL(c.number, kp::Moment{given}, p[0], p[1], p[2], p[3], p[4]);
        QStringList values;
        for (const QVariant& v : st.values()) values << v.toString();
        // Checked by membership, since the boundary may sit at any position among the bound
        // values.
        EXPECT_TRUE(values.contains(c.bound)) << values.join(", ").toStdString();
        // The same call without a Moment must throw DbError rather than fall back to the clock.
        EXPECT_THROW(kp::GetSQL(c.number, p[0], p[1], p[2], p[3], p[4]), kp::DbError);
    }
}

// Each number sits next to one the index holds (54 after 53, 80 and 83 around 81 and 82, -3 below
// -2), so a range taken too widely shows here.
TEST_F(EveryStatement, NumbersOutsideTheIndexGiveAnEmptyStatement) {
    for (int n : {54, 55, 80, 83, 100, 103, 131, 143, 1000, 1002, -3}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(GetSQL(n, "x").isEmpty());
    }
}

TEST_F(EveryStatement, TheStationStatementsNeverScanATable) {
    const std::vector<kp::Statement> statements = {
        GetSQL(3, "A001"), GetSQL(12, "A001"), GetSQL(1013, "A001"), GetSQL(13, kp::Moment{kp::Now()}, "A001"), GetSQL(14, kp::Moment{kp::Now()}, "A001", "2026/04/01 08:00:00", 1),
        GetSQL(32, "A001", 1), GetSQL(33, kp::Moment{kp::Now()}, 1), GetSQL(35), GetSQL(43, "A001", "2026/04/01 08:00:00"),
        GetSQL(45, kp::Moment{kp::Now()}, "A001", "2026/04/01 08:00:00", 1), GetSQL(52, "A001"), GetSQL(53, kp::Moment{kp::Now()}, "A001"), GetSQL(1001, "A001"),
        GetSQL(17, "2026/04/01 09:00:00"), GetSQL(16, "2026/04", "1"),
    };
    // Matches any plan step that starts with "SCAN " unless "CONSTANT" follows, so a full table
    // scan fails while a constant row does not.
    const QRegularExpression scan("^SCAN (?!CONSTANT)");
    for (const kp::Statement& st : statements) {
        SCOPED_TRACE(st.number);
        // The plan is made with the statement's own values bound, as it runs in use.
        const kp::Rows plan = kp::RawSql(Db()).query("EXPLAIN QUERY PLAN " + st.text(), st.values());
        for (size_t i = 0; i < plan.size(); ++i) {
            // The last column of the plan holds the text of the step.
            const QString step = plan.text(i, plan.columns.size() - 1);
            EXPECT_FALSE(scan.match(step).hasMatch()) << step.toStdString();
        }
    }
}

// The look at every start for IDs of an older version: each statement runs, and the stays are
// read along their index, one step per person, never stay by stay.
TEST_F(EveryStatement, StoredIdStatementsRunAndReadTheStaysByIndex) {
    // The journal table is made first, since some cases read or fold IDs in it.
    x(GetSQL(kp::StmtJournalCreate));
    // A stay under a full-width ID, which the fold changes turn into AB1, as checked after the
    // loop.
    stay(QString::fromUtf8("ＡＢ１"), "2026/04/01 08:00:00");
    const std::vector<std::pair<int, int>> cases = {  // number, columns of a query (-1: a change)
        {kp::StmtPeopleIdsToFold, 2}, {kp::StmtStayIdsToFold, 1}, {kp::StmtLeaveIdsToFold, 1},
        {kp::StmtMsgIdsToFold, 1}, {kp::StmtJournalIdsToFold, 1}, {kp::StmtFoldPersonId, -1},
        {kp::StmtFoldStayId, -1}, {kp::StmtFoldLeaveId, -1}, {kp::StmtFoldMsgId, -1}, {kp::StmtFoldJournalId, -1},
        {kp::StmtTableHasColumn, 1}, {kp::StmtLeaveOfId, 1}, {kp::StmtMakeLeaveDuplicate, -1},
        {kp::StmtCopyLeaveToDuplicate, -1}, {kp::StmtDropLeaveOfId, -1},
    };
    for (const auto& [number, columns] : cases) {
        SCOPED_TRACE(number);
        // Changes take "AB1" and the old full-width ID, except StmtFoldPersonId, which takes 1 as
        // its second value; every query takes the table and column names MsgTable and id.
        const kp::Statement s = columns < 0 ? GetSQL(number, "AB1", number == kp::StmtFoldPersonId ? kp::Value(1) : kp::Value(QString::fromUtf8("ＡＢ１")))
                                            : GetSQL(number, "MsgTable", "id");
        EXPECT_EQ(s.text().count('?'), s.values().size());
        if (columns < 0) {
            EXPECT_NO_THROW(x(s));
        } else {
            kp::Rows r;
            EXPECT_NO_THROW(r = q(s));
            EXPECT_EQ(r.columns.size(), columns);
        }
    }
    EXPECT_EQ(kp::RawSql(Db()).query("SELECT 1 FROM inout WHERE id = 'AB1'").size(), 1u);
    const kp::Rows plan = kp::RawSql(Db()).query("EXPLAIN QUERY PLAN " + GetSQL(kp::StmtStayIdsToFold).text());
    int searches = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        const QString step = plan.text(i, plan.columns.size() - 1);
        if (!step.contains("inout")) continue;
        // Any step that touches inout must read only through a covering index.
        EXPECT_TRUE(step.startsWith("SEARCH inout USING COVERING INDEX")) << step.toStdString();
        ++searches;
    }
    // Exactly two steps touch inout; a third would mean another pass over the stays.
    EXPECT_EQ(searches, 2);
}

}  // namespace
}  // namespace cattest

namespace cattest {
namespace {

// Start-up runs EnsureIndexes every time: running it again changes nothing.
TEST_F(EveryStatement, IndexesAreMadeOnce) {
    // Run once here so that the names read below are those EnsureIndexes leaves, whatever the
    // fixture made.
    kp::EnsureIndexes(Db());
    auto names = [] {
        // Only names starting with ix are read, so the ux unique indexes are not compared; sorting
        // keeps the comparison free of the order SQLite returns them in.
        QStringList n = col(kp::RawSql(Db()).query("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'ix%'"), 0);
        n.sort();
        return n;
    };
    const QStringList first = names();
    EXPECT_TRUE(first.contains("ix_inout_stays"));
    EXPECT_TRUE(first.contains("ix_msg_id"));
    // A second run must leave the same names; this compares names only, so an index dropped and
    // made again under its name would pass.
    kp::EnsureIndexes(Db());
    EXPECT_EQ(names(), first);
}

}  // namespace
}  // namespace cattest
