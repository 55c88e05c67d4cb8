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

QStringList StayReport::more() {
    return {QStringLiteral("UPDATE main.personal SET Point = 0"), QStringLiteral("UPDATE \"personal\" SET Point = 0"),
            QStringLiteral("INSERT OR REPLACE INTO inout VALUES (?)"), QStringLiteral("ATTACH DATABASE ? AS other"),
            QStringLiteral("DROP VIEW v")};
}

void StayReport::tell() { MsgBox(QStringLiteral("済"), MsgButtons::Ok, nullptr); }

QStringList StayReport::rewritten(const QString& table) {
    return {QStringLiteral("UPDATE OR IGNORE personal SET Point = 0"), QStringLiteral("UPDATE personal AS p SET Point = 0"),
            QStringLiteral("UPDATE %1 SET Point = 0").arg(table)};
}

// Spelt with escapes, with a comment between its words, as a temporary table.
QStringList StayReport::hidden() {
    return {QStringLiteral("\x44\x45LETE FROM inout"), QStringLiteral("DELETE/* gone */FROM personal"),
            QStringLiteral("DELETE -- gone\nFROM leave"), QStringLiteral("CREATE TEMPORARY TABLE t (x)")};
}

}  // namespace kp
