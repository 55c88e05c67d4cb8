/*
 * Builds the station's settings from the settings rows in three stages. First it logs one progress
 * line per recognised row, in row order. Next it reads each value through Settings, which checks
 * ranges and falls back, logging each value that fell back. Last it logs the numbers and colours
 * that had no row at all. Load runs the query and, on failure, keeps the settings passed as last.
 */
#include "main/station/StationSettings.h"

#include <QHash>
#include <cmath>

#include "main/data/Catalogue.h"
#include "main/data/CommonFunction.h"
#include "main/data/Settings.h"
#include "main/data/SettingsWriter.h"
#include "main/data/TextTables.h"
#include "main/shell/Style.h"

namespace kp {

StationSettings StationSettings::FromRows(const Rows& rows, bool log) {
    using namespace setting;
    const Settings t = Settings::FromRows(rows);
    StationSettings s;
    auto line = [log](const QString& text) {
        if (log) WriteLog(QStringLiteral("入退室画面 ") + text);
    };
    auto fellBack = [&line](const SettingDef& d, const QString& stored, const QString& used) {
        line(QStringLiteral("設定値不正 %1/%2 \"%3\" → %4")
                 .arg(QLatin1String(d.key1), QLatin1String(d.key2), stored, used));
    };

    // The screen's progress lines, one for each row read, in the order read.
    static const QHash<QString, QString> lines = {
        {SettingKey(MsgIn), QStringLiteral("MESSAGE IN")},
        {SettingKey(MsgOut), QStringLiteral("MESSAGE OUT")},
        {SettingKey(MsgCIn), QStringLiteral("MESSAGE CIN")},
        {SettingKey(MsgCOut), QStringLiteral("MESSAGE COUT")},
        {SettingKey(TargetStyle), QStringLiteral("Target_Style Set ")},
        {SettingKey(InSound), QStringLiteral("INSOUND ")},
        {SettingKey(OutSound), QStringLiteral("OUTSOUND ")},
        {SettingKey(Interval), QStringLiteral("Interval Set ")},
        {SettingKey(AutoRead), QStringLiteral("wFelica Set ")},
        {SettingKey(DigitChk), QStringLiteral("DIGITCHK Set ")},
        {SettingKey(FontSize), QStringLiteral("wFONT Set ")},
        {SettingKey(History), QStringLiteral("wHistory Set ")},
        {SettingKey(MaxNum), QStringLiteral("MaxNumOfRooms Set ")},
        {SettingKey(MaxMsg), QStringLiteral("MaxNumOfMsg Set ")},
        {SettingKey(Refused), QStringLiteral("MaxNumOfRefused Set ")},
        {SettingKey(Leaving), QStringLiteral("LeavingMode Set ")},
        {SettingKey(AnotherWindows), QStringLiteral("AnotherWindows Set ")},
        {SettingKey(WaitSec), QStringLiteral("WAITSEC Set ")},
    };
    // The key is the first two columns joined by "/". A key that appears twice logs twice, and
    // rows with other keys log nothing.
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString key = rows.text(i, 0) + QLatin1Char('/') + rows.text(i, 1);
        const QString v = rows.text(i, 2);
        if (key == SettingKey(MailNotices)) {
            // Only "0" or "1" produce a mail line; any other value logs nothing here.
            if (v == QLatin1String("0") || v == QLatin1String("1"))
                line(v == QLatin1String("1") ? QStringLiteral("MailMode True") : QStringLiteral("MailMode False"));
        } else if (key == SettingKey(InputMode)) {
            // Only the exact value "Felica" logs True; any other value, including an empty one,
            // logs False.
            line(v == QLatin1String("Felica") ? QStringLiteral("Exec_Read True") : QStringLiteral("Exec_Read False"));
        } else if (const auto it = lines.constFind(key); it != lines.cend()) {
            line(*it);
        }
    }

