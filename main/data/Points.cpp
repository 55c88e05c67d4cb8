#include "main/data/Points.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "main/data/Catalogue.h"
#include "main/data/CommonFunction.h"
#include "main/data/DateText.h"
#include "main/data/TextTables.h"
#include "main/data/Settings.h"

namespace kp {
namespace {

// Rounds a count of ten-thousandths away from zero to whole units.
long long roundUp(long long tenThousandths) {
    if (tenThousandths >= 0) return (tenThousandths + 9999) / 10000;
    return -((-tenThousandths + 9999) / 10000);
}

// Minutes since the start of the Julian day count, in wall-clock time: no time-zone conversion.
long long minuteNumber(const QDate& d, const QTime& t) { return d.toJulianDay() * 1440 + t.hour() * 60 + t.minute(); }

std::optional<long long> minuteNumber(const QString& t) {
    if (t.size() >= 16 && t[4] == '/' && t[7] == '/' && t[10] == ' ' && t[13] == ':') {
        auto num = [&t](int from, int n, bool* ok) { return QStringView(t).mid(from, n).toInt(ok); };
        bool ok[5];
        const QDate d(num(0, 4, &ok[0]), num(5, 2, &ok[1]), num(8, 2, &ok[2]));
        const int h = num(11, 2, &ok[3]), m = num(14, 2, &ok[4]);
        if (ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && d.isValid() && h >= 0 && h < 24 && m >= 0 && m < 60)
            return minuteNumber(d, QTime(h, m));
    }
    const auto parsed = ParseDateTimeText(t);
    if (!parsed) return std::nullopt;
    return minuteNumber(parsed->date(), parsed->time());
}

}  // namespace

long long MinuteBoundaries(const QDateTime& from, const QDateTime& to) {
    return minuteNumber(to.date(), to.time()) - minuteNumber(from.date(), from.time());
}

QString StayMinutesText(const QString& in, const QString& out) {
    if (out.isEmpty()) return {};
    const auto a = minuteNumber(in), b = minuteNumber(out);
    if (!a || !b) return {};
    return QString::number(*b - *a);
}

StampSettings& LastStampSettings() {
    static StampSettings last;
    return last;
}

long long StampPoints(double stayMinutes, const Value& stampTime, const Value& stampInterval) {
    const auto time = SettingNumber(setting::StampTime, stampTime.toText());
    if (!time || *time == 0 || !std::isfinite(stayMinutes)) return 0;
    const double interval = SettingNumber(setting::StampInterval, stampInterval.toText()).value_or(0);
    const double quotient = (stayMinutes - (*time - interval)) / *time;
    // Four decimal places first, halves to the even digit, so that 1/30000 counts as nothing.
    double scaled = std::nearbyint(quotient * 10000.0);
    constexpr double kLimit = 9.0e18;
    scaled = std::clamp(scaled, -kLimit, kLimit);
    const long long points = roundUp(static_cast<long long>(scaled));
    return points < 0 ? 0 : points;
}

long long CalcStamp(Database& db, double stayMinutes) {
    const Settings s = Settings::Load(db, {setting::StampTime, setting::StampInterval});
    StampSettings& a = LastStampSettings();
    if (s.has(setting::StampTime)) a.StampTime = s.text(setting::StampTime);
    if (s.has(setting::StampInterval)) a.StampInterval = s.text(setting::StampInterval);
    return StampPoints(stayMinutes, a.StampTime, a.StampInterval);
}

}  // namespace kp
