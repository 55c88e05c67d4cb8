// The statements the station runs on every card: people, stays, absences and messages.
#include "tests/data/CatalogueFixture.h"
#include "main/data/RawSql.h"
#include "main/data/Clock.h"

namespace cattest {
namespace {

using Station = CatalogueTest;

// Runs the station's statements against the fixture catalogue: GetSQL builds a statement from a
// number and its arguments, q runs it for rows and x for the count of changed rows, and a refused
// argument throws kp::DbError. Tests pin the clock with setNow, at and advance so stored times are
// exact to the second; without setNow the fixture clock starts at 2026/04/01 09:00:00. Stays are
// opened by statement 13 and closed by 14, keyed by person and in_date, and statements 12, 35 and
// 1013 read them back, so each test depends on that order of calls.
TEST_F(Station, EveryStationStatementRunsWithItsColumns) {
    const QStringList stayCols{"id", "in_date", "out_date", "prace", "stamp", "target"};
    const QStringList personCols{"ID", "Name", "Name2", "Mail", "Birthday", "Sex", "Addr", "Tel", "Tel2", "Memo1",
                                 "Memo2", "Memo3", "Memo4", "Memo5", "MailSend", "Dept", "title", "bora", "stamp"};
    const QStringList unreadCols{"ID", "Name", "Msg", "ReadDate", "fontsize", "RegDate"};
    EXPECT_EQ(q(GetSQL(3, "A001")).columns, personCols + QStringList{"DeptName"});
    EXPECT_EQ(q(GetSQL(1001, "A001")).columns, personCols);
    EXPECT_EQ(q(GetSQL(12, "A001")).columns, stayCols);
    EXPECT_EQ(q(GetSQL(33, kp::Moment{kp::Now()}, 1)).columns,
              (QStringList{"id", "Name", "DeptName", "in_date", "out_date", "stamp", "target", "prace"}));
    EXPECT_EQ(q(GetSQL(35)).columns.size(), 1);
    EXPECT_EQ(q(GetSQL(43, "A001", "2026/04/01 09:00:00")).columns,
              (QStringList{"id", "in_date", "leave_in_date", "leave_out_date", "leave_time"}));
    EXPECT_EQ(q(GetSQL(52, "A001")).columns, unreadCols);
    // With no place or target given, statement 13 still opens a stay for A001 at the fixture's
    // starting time, 09:00:00.
    EXPECT_EQ(x(GetSQL(13, kp::Moment{kp::Now()}, "A001")), 1);
    // That in_date is the stay just opened, so statement 14 closes it and one row changes.
    EXPECT_EQ(x(GetSQL(14, kp::Moment{kp::Now()}, "A001", "2026/04/01 09:00:00", 3)), 1);
    EXPECT_EQ(x(GetSQL(32, "A001", 3)), 1);
    EXPECT_EQ(x(GetSQL(44, kp::Moment{kp::Now()}, "A001", "2026/04/01 09:00:00")), 1);
    EXPECT_EQ(x(GetSQL(45, kp::Moment{kp::Now()}, "A001", "2026/04/01 09:00:00", 5)), 1);
    EXPECT_EQ(x(GetSQL(53, kp::Moment{kp::Now()}, "A001")), 0);
}

TEST_F(Station, EntryThenExitToTheSecond) {
    setNow(at("2026/04/01 09:00:00"));
    ASSERT_EQ(x(GetSQL(13, kp::Moment{kp::Now()}, "A001", "Room 1", "Study")), 1);
    advance(1);
    // The schema allows a person one open stay, whatever the spelling of the ID.
    EXPECT_THROW(x(GetSQL(13, kp::Moment{kp::Now()}, "a001", "Room 1")), kp::DbError);
    // Closing the first stay with 2 points is what lets the next one open.
    EXPECT_EQ(x(GetSQL(14, kp::Moment{kp::Now()}, "A001", "2026/04/01 09:00:00", 2)), 1);
    ASSERT_EQ(x(GetSQL(13, kp::Moment{kp::Now()}, "a001", "Room 1")), 1);  // the next stay, in the same second

    kp::Rows r = q(GetSQL(12, "A001"));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r.text(0, 1), "2026/04/01 09:00:01");  // newest first
    EXPECT_EQ(r.text(1, 1), "2026/04/01 09:00:00");
    // The newer stay is still open, so its out_date is null, not empty text.
    EXPECT_TRUE(r.rows[0][2].isNull());
    EXPECT_EQ(r.text(1, 2), "2026/04/01 09:00:01");
    EXPECT_EQ(r.text(1, 3), "Room 1");
    EXPECT_EQ(r.text(1, 4), "2");
    EXPECT_EQ(r.text(1, 5), "Study");
    // A target left out is stored as empty text rather than null.
    EXPECT_EQ(r.text(0, 5), "");
    EXPECT_FALSE(r.rows[0][5].isNull());
    // Statement 35 counts the open stays of everyone: here only the 09:00:01 one.
    EXPECT_EQ(q(GetSQL(35)).text(0, 0), "1");
    EXPECT_EQ(q(GetSQL(1013, "a001")).text(0, 0), "2026/04/01 09:00:01");  // the open one

