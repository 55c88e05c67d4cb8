/*
 * Builds, once, a table that pairs each row of setting::LabelRows with the text box that shows it,
 * then reads and writes the label names through that table by index, so texts[i] always belongs to
 * row i. FromSettings takes each row's value2, and Save turns every row into a write that
 * ChangedRows cuts to the ones differing from `loaded` before SaveSettings stores them.
 */
#include "main/settings/LabelSettings.h"

#include "main/data/Settings.h"

namespace kp {

const std::array<LabelRowInfo, kLabelRows>& LabelRows() {
    // The boxes of the rows of setting::LabelRows, in their order.
    static constexpr std::array<const char*, kLabelRows> boxes = {
        "Text1", "Text2", "Text3", "Text6", "Text7", "Text4", "Text5", "Text8", "Text9", "Text16",
        "Text17", "Text18", "Text19", "Text10", "Text11", "Text12", "Text13", "Text14", "Text15"};
    // Filled on the first call by an immediately invoked lambda; a function-local static is
    // initialised only once, even under concurrent first calls.
    static const std::array<LabelRowInfo, kLabelRows> rows = [] {
        std::array<LabelRowInfo, kLabelRows> r{};
        for (size_t i = 0; i < r.size(); ++i) {
            const setting::LabelRow& row = setting::LabelRows[i];
            r[i] = {row.key1, row.key2, boxes[i], row.caption};
        }
        return r;
    }();
    return rows;
}

LabelTexts LabelSettings::FromSettings(const Settings& s) {
    LabelTexts texts;
    for (size_t i = 0; i < LabelRows().size(); ++i)
        texts[i] = s.value2(QLatin1String(LabelRows()[i].key1), QLatin1String(LabelRows()[i].key2));
    return texts;
}

SaveOutcome LabelSettings::Save(Database& db, const LabelTexts& texts, const Settings& loaded) {
    std::vector<SettingWrite> rows;
    for (size_t i = 0; i < LabelRows().size(); ++i) {
        const LabelRowInfo& r = LabelRows()[i];
        const QString caption = QString::fromUtf8(r.caption);
        // The caption serves as the field name of the write and, through .first, as the default
        // name a missing row is inserted with.
        rows.push_back({.key1 = QLatin1String(r.key1), .key2 = QLatin1String(r.key2), .value = texts[i], .field = caption,
                        .second = true, .first = caption});
    }
    return SaveSettings(db, ChangedRows(std::move(rows), loaded));
}

}  // namespace kp
