/*
 * Runs the stay's absence statement and returns the first row's leave_time, found by name and read
 * from position 4 otherwise.
 */
#include "main/station/LeaveTime.h"

#include "main/data/Catalogue.h"

namespace kp {

Value GetLeaveTime(Database& db, const Value& personCode, const Value& inDate) {
    const Rows rows = db.query(GetSQL(StmtLeavesOfStay, personCode, inDate));
    if (rows.empty()) return Value(0);
    int col = rows.column(QStringLiteral("leave_time"));
    if (col < 0) col = 4;
    return rows[0][static_cast<size_t>(col)];
}

}  // namespace kp
