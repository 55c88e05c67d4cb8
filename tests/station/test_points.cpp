// Points of a stay, and the absence minutes of a stay.
#include <gtest/gtest.h>

#include "main/station/Leave.h"
#include "main/station/Points.h"
#include "tests/station/StationFixture.h"

namespace {

// Each test writes STAMP settings through the fixture and reads points back through kp::CalcStamp
// against the fixture's database.
class PointsTest : public kstest::StationFixture {
protected:
    // Writes both settings before every call, so each case runs with its own TIME and INTERVAL and
    // not with those left by the previous case.
    long long points(const char* time, const char* interval, double minutes) {
        setSetting("STAMP", "TIME", time);
        setSetting("STAMP", "INTERVAL", interval);
        return kp::CalcStamp(kp::Db(), minutes);
    }
};

TEST_F(PointsTest, Table) {
    struct Case {
        const char* time;
        const char* interval;
        double minutes;
        long long expected;
    };
    // The expectations follow ceil((stay − (TIME − INTERVAL)) / TIME), never below zero: TIME 60,
    // INTERVAL 10, stay 111 gives 61/60 = 1.02 → 2, while stay 50 gives 0 → 0. An empty or
    // non-numeric INTERVAL acts as 0.
    const Case cases[] = {
        {"60", "10", -5, 0},   {"60", "10", 0, 0},     {"60", "10", 50, 0},   {"60", "10", 51, 1},
        {"60", "10", 110, 1},  {"60", "10", 111, 2},   {"60", "10", 170, 2},  {"60", "10", 171, 3},
        {"60", "10", 50.5, 1}, {"60", "0", 60, 0},     {"60", "0", 61, 1},    {"60", "0", 120, 1},
        {"60", "0", 121, 2},   {"60", "70", 0, 1},     {"60", "-5", 65, 0},   {"60", "-5", 66, 1},
        // Four decimal places before rounding up: 1/30000 is nothing.
        {"30000", "0", 30001, 0}, {"30000", "0", 60001, 1},
        // Points off, and settings that are not usable: never a division by zero.
        {"0", "", 500, 0},     {"0", "abc", 500, 0},   {"", "10", 500, 0},    {"abc", "10", 500, 0},
        {"00", "10", 500, 0},  {"0.0", "10", 500, 0},  {"60", "", 61, 1},     {"60", "x", 121, 2},
        {"1.5", "0", 3, 1},    {"1.5", "0", 3.1, 2},
    };
    for (const Case& c : cases) {
        // Names the failing case, since the loop runs every case under one test.
        SCOPED_TRACE(QStringLiteral("TIME %1 INTERVAL %2 stay %3").arg(c.time, c.interval).arg(c.minutes).toStdString());
        EXPECT_EQ(points(c.time, c.interval, c.minutes), c.expected);
    }
}

TEST_F(PointsTest, SettingsAreReadAtEveryCallAndAMissingRowKeepsTheLastValue) {
    EXPECT_EQ(points("60", "10", 111), 2);
    setSetting("STAMP", "TIME", "30");
    EXPECT_EQ(kp::CalcStamp(kp::Db(), 111), 4);  // (111-20)/30 = 3.03 → 4
    kp::Db().execute("DELETE FROM Ini WHERE KEY1 = 'STAMP' AND KEY2 = 'INTERVAL'");
    EXPECT_EQ(kp::CalcStamp(kp::Db(), 111), 4);  // INTERVAL 10 still in force
    kp::Db().execute("DELETE FROM Ini WHERE KEY1 = 'STAMP'");
    // Clearing the run's StampTime makes the next call behave as if TIME had never been read in
    // this run.
    kp::StationRun().StampTime = kp::Value();
    EXPECT_EQ(kp::CalcStamp(kp::Db(), 111), 0);  // never read in this run: no points, no failure
}

// The stay is matched by person and exact entry time; "p1" finding P1's row shows the person match
// ignores case.
TEST_F(PointsTest, GetLeaveTime) {
    const kp::Value in("2026/04/01 09:00:00");
    EXPECT_EQ(kp::GetLeaveTime(kp::Db(), "P1", in).toText(), "0");  // no absence row
    kp::Db().execute("INSERT INTO leave VALUES ('P1', ?, '2026/04/01 09:10:00', NULL, 0)", {in.toText()});
    // A row with no return time yet counts as zero minutes away.
    EXPECT_EQ(kp::GetLeaveTime(kp::Db(), "P1", in).toText(), "0");  // still away
    kp::Db().execute("UPDATE leave SET leave_out_date = '2026/04/01 09:30:00', leave_time = 20");
    EXPECT_EQ(kp::GetLeaveTime(kp::Db(), "p1", in).toText(), "20");
    kp::Db().execute("UPDATE leave SET leave_time = NULL");
    // A NULL leave_time comes back as a null value, not as zero.
    EXPECT_TRUE(kp::GetLeaveTime(kp::Db(), "P1", in).isNull());
    EXPECT_EQ(kp::GetLeaveTime(kp::Db(), "P1", kp::Value("2026/04/01 09:00:01")).toText(), "0");  // another stay
}

}  // namespace
