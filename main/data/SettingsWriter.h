#pragma once
// The one writer of settings rows, which checks each row against its declaration, writes in one
// transaction and then tells the program once which keys changed; the number checks of typed
// counts; and the outcome a save reports.
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace kp {

class Database;
class Settings;
struct SettingDef;

// A row to write; `field` names its box in a refusal (the pair's keys when empty).
struct SettingWrite {
    QString key1, key2, value, field;
    // With `guarded`, the row is written only while the table still holds what the screen loaded
    // (`loaded`; nullopt: there was no row); another program's change since refuses the save.
    bool guarded = false;
    std::optional<QString> loaded{};
    // With `second`, `value` (and what is compared with `loaded`) is value2, and a missing pair
    // is inserted with `first` as its value1.
    bool second = false;
    QString first{};
};
// A declared setting with the value to write; a check box's state as "1" or "0".
SettingWrite WriteOf(const SettingDef& setting, const QString& value, const QString& field = {});
QString BoxState(bool ticked);
// The name a change notice gives a pair: "SYSTEM/INTERVAL".
QString SettingKey(const QString& key1, const QString& key2);
QString SettingKey(const SettingDef& setting);

// What a screen's save writes: of `rows` (what its boxes hold now) only those whose value differs
// from what `loaded` (the rows the screen read when it loaded) holds, or whose row was missing;
// each guarded by what was loaded. Every settings screen saves its frames through it.
std::vector<SettingWrite> ChangedRows(std::vector<SettingWrite> rows, const Settings& loaded);

// How a save ended: MsgText entry `msg` (12 saved, 30 failed, 31 refused) and, on a line of its
// own below the entry, `text`: what failed, or which box was refused and what it takes.
struct SaveOutcome {
    int msg = 12;
    QString text;
    bool changedElsewhere = false;  // refused: another program changed a guarded row
    bool saved() const { return msg == 12; }
    // Shows the failure's Japanese reason and leaves its technical text in the daily log.
    static SaveOutcome Failed(const std::exception& e);
    static SaveOutcome Refused(const QString& reason) { return {31, reason}; }
};

// The one way a settings change is stored: `write` runs in one transaction, and after the commit
// SettingsEvents().changed(keys) is emitted once (never for an empty `keys`), so screens holding
// copies take them again. `write` may look up what decides the change and refuse it by returning
// an outcome: nothing is written or announced then, and that outcome is returned. A throw rolls
// everything back, is returned as entry 30 and announces nothing.
SaveOutcome CommitSettings(Database& db, const QStringList& keys,
                           const std::function<std::optional<SaveOutcome>()>& write);

// The rows through CommitSettings: a pair that exists gets the value in value1 (value2 for a
// `second` row; every row of the pair), a missing pair is inserted with an empty value2 (a
// `second` row: `first` and the value). A row of a setting declared with a
// range is first checked: empty is stored as the fallback when the range says so, and a value
// the range does not hold (empty, full-width digits, a number outside it, a whole setting's
// fraction) refuses the whole save with entry 31, naming the field and the range. Inside the
// transaction a guarded row whose pair no longer holds what was loaded refuses the whole save,
// naming each such field and what it holds now, unless it now holds the value to write. A refusal writes and announces nothing.
SaveOutcome SaveSettings(Database& db, std::vector<SettingWrite> rows);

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
