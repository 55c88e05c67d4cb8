#pragma once
// What every settings screen shares: the one writer of settings rows, which checks each row
// against its declaration, writes in one transaction and then tells the program once; the
// number checks of typed counts; and the outcome a save reports.
#include <QString>
#include <exception>
#include <functional>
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

// How a save ended: MsgText entry `msg` (12 saved, 30 failed with `error`, else the refusal).
struct SaveOutcome {
    int msg = 12;
    QString error;
    bool saved() const { return msg == 12; }
    static SaveOutcome Failed(const std::exception& e) { return {30, QString::fromStdString(e.what())}; }
};

// The one way a settings change is stored: `write` runs in one transaction, and after the commit
// SettingsEvents().changed() is emitted once, so screens holding copies take them again. A throw
// rolls everything back, is returned as entry 30 and announces nothing.
SaveOutcome CommitSettings(Database& db, const std::function<void()>& write);

// The rows through CommitSettings: a pair that exists gets the value in value1 (every row of the
// pair), a missing pair is inserted with an empty value2. A row of a setting declared with a
// range is first checked: empty is stored as the fallback when the range says so, and a value
// the range does not hold refuses the whole save with entry 31 (nothing written or announced).
SaveOutcome SaveSettings(Database& db, std::vector<SettingWrite> rows);

// A count typed into a box: a whole number of 0 or more, blanks around it allowed.
bool IsWholeCount(const QString& text);

// The text a screen shows for an outcome: entry 30 is followed by a line break and the error.
QString OutcomeText(const SaveOutcome& outcome);

}  // namespace kp
