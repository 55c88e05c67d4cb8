/*
 * Reads the visit purposes from the TARGET settings. PurposeRows keeps the rows whose key is a
 * purpose code. PrepareTarget counts the named ones and keeps TARGET/STYLE in the static behind
 * LastTargetStyle.
 */
#include "main/data/VisitPurpose.h"

#include "main/data/Catalogue.h"
#include "main/data/Database.h"
#include "main/data/Settings.h"

namespace kp {

bool IsPurposeCode(const QString& code) {
    if (code.size() != 5) return false;
    for (QChar c : code)
        if (c < '0' || c > '9') return false;
    // Five digits alone would let "00000" and "00041" through, so the number must also be within
    // 1..40.
    const int n = code.toInt();
    return n >= 1 && n <= kPurposes;
}

std::vector<PurposeRow> PurposeRows(const Settings& settings) {
    std::vector<PurposeRow> rows;
    for (const Settings::Row& r : settings.group(QLatin1String(setting::PurposeGroup)))
        if (IsPurposeCode(r.key2)) rows.push_back({r.key2, r.value1});
    return rows;
}

Value& LastTargetStyle() {
    static Value style;
    return style;
}

PurposeAsk PrepareTarget(Database& db, Value& selected) {
    const Settings s = Settings::Load(db);
    Value& style = LastTargetStyle();
    int named = 0;
    selected = QStringLiteral("00001");
    // A missing STYLE row leaves the style from an earlier call.
    if (s.has(setting::TargetStyle)) style = s.text(setting::TargetStyle);
    for (const PurposeRow& r : PurposeRows(s)) {
        if (r.name.isEmpty()) continue;
        // With several purposes named, selected ends as the last of them.
        selected = r.name;
        ++named;
    }
    if (named <= 1) return PurposeAsk::None;
    return style.toText() == QLatin1String("TEXT") ? PurposeAsk::ByCode : PurposeAsk::ByButton;
}

Value GetTargetName(Database& db, const QString& code) {
    const Rows rows = db.query(GetSQL(StmtTargetName, code));
    if (rows.empty()) return Value();
    return rows[0][0];
}

}  // namespace kp
