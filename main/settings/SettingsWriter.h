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

// A row to write; `field` names its box in a refusal (the pair's keys when empty).
struct SettingWrite {
    QString key1, key2, value, field;
};
// A declared setting with the value to write; a check box's state as "1" or "0".
SettingWrite WriteOf(const SettingDef& setting, const QString& value, const QString& field = {});
QString BoxState(bool ticked);

// How a save ended: MsgText entry `msg` (12 saved, 30 failed, 31 refused) and, on a line of its
// own below the entry, `text`: what failed, or which box was refused and what it takes.
struct SaveOutcome {
    int msg = 12;
    QString text;
    bool saved() const { return msg == 12; }
    // Shows the failure's Japanese reason and leaves its technical text in the daily log.
    static SaveOutcome Failed(const std::exception& e);
    static SaveOutcome Refused(const QString& reason) { return {31, reason}; }
};

// The one way a settings change is stored: `write` runs in one transaction, and after the commit
// SettingsEvents().changed() is emitted once, so screens holding copies take them again. A throw
// rolls everything back, is returned as entry 30 and announces nothing.
SaveOutcome CommitSettings(Database& db, const std::function<void()>& write);

// The rows through CommitSettings: a pair that exists gets the value in value1 (every row of the
// pair), a missing pair is inserted with an empty value2. A row of a setting declared with a
// range is first checked: empty is stored as the fallback when the range says so, and a value
// the range does not hold (empty, full-width digits, a number outside it) refuses the whole save
// with entry 31, naming the field and the range (nothing written or announced).
SaveOutcome SaveSettings(Database& db, std::vector<SettingWrite> rows);

// A count typed into a box: a whole number of 0 or more, blanks around it allowed.
bool IsWholeCount(const QString& text);
// Whether a text holds full-width digits (０ to ９), which no number reading takes.
bool HasWideDigits(const QString& text);
// What a ranged setting takes, as a refusal names it: "0～9999の数値", "1以上の整数".
QString AllowedText(const SettingDef& setting);
// The reason a typed value is refused: the field and what it takes; for a text with full-width
// digits, that the digits are to be typed half-width.
QString NumberRefusal(const QString& field, const QString& allowed, const QString& typed);

// The text a screen shows for an outcome: the entry, and below it the outcome's text.
QString OutcomeText(const SaveOutcome& outcome);

}  // namespace kp