    // Close a stay by the in_date read back: exactly that stay changes, never one closed already.
    advance(3600);
    // The 09:00:00 stay is already closed, so it matches nothing and keeps its 2 points.
    EXPECT_EQ(x(GetSQL(14, kp::Moment{kp::Now()}, "A001", r.text(1, 1), 5)), 0);
    EXPECT_EQ(x(GetSQL(14, kp::Moment{kp::Now()}, "A001", r.text(0, 1), 2)), 1);
    r = q(GetSQL(12, "A001"));
    // 09:00:01 plus the 3600 seconds advanced gives the exit 10:00:01.
    EXPECT_EQ(r.text(0, 2), "2026/04/01 10:00:01");
    EXPECT_EQ(r.text(0, 4), "2");
    EXPECT_EQ(r.text(1, 2), "2026/04/01 09:00:01");
    EXPECT_EQ(q(GetSQL(35)).text(0, 0), "0");
    EXPECT_TRUE(q(GetSQL(1013, "A001")).empty());

    // A key that is not the stored second finds nothing; a key that is no date-time fails.
    kp::RawSql(Db()).execute("UPDATE inout SET out_date = NULL WHERE in_date = '2026/04/01 09:00:01'");
    // 09:00:02 is one second off every stored in_date, so nothing matches though a stay is open
    // again.
    EXPECT_EQ(x(GetSQL(14, kp::Moment{kp::Now()}, "A001", "2026/04/01 09:00:02", 1)), 0);
    EXPECT_EQ(x(GetSQL(14, kp::Moment{kp::Now()}, "A001", "2026/4/1 9:00:01", 1)), 1);  // same instant, loosely written
    // April has 30 days; the bad key throws while GetSQL builds the statement, before anything
    // runs.
    EXPECT_THROW(GetSQL(14, kp::Moment{kp::Now()}, "A001", "2026/04/31 09:00:01", 1), kp::DbError);
    EXPECT_THROW(GetSQL(14, kp::Moment{kp::Now()}, "A001", "", 1), kp::DbError);
    EXPECT_THROW(GetSQL(14, kp::Moment{kp::Now()}, "A001", r.text(0, 1), "x"), kp::DbError);
    EXPECT_THROW(GetSQL(14, kp::Moment{kp::Now()}, "A001", r.text(0, 1), 3e9), kp::DbError);  // points are 32-bit
}

TEST_F(Station, PersonWithDepartment) {
    // The ID matches whatever its case, and the stored spelling A001 comes back.
    kp::Rows r = q(GetSQL(3, "a001"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.text(0, 0), "A001");
    // Column 19 is DeptName, appended after the nineteen person columns.
    EXPECT_EQ(r.text(0, 19), "Sales");
    EXPECT_TRUE(q(GetSQL(3, "B100")).empty());  // no department: nobody, for the station
    // Statement 39 finds the person without a department, where statement 3 does not.
    EXPECT_EQ(q(GetSQL(39, "B100")).size(), 1u);
    kp::RawSql(Db()).execute("UPDATE personal SET Dept = 'D99' WHERE ID = 'A002'");
    EXPECT_TRUE(q(GetSQL(3, "A002")).empty());  // a department that does not exist
    EXPECT_TRUE(q(GetSQL(3, "NOBODY")).empty());
}

TEST_F(Station, PersonForMail) {
    EXPECT_EQ(q(GetSQL(1001, "a001")).size(), 1u);
    // The third argument narrows by name: "lic" occurs in Alice's name, "Bob" does not.
    EXPECT_EQ(q(GetSQL(1001, "A001", "lic")).size(), 1u);
    EXPECT_TRUE(q(GetSQL(1001, "A001", "Bob")).empty());
    // Department codes match whatever their case, and any one code in the list is enough.
    EXPECT_EQ(q(GetSQL(1001, kp::Depts{{"d01", "D02"}}, "A001")).size(), 1u);
    EXPECT_TRUE(q(GetSQL(1001, kp::Depts{{"D02"}}, "A001")).empty());
    EXPECT_TRUE(q(GetSQL(1001, kp::Depts{{"D01"}}, "B100")).empty());
    person("N1", Value::null(), "D01");
    EXPECT_TRUE(q(GetSQL(1001, "N1")).empty());  // a person without a name gets no mail
    // A department condition as text is refused, never run.
    EXPECT_THROW(GetSQL(1001, "A001", {}, "Dept in ('D01') or 1=1"), kp::DbError);
}

TEST_F(Station, AddPoints) {
    kp::RawSql(Db()).execute("UPDATE personal SET stamp = NULL WHERE ID = 'B100'");
    struct Case {
        QString id;
        Value points;
        QString total;
    };
    // Each case adds to the total left by the one before: 5, 5+0=5, 5-7=-2, and -2 plus the text
    // "3" gives 1; B100's null total plus 4 gives 4.
    const std::vector<Case> cases = {
        {"A001", 5, "5"}, {"a001", 0, "5"}, {"A001", -7, "-2"}, {"A001", "3", "1"},
        {"B100", 4, "4"},  // a total never set counts from 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(x(GetSQL(32, c.id, c.points)), 1);
        // Column 18 of statement 39's row is stamp, the running total.
        EXPECT_EQ(q(GetSQL(39, c.id)).text(0, 18), c.total);
    }
    EXPECT_THROW(GetSQL(32, "A001", "1.5"), kp::DbError);
    EXPECT_THROW(GetSQL(32, "A001", "ten"), kp::DbError);
    EXPECT_EQ(x(GetSQL(32, "NOBODY", 1)), 0);
}

TEST_F(Station, HistoryDaysAroundMidnight) {
    setNow(at("2026/04/02 00:00:05"));
    stay("A001", "2026/03/31 12:00:00", "2026/03/31 13:00:00");
    stay("A001", "2026/04/01 23:59:59");                       // yesterday, still open
    stay("A002", "2026/04/02 00:00:01", "2026/04/02 00:00:04", "Lab", 2, "Study");
    stay("B100", "2026/04/02 00:00:02");                       // no department: never listed
    // A span of 1 counts from today's midnight, so only A002's stay at 00:00:01 is listed; A001's
    // began at 23:59:59.
    kp::Rows r = q(GetSQL(33, kp::Moment{kp::Now()}, 1));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.text(0, 0), "A002");
    EXPECT_EQ(r.text(0, 1), "Bob");
    EXPECT_EQ(r.text(0, 2), "Lab");
    // Times in this list are cut to the minute, so 00:00:01 and 00:00:04 both read 00:00.
    EXPECT_EQ(r.text(0, 3), "2026/04/02 00:00");
    EXPECT_EQ(r.text(0, 4), "2026/04/02 00:00");
    EXPECT_EQ(r.text(0, 5), "2");
    EXPECT_EQ(r.text(0, 6), "Study");
    EXPECT_EQ(r.text(0, 7), "Lab");
    // Two days reach back to 2026/04/01 00:00, taking the open 23:59:59 stay but not the one of
    // 03/31.
    r = q(GetSQL(33, kp::Moment{kp::Now()}, 2));
    EXPECT_EQ(col(r, 3), (QStringList{"2026/04/02 00:00", "2026/04/01 23:59"}));  // newest first
    EXPECT_EQ(r.text(1, 4), "");
    // The span may come as text holding a number; three days reach the 03/31 stay.
    EXPECT_EQ(q(GetSQL(33, kp::Moment{kp::Now()}, "3")).size(), 3u);
    EXPECT_THROW(GetSQL(33, kp::Moment{kp::Now()}, "x"), kp::DbError);
}

TEST_F(Station, AbsenceWithinAStay) {
    const QString in = "2026/04/01 08:00:00";
    stay("A001", in);
    setNow(at("2026/04/01 10:00:00"));
    // The absence begins now, 10:00:00, inside the stay found by its in_date 08:00:00.
    EXPECT_EQ(x(GetSQL(44, kp::Moment{kp::Now()}, "A001", in)), 1);
    EXPECT_THROW(x(GetSQL(44, kp::Moment{kp::Now()}, "a001", in)), kp::DbError);  // twice in one second: the key refuses it
    kp::Rows r = q(GetSQL(43, "A001", in));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.text(0, 2), "2026/04/01 10:00:00");
    EXPECT_TRUE(r.rows[0][3].isNull());
    EXPECT_EQ(r.text(0, 4), "0");
    advance(25 * 60);
    // The end time is now, 10:25:00, and leave_time takes the 25 minutes passed in as given.
    EXPECT_EQ(x(GetSQL(45, kp::Moment{kp::Now()}, "a001", in, 25)), 1);
    r = q(GetSQL(43, "A001", in));
    EXPECT_EQ(r.text(0, 3), "2026/04/01 10:25:00");
    EXPECT_EQ(r.text(0, 4), "25");
    // An in_date one second off names no stay: the lookup is empty and ending an absence changes
    // nothing.
    EXPECT_TRUE(q(GetSQL(43, "A001", "2026/04/01 08:00:01")).empty());
    EXPECT_EQ(x(GetSQL(45, kp::Moment{kp::Now()}, "A001", "2026/04/01 08:00:01", 1)), 0);
}

