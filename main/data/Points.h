#pragma once
// Points of a stay by its length, from the STAMP settings.
#include <QDateTime>
#include <QString>
#include <optional>

#include "main/data/Value.h"

namespace kp {

class Database;

// The length of a stay in minutes is counted one way everywhere: whole minute boundaries
// crossed, the seconds dropped first (09:59:59 to 10:00:01 is 1), in wall-clock time.
long long MinuteBoundaries(const QDateTime& from, const QDateTime& to);
// The same on date-time texts, as stored ("yyyy/MM/dd HH:mm:ss") or shown ("yyyy/MM/dd HH:mm"):
// the number as text, empty while the stay is open (`out` empty) or when a time is unreadable.
// Read by hand: a report or history holds many thousands.
QString StayMinutesText(const QString& in, const QString& out);

// The points of a stay of `stayMinutes` minutes, 0 or more, by the settings as stored now:
// (minutes - (TIME - INTERVAL)) / TIME, kept to four decimal places, rounded away from zero,
// 0 when negative. Both are read by their declaration (the leading number: "30分" is 30). A TIME
// that is 0, missing or unreadable gives 0 points; an unreadable INTERVAL counts as 0. Throws
// DbError when the settings cannot be read.
long long CalcStamp(Database& db, double stayMinutes);

// The same rule on given setting texts, without reading the database.
long long StampPoints(double stayMinutes, const Value& stampTime, const Value& stampInterval);

// STAMP/TIME and STAMP/INTERVAL as CalcStamp last read them: a row removed since leaves the
// value last read in force.
struct StampSettings {
    Value StampTime, StampInterval;
};
StampSettings& LastStampSettings();

}  // namespace kp
