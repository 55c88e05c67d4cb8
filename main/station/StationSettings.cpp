#include "main/station/StationSettings.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

#include "main/data/Catalogue.h"
#include "main/data/CommonFunction.h"
#include "main/data/TextTables.h"
#include "main/data/Settings.h"

namespace kp {

std::optional<double> LeadingNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+))"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<QColor> ColourFromNumber(const QString& text) {
    bool ok = false;
    const long long n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 0 || n > 0xFFFFFF) return std::nullopt;
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

namespace {

std::optional<long long> wholeNumber(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) > 2147483647.0) return std::nullopt;
    return static_cast<long long>(std::nearbyint(d));  // halves to the even number
}

}  // namespace

StationSettings StationSettings::FromRows(const Rows& rows, bool log) {
    StationSettings s;
    s.inSoundPath = SoundFilePath(QString(), QStringLiteral("pikabu.wav"));
    s.outSoundPath = SoundFilePath(QString(), QStringLiteral("piko.wav"));
    auto line = [log](const QString& text) {
        if (log) WriteLog(QStringLiteral("入退室画面 ") + text);
    };
    auto fellBack = [&line](const QString& k1, const QString& k2, const QString& stored, const QString& used) {
        line(QStringLiteral("設定値不正 %1/%2 \"%3\" → %4").arg(k1, k2, stored, used));
    };

    // Numbers whose missing row is logged too, with the value used instead.
    QHash<QString, QString> missing = {
        {QStringLiteral("INTERVAL"), QStringLiteral("0")},  {QStringLiteral("HISTORY"), QStringLiteral("1")},
        {QStringLiteral("FONTSIZE"), QStringLiteral("18")}, {QStringLiteral("MAXNUM"), QStringLiteral("0")},
        {QStringLiteral("DIGITCHK"), QStringLiteral("0")},  {QStringLiteral("COLOR0"), QStringLiteral("-")},
        {QStringLiteral("COLOR1"), QStringLiteral("-")},    {QStringLiteral("COLOR2"), QStringLiteral("-")},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString k1 = rows.text(i, 0), k2 = rows.text(i, 1);
        const QString v = rows.text(i, 2);  // value1, a null read as the empty text
        if (k1 == QLatin1String("SYSTEM")) missing.remove(k2);
        if (k1 == QLatin1String("MESSAGE")) {
            if (k2 == QLatin1String("IN")) { line(QStringLiteral("MESSAGE IN")); s.msgIn = v; }
            else if (k2 == QLatin1String("OUT")) { line(QStringLiteral("MESSAGE OUT")); s.msgOut = v; }
            else if (k2 == QLatin1String("CIN")) { line(QStringLiteral("MESSAGE CIN")); s.msgCIn = v; }
            else if (k2 == QLatin1String("COUT")) { line(QStringLiteral("MESSAGE COUT")); s.msgCOut = v; }
        } else if (k1 == QLatin1String("INFORMATION")) {
            if (k2 == QLatin1String("MAIL")) {
                if (v == QLatin1String("0")) { line(QStringLiteral("MailMode False")); s.mailMode = false; }
                else if (v == QLatin1String("1")) { line(QStringLiteral("MailMode True")); s.mailMode = true; }
            } else if (k2 == QLatin1String("MESSAGE")) {
                s.noticeText = v;
            }
        } else if (k1 == QLatin1String("TARGET") && k2 == QLatin1String("STYLE")) {
            line(QStringLiteral("Target_Style Set "));
            s.targetStyle = v;
        } else if (k1 == QLatin1String("SYSTEM")) {
            if (k2 == QLatin1String("INPUTMODE")) {
                s.readButton = v == QLatin1String("Felica");
                line(*s.readButton ? QStringLiteral("Exec_Read True") : QStringLiteral("Exec_Read False"));
            } else if (k2 == QLatin1String("INSOUND")) {
                line(QStringLiteral("INSOUND "));
                s.inSoundPath = SoundFilePath(v, QStringLiteral("pikabu.wav"));
            } else if (k2 == QLatin1String("OUTSOUND")) {
                line(QStringLiteral("OUTSOUND "));
                s.outSoundPath = SoundFilePath(v, QStringLiteral("piko.wav"));
            } else if (k2 == QLatin1String("INTERVAL")) {
                line(QStringLiteral("Interval Set "));
                const auto n = LeadingNumber(v);
                s.interval = n.value_or(0);
                if (!n) fellBack(k1, k2, v, QStringLiteral("0"));
            } else if (k2 == QLatin1String("AUTO")) {
                line(QStringLiteral("wFelica Set "));
                bool ok = false;
                const double n = v.trimmed().toDouble(&ok);
                s.autoRead = ok && n == 1.0;
            } else if (k2 == QLatin1String("NAME1")) {
                s.name1 = v;
            } else if (k2 == QLatin1String("NAME2")) {
                s.name2 = v;
            } else if (k2 == QLatin1String("COLOR0") || k2 == QLatin1String("COLOR1") ||
                       k2 == QLatin1String("COLOR2")) {
                const auto c = ColourFromNumber(v);
                if (!c) fellBack(k1, k2, v, QStringLiteral("-"));
                if (k2.endsWith('0')) s.colour0 = c;
                else if (k2.endsWith('1')) s.colour1 = c;
                else s.colour2 = c;
            } else if (k2 == QLatin1String("DIGITCHK")) {
                line(QStringLiteral("DIGITCHK Set "));
                const auto n = wholeNumber(v);
                s.digitWhole = n && *n == 1;
                if (!n || (*n != 0 && *n != 1)) fellBack(k1, k2, v, QStringLiteral("0"));
            } else if (k2 == QLatin1String("FONTSIZE")) {
                line(QStringLiteral("wFONT Set "));
                bool ok = false;
                const double f = v.trimmed().toDouble(&ok);
                if (ok && std::isfinite(f) && f > 0 && f <= 500) {
                    s.fontSize = f;
                } else {
                    s.fontSize = 18;
                    fellBack(k1, k2, v, QStringLiteral("18"));
                }
            } else if (k2 == QLatin1String("HISTORY")) {
                line(QStringLiteral("wHistory Set "));
                const auto n = wholeNumber(v);
                if (n && *n >= 1) {
                    s.historyDays = static_cast<int>(*n);
                } else {
                    s.historyDays = 1;
                    fellBack(k1, k2, v, QStringLiteral("1"));
                }
            } else if (k2 == QLatin1String("MAXNUM")) {
                line(QStringLiteral("MaxNumOfRooms Set "));
                const auto n = wholeNumber(v);
                if (n && *n >= 0) {
                    s.maxRooms = static_cast<long>(*n);
                } else {
                    s.maxRooms = 0;
                    fellBack(k1, k2, v, QStringLiteral("0"));
                }
            } else if (k2 == QLatin1String("MAXMSG")) {
                line(QStringLiteral("MaxNumOfMsg Set "));
                s.fullText = ReplaceAll(v, QStringLiteral("|"), QStringLiteral("\r\n"));
            } else if (k2 == QLatin1String("REFUSED")) {
                line(QStringLiteral("MaxNumOfRefused Set "));
                s.refused = v == QLatin1String("1");
            } else if (k2 == QLatin1String("LEAVING")) {
                line(QStringLiteral("LeavingMode Set "));
                s.leaving = v == QLatin1String("1");
            } else if (k2 == QLatin1String("ANOTHERWINDOWS")) {
                line(QStringLiteral("AnotherWindows Set "));
                s.anotherWindows = v == QLatin1String("1");
            } else if (k2 == QLatin1String("WAITSEC")) {
                line(QStringLiteral("WAITSEC Set "));
                // Rows come ordered by KEY2, so this follows ANOTHERWINDOWS: no wait, no window.
                const auto n = wholeNumber(v);
                if (!n || *n <= 0) s.anotherWindows = false;
            }
        }
    }
    for (auto it = missing.cbegin(); it != missing.cend(); ++it)
        line(QStringLiteral("設定値なし SYSTEM/%1 → %2").arg(it.key(), it.value()));
    return s;
}

StationSettings StationSettings::Load(bool log) {
    try {
        return FromRows(Db().query(GetSQL(StmtAllSettings)), log);
    } catch (const std::exception& e) {
        if (log) WriteLog(QStringLiteral("入退室画面 パラメータ取得失敗 ") + QString::fromStdString(e.what()));
        return FromRows(Rows{}, false);
    }
}

}  // namespace kp