TEST_F(Station, MessageShownOnceThenRead) {
    setNow(at("2026/04/01 08:00:00"));
    ASSERT_EQ(x(GetSQL(50, kp::Moment{kp::Now()}, "A001", "007", 20)), 1);
    kp::Rows r = q(GetSQL(52, "a001"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.text(0, 0), "A001");
    EXPECT_EQ(r.text(0, 1), "Alice");
    EXPECT_EQ(r.text(0, 2), "007");  // a message is text, never a number
    EXPECT_EQ(r.text(0, 3), "");
    EXPECT_EQ(r.text(0, 4), "20");
    EXPECT_EQ(r.text(0, 5), "2026/04/01 08:00");
    advance(60);
    // Read at 08:01:00 after the advance; statement 52 lists only unread messages, so this one
    // drops out.
    EXPECT_EQ(x(GetSQL(53, kp::Moment{kp::Now()}, "A001")), 1);
    EXPECT_TRUE(q(GetSQL(52, "A001")).empty());
    EXPECT_EQ(kp::RawSql(Db()).query("SELECT ReadDate FROM MsgTable").text(0, 0), "2026/04/01 08:01:00");
    EXPECT_EQ(x(GetSQL(53, kp::Moment{kp::Now()}, "A001")), 0);  // read rows stay as they are
}

}  // namespace
}  // namespace cattest
