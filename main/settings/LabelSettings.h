#pragma once
// The rules of the label texts: the site's own names for thirteen buttons and six person
// fields, each the value2 of a MENULABEL or DATALABEL row whose value1 is the default name.
#include <QString>
#include <array>

#include "main/data/Settings.h"
#include "main/data/SettingsWriter.h"

namespace kp {

class Settings;

struct LabelRowInfo {
    const char* key1;
    const char* key2;
    const char* box;      // the text box that holds the name
    const char* caption;  // the designed caption beside it, also the default name of a new row
};
inline constexpr int kLabelRows = int(setting::LabelRows.size());
const std::array<LabelRowInfo, kLabelRows>& LabelRows();

using LabelTexts = std::array<QString, kLabelRows>;

class LabelSettings {
public:
    // value2 of each row of the table (a later row of a pair wins); empty without a row.
    static LabelTexts FromSettings(const Settings& settings);
    // In one transaction the names that differ from what `loaded` (the rows the screen was loaded
    // from) holds, each while the table still holds what was loaded (ChangedRows): value2 of an
    // existing row; a missing row is inserted with its default name and the text.
    static SaveOutcome Save(Database& db, const LabelTexts& texts, const Settings& loaded);
};

}  // namespace kp
