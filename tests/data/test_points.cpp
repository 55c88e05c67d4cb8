// Points of a stay.
#include <gtest/gtest.h>

#include "main/data/Points.h"
#include "tests/support/Fixture.h"
#include "main/data/RawSql.h"

namespace {

class PointsTest : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        kp::LastStampSettings() = {};
    }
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
    const Case cases[] = {
        {"60", "10", -5, 0},   {"60", "10", 0, 0},     {"60", "10", 50, 0},   {"60", "10", 51, 1},
        {"60", "10", 110, 1},  {"60", "10", 111, 2},   {"60", "10", 170, 2},  {"60", "10", 171, 3},
        {"60", "10", 50.5, 1}, {"60", "0", 60, 0},     {"60", "0", 61, 1},    {"60", "0", 120, 1},
        {"60", "0", 121, 2},
        // A negative leeway asks for more than TIME before the first point: 70 minutes earn nothing.
        {"60", "-10", 61, 0},  {"60", "-10", 70, 0},   {"60", "-10", 71, 1},  {"60", "-10", 121, 1},
        {"60", "-10", 130, 1}, {"60", "-10", 131, 2},  {"60", "-10", 0, 0},   {"60", "-10", -20, 0},
        {"60", "-60", 120, 0}, {"60", "-60", 121, 1},  {"60", "-1e3", 1060, 0}, {"60", "-1e3", 1061, 1},
        // A leeway beyond TIME gives points from the start; a stay no longer than the leeway
        // less TIME still earns nothing, never a negative count.
        {"60", "70", 0, 1},    {"60", "70", -10, 0},   {"60", "70", -11, 0},  {"60", "70", -9, 1},
        {"60", "70", 50, 1},   {"60", "70", 51, 2},    {"60", "130", -70, 0}, {"60", "130", -69, 1},
        // Read by their declared kind, the leading number, within the declared range (a negative
        // TIME is unreadable: no points).
        {"30分", "0", 61, 2},  {"30 min", "5分", 56, 2}, {"1e1", "0", 21, 2},  {"60", "-5分", 66, 1},
        {"-60", "0", 500, 0},
        // Four decimal places before rounding up: 1/30000 is nothing.
        {"30000", "0", 30001, 0}, {"30000", "0", 60001, 1},
        // Points off, and settings that are not usable: never a division by zero.
        {"0", "", 500, 0},     {"0", "abc", 500, 0},   {"", "10", 500, 0},    {"abc", "10", 500, 0},
        {"00", "10", 500, 0},  {"0.0", "10", 500, 0},  {"60", "", 61, 1},     {"60", "x", 121, 2},
        {"1.5", "0", 3, 1},    {"1.5", "0", 3.1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("TIME %1 INTERVAL %2 stay %3").arg(c.time, c.interval).arg(c.minutes).toStdString());
        EXPECT_EQ(points(c.time, c.interval, c.minutes), c.expected);
    }
}

TEST_F(PointsTest, SettingsAreReadAtEveryCallAndAMissingRowKeepsTheLastValue) {
    EXPECT_EQ(points("60", "10", 111), 2);
    setSetting("STAMP", "TIME", "30");
    EXPECT_EQ(kp::CalcStamp(kp::Db(), 111), 4);  // (111-20)/30 = 3.03 → 4
    kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = 'STAMP' AND KEY2 = 'INTERVAL'");
    EXPECT_EQ(kp::CalcStamp(kp::Db(), 111), 4);  // INTERVAL 10 still in force
    kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = 'STAMP'");
    kp::LastStampSettings().StampTime = kp::Value();
    EXPECT_EQ(kp::CalcStamp(kp::Db(), 111), 0);  // never read in this run: no points, no failure
}

}  // namespace
