#pragma once
// Points of a stay by its length, from the STAMP settings.
#include "main/data/Value.h"

namespace kp {

class Database;

// The points of a stay of `stayMinutes` minutes, 0 or more, by the settings as stored now:
// (minutes - (TIME - INTERVAL)) / TIME, kept to four decimal places, rounded away from zero,
// 0 when negative. A TIME that is 0, empty, missing or not a number gives 0 points; an INTERVAL
// that is empty or not a number counts as 0. Throws DbError when the settings cannot be read.
long long CalcStamp(Database& db, double stayMinutes);

// The same rule on given setting texts, without reading the database.
long long StampPoints(double stayMinutes, const Value& stampTime, const Value& stampInterval);

}  // namespace kp
