/*
 * Converts between the stored purpose and style settings and the screen's TargetState. Changed
 * compares against a fresh FromSettings of what was loaded. Save checks the names, then builds
 * forty purpose rows plus the style row. It keeps only the rows ChangedRows finds different and
 * writes them through SaveSettings.
 */
#include "main/settings/TargetSettings.h"

#include "main/data/FieldText.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"

namespace kp {

// Index 0 gives "00001", index 39 gives "00040".
QString TargetSettings::Code(int index) { return QString::number(index + 1).rightJustified(5, QLatin1Char('0')); }

TargetState TargetSettings::FromSettings(const Settings& s) {
    TargetState t;
    // Without a stored style the state keeps -1, so no choice is shown.
    if (s.has(setting::TargetStyle)) t.style = s.targetsTyped() ? 0 : 1;
    // Code "00003" fills names[2].
    for (const PurposeRow& row : PurposeRows(s)) t.names[size_t(row.code.toInt() - 1)] = row.name;
    return t;
}

bool TargetSettings::Changed(const TargetState& state, const Settings& loaded) { return !(state == FromSettings(loaded)); }

SaveOutcome TargetSettings::Save(Database& db, const TargetState& t, const Settings& loaded) {
    // An empty first name returns entry 34 before any name length is checked.
    if (t.names[0].isEmpty()) return {34, {}};
    std::vector<SettingWrite> rows;
    for (int i = 0; i < kPurposes; ++i) {
        const QString field = QStringLiteral("%1の%2").arg(Code(i), LabelText(34));
        // The first name over kNameLength characters, counted by CharacterCount, refuses the whole
        // save.
        if (const qsizetype length = CharacterCount(t.names[size_t(i)]); length > kNameLength)
            return SaveOutcome::Refused(TooLongText(field, kNameLength, length));
        rows.push_back({.key1 = QLatin1String(setting::PurposeGroup), .key2 = Code(i), .value = t.names[size_t(i)], .field = field});
    }
    rows.push_back(WriteOf(setting::TargetStyle, t.style == 0 ? QStringLiteral("TEXT") : QStringLiteral("BUTTON"), LabelText(192)));
    return SaveSettings(db, ChangedRows(std::move(rows), loaded));
}

}  // namespace kp
