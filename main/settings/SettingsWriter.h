#pragma once
// What every settings screen shares: writing a group of rows in one transaction, the number
// checks of typed settings, and the outcome a save reports.
#include <QString>
#include <vector>

namespace kp {

class Database;
struct SettingDef;

struct SettingWrite {
    QString key1, key2, value;
};
// A declared setting with the value to write; a check box's state as "1" or "0".
SettingWrite WriteOf(const SettingDef& setting, const QString& value);
QString BoxState(bool ticked);

// Writes the rows in one transaction: a pair that exists gets the value in value1 (every row of
// the pair), a missing pair is inserted with an empty value2. Throws DbError; nothing is kept.
void WriteSettings(Database& db, const std::vector<SettingWrite>& rows);

// A count typed into a box: a whole number of 0 or more, blanks around it allowed.
bool IsWholeCount(const QString& text);
// A repeat interval: after blanks, digits whose number is 0 to 9999; what follows them is kept
// as typed ("30分" is 30). A text without leading digits is refused.
bool IsInterval(const QString& text);

// How a save ended: MsgText entry `msg` (12 saved, 30 failed with `error`, else the refusal).
struct SaveOutcome {
    int msg = 12;
    QString error;
    bool saved() const { return msg == 12; }
    static SaveOutcome Failed(const std::exception& e) { return {30, QString::fromStdString(e.what())}; }
};

// The text a screen shows for an outcome: entry 30 is followed by a line break and the error.
QString OutcomeText(const SaveOutcome& outcome);

}  // namespace kp
