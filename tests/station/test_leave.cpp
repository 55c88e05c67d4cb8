// The absence minutes of a stay.
#include <gtest/gtest.h>

#include "main/station/Leave.h"
#include "tests/station/StationFixture.h"
#include "main/data/RawSql.h"

namespace {

class LeaveTest : public kstest::StationFixture {};

// GetLeaveTime finds the absence by person and stay entry time: "p1" finds P1's row, a NULL
// leave_time comes back null, and an entry one second off counts as no absence, giving "0".
TEST_F(LeaveTest, GetLeaveTime) {
    const kp::Value in("2026/04/01 09:00:00");
    EXPECT_EQ(kp::GetLeaveTime(kp::Db(), "P1", in).toText(), "0");  // no absence row
    kp::RawSql(kp::Db()).execute("INSERT INTO leave VALUES ('P1', ?, '2026/04/01 09:10:00', NULL, 0)", {in.toText()});
    EXPECT_EQ(kp::GetLeaveTime(kp::Db(), "P1", in).toText(), "0");  // still away
    // The stored leave_time is returned as it stands; the dates are not used to work it out.
    kp::RawSql(kp::Db()).execute("UPDATE leave SET leave_out_date = '2026/04/01 09:30:00', leave_time = 20");
    EXPECT_EQ(kp::GetLeaveTime(kp::Db(), "p1", in).toText(), "20");
    kp::RawSql(kp::Db()).execute("UPDATE leave SET leave_time = NULL");
    EXPECT_TRUE(kp::GetLeaveTime(kp::Db(), "P1", in).isNull());
    EXPECT_EQ(kp::GetLeaveTime(kp::Db(), "P1", kp::Value("2026/04/01 09:00:01")).toText(), "0");  // another stay
}

}  // namespace
