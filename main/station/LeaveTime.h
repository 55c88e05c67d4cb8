#pragma once
// The absence minutes of a stay, as the pass reads them (no dialog: the leave-method question is
// Leave.h's).
#include "main/data/Value.h"

namespace kp {

class Database;

// leave_time of the stay's absence row as stored (a null stays null); 0 without an absence row.
// The two values go unchanged to statement 43. Throws DbError.
Value GetLeaveTime(Database& db, const Value& personCode, const Value& inDate);

}  // namespace kp
