#pragma once
// The local clock and the program folder, both replaceable by tests.
#include <QDateTime>
#include <QString>
#include <functional>

namespace kp {

// The computer's local time, to the second. SQLite's own 'now' is UTC, so every "now" that a
// statement needs is read here once and bound.
QDateTime Now();
// Tests set a clock; an empty function restores the real one.
void SetClock(std::function<QDateTime()> clock);

// The folder of the executable, which holds Label.ini, data/, sound/ and the daily logs.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);  // tests, and programs run from a copied folder

}  // namespace kp
