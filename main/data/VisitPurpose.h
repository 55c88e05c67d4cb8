#pragma once
// The visit purposes of an entry: forty codes, "00001" to "00040", each with a name in group
// TARGET, and TARGET/STYLE, which says how the station asks when several are named.
#include <QString>
#include <vector>

#include "main/data/Value.h"

namespace kp {

class Database;
class Settings;

inline constexpr int kPurposes = 40;

// "00001" to "00040" exactly: the codes a purpose can have, for the station, the presence screen
// and the purposes settings screen alike.
bool IsPurposeCode(const QString& code);

// One TARGET row whose key is a purpose code; the name may be empty (no such purpose).
struct PurposeRow {
    QString code;
    QString name;
};
// The purpose rows of the settings in code order; rows whose key is not a purpose code are
// none. What the station asks among and what the presence screen offers.
std::vector<PurposeRow> PurposeRows(const Settings& settings);

enum class PurposeAsk { None, ByCode, ByButton };
// Reads the TARGET rows (statement 8): `selected` = "00001" when no purpose is named, the name
// when one is; says by TARGET/STYLE which dialog decides when several are named.
// Rows whose code is not a purpose code are skipped.
PurposeAsk PrepareTarget(Database& db, Value& selected);
// value1 of TARGET/code as stored (a null stays null); an empty value when there is no row.
Value GetTargetName(Database& db, const QString& code);

// TARGET/STYLE as PrepareTarget last read it: a row removed since leaves it in force.
Value& LastTargetStyle();

}  // namespace kp