    s.msgIn = t.text(MsgIn);
    s.msgOut = t.text(MsgOut);
    s.msgCIn = t.text(MsgCIn);
    s.msgCOut = t.text(MsgCOut);
    s.mailMode = t.flag(MailNotices);
    s.noticeText = t.text(NoticeText);
    s.targetStyle = t.text(TargetStyle);
    // readButton stays unset when the row is absent, so that case stays distinct from a row that
    // turns the button off.
    if (t.has(InputMode)) s.readButton = t.felicaMode();
    s.inSoundPath = t.inSoundPath();
    s.outSoundPath = t.outSoundPath();
    s.autoRead = t.autoRead();
    s.name1 = t.name1();
    s.name2 = t.name2();
    // For example, "A|B" becomes "A\r\nB".
    s.fullText = ReplaceAll(t.text(MaxMsg), QStringLiteral("|"), QStringLiteral("\r\n"));
    s.refused = t.flag(Refused);
    s.leaving = t.flag(Leaving);
    s.anotherWindows = t.flag(AnotherWindows);

    // A number outside its declared range falls back like one that cannot be read.
    auto ranged = [&](const SettingDef& d) {
        // A missing value falls back silently here; it is logged later with the other missing
        // values.
        if (!t.has(d)) return FallbackNumber(d);
        const auto n = SettingNumber(d, t.text(d));
        // The log shows the declared fallback text, while the value used is FallbackNumber of the
        // same definition.
        if (!n) fellBack(d, t.text(d), QLatin1String(d.fallback));
        return n.value_or(FallbackNumber(d));
    };
    s.interval = ranged(Interval);
    s.fontSize = ranged(FontSize);
    s.historyDays = static_cast<int>(ranged(History));
    s.maxRooms = static_cast<long>(ranged(MaxNum));
    // Index i pairs each colour field with its definition. An absent row leaves the field empty so
    // the panel keeps its colour, and an unreadable colour is logged with "-".
    std::optional<QColor>* colours[] = {&s.colour0, &s.colour1, &s.colour2};
    const SettingDef* colourDefs[] = {&Colour0, &Colour1, &Colour2};
    for (int i = 0; i < 3; ++i) {
        if (!t.has(*colourDefs[i])) continue;
        const auto c = t.colour(*colourDefs[i]);
        if (c) *colours[i] = style::ColourFromNumber(*c);
        else fellBack(*colourDefs[i], t.text(*colourDefs[i]), QStringLiteral("-"));
    }
    if (t.has(DigitChk)) {
        // The box starts ticked only for the whole number 1. A value of 0 is quiet, while "2" or
        // "x" both give false and are logged.
        const auto n = t.whole(DigitChk);
        s.digitWhole = n && *n == 1;
        if (!n || (*n != 0 && *n != 1)) fellBack(DigitChk, t.text(DigitChk), QLatin1String(DigitChk.fallback));
    }
    // No wait, no window.
    if (t.has(WaitSec) && t.wholeOr(WaitSec) <= 0) s.anotherWindows = false;

    // Colours are logged with "-" because a missing colour has no fallback and stays empty.
    for (const SettingDef* d : {&Interval, &History, &FontSize, &MaxNum, &DigitChk, &Colour0, &Colour1, &Colour2})
        if (!t.has(*d))
            line(QStringLiteral("設定値なし SYSTEM/%1 → %2")
                     .arg(QLatin1String(d->key2), d->kind == SettingKind::Colour ? QStringLiteral("-")
                                                                                 : QLatin1String(d->fallback)));
    return s;
}

StationSettings StationSettings::Load(Database& db, bool log, const StationSettings& last, QString* failure) {
    // The query, or the reading of its rows, may throw; both cases are handled alike below.
    try {
        return FromRows(db.query(GetSQL(StmtAllSettings)), log);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("入退室画面 パラメータ取得失敗 ") + QString::fromStdString(e.what()));
        // The reason is written only when the caller passed somewhere to put it.
        if (failure)
            *failure = QStringLiteral("設定を読み込めなかったため、前に読み込んだ設定のまま続けます。\r\n") + FailureReason(e);
        return last;
    }
}

// This overload gives default settings as last and asks for no reason, so a failed read yields all
// defaults and reports nothing to the station.
StationSettings StationSettings::Load(Database& db, bool log) { return Load(db, log, StationSettings(), nullptr); }

}  // namespace kp
