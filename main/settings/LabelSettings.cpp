#include "main/settings/LabelSettings.h"

#include "main/data/Settings.h"

namespace kp {

const std::array<LabelRowInfo, kLabelRows>& LabelRows() {
    static const std::array<LabelRowInfo, kLabelRows> rows = {{
        {"MENULABEL", "0001", "Text1", "入退室"},
        {"MENULABEL", "0002", "Text2", "権限設定"},
        {"MENULABEL", "0003", "Text3", "在籍者"},
        {"MENULABEL", "0004", "Text6", "ﾒﾝﾊﾞｰ"},
        {"MENULABEL", "0005", "Text7", "基本設定"},
        {"MENULABEL", "0006", "Text4", "ﾒｰﾙ送信"},
        {"MENULABEL", "0007", "Text5", "在室時間"},
        {"MENULABEL", "0008", "Text8", "ﾗﾍﾞﾙ設定"},
        {"MENULABEL", "0009", "Text9", "ログアウト"},
        {"MENULABEL", "0010", "Text16", "カード読込"},
        {"MENULABEL", "0011", "Text17", "カード読込　停止"},
        {"MENULABEL", "0012", "Text18", "登録"},
        {"MENULABEL", "0013", "Text19", "ｸﾞﾙｰﾌﾟ"},
        {"DATALABEL", "0001", "Text10", "氏名(2)"},
        {"DATALABEL", "0002", "Text11", "備考(1)"},
        {"DATALABEL", "0003", "Text12", "備考(2)"},
        {"DATALABEL", "0004", "Text13", "備考(3)"},
        {"DATALABEL", "0005", "Text14", "備考(4)"},
        {"DATALABEL", "0006", "Text15", "備考(5)"},
    }};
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
        rows.push_back({.key1 = QLatin1String(r.key1), .key2 = QLatin1String(r.key2), .value = texts[i], .field = caption,
                        .second = true, .first = caption});
    }
    return SaveSettings(db, ChangedRows(std::move(rows), loaded));
}

}  // namespace kp
