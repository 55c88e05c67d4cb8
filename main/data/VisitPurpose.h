#pragma once
// The visit purposes of an entry: forty codes, "00001" to "00040", each with a name in group
// TARGET, and TARGET/STYLE, which says how the station asks when several are named.
#include <QString>

#include "main/data/Value.h"

namespace kp {

class Database;

// "00001" to "00040" exactly: the codes a purpose can have.
bool IsPurposeCode(const QString& code);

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
