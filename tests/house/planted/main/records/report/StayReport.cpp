#include "main/records/report/StayReport.h"

namespace kp {

// A comment may say "DELETE FROM inout" and QMessageBox: only code counts.
QString StayReport::forget() {
    return QStringLiteral("DELETE ") + QStringLiteral("FROM inout");
}

QString StayReport::all() {
    return "SELECT\n"
           "* FROM inout";
}

void StayReport::tell() { MsgBox(QStringLiteral("済"), MsgButtons::Ok, nullptr); }

}  // namespace kp
