/*
 * Measures stays in wall-clock minutes and turns a stay's length into points from the STAMP/TIME
 * and STAMP/INTERVAL settings. CalcStamp loads those rows, keeps them in the shared
 * LastStampSettings, and hands them to StampPoints, which does the arithmetic.
 */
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
    // Adding 9999 before the integer division rounds up: 15001 gives 2, 10000 gives 1, and -15001
    // gives -2.
    if (tenThousandths >= 0) return (tenThousandths + 9999) / 10000;
    return -((-tenThousandths + 9999) / 10000);
}

// Minutes since the start of the Julian day count, in wall-clock time: no time-zone conversion.
long long minuteNumber(const QDate& d, const QTime& t) { return d.toJulianDay() * 1440 + t.hour() * 60 + t.minute(); }

// nullopt when ParseWallClockText cannot read the text; otherwise it counts from the parsed date
// and time.
std::optional<long long> minuteNumber(const QString& t) {
    const auto w = ParseWallClockText(t);
    if (!w) return std::nullopt;
    return minuteNumber(w->date, w->time);
}

}  // namespace

// Only hours and minutes enter minuteNumber, so seconds never count: 09:59:59 is minute 599 and
// 10:00:01 is minute 600.
long long MinuteBoundaries(const QDateTime& from, const QDateTime& to) {
    return minuteNumber(to.date(), to.time()) - minuteNumber(from.date(), from.time());
}

QString StayMinutesText(const QString& in, const QString& out) {
    if (out.isEmpty()) return {};
    const auto a = minuteNumber(in), b = minuteNumber(out);
    if (!a || !b) return {};
    return QString::number(*b - *a);
}

// A single process-wide instance, overwritten only by CalcStamp.
StampSettings& LastStampSettings() {
    static StampSettings last;
    return last;
}

long long StampPoints(double stayMinutes, const Value& stampTime, const Value& stampInterval) {
    const auto time = SettingNumber(setting::StampTime, stampTime.toText());
    // A NaN or infinite stay length gives 0 points before any arithmetic runs.
    if (!time || *time == 0 || !std::isfinite(stayMinutes)) return 0;
    const double interval = SettingNumber(setting::StampInterval, stampInterval.toText()).value_or(0);
    // Example with TIME 30, INTERVAL 5 and a 60-minute stay: (60 - 25) / 30 = 1.16667, scaled to
    // 11667, which rounds up to 2 points.
    const double quotient = (stayMinutes - (*time - interval)) / *time;
    // Four decimal places first, halves to the even digit, so that 1/30000 counts as nothing.
    double scaled = std::nearbyint(quotient * 10000.0);
    // Keeps the value within the range of long long before the cast; 9e18 is below its maximum.
    constexpr double kLimit = 9.0e18;
    scaled = std::clamp(scaled, -kLimit, kLimit);
    const long long points = roundUp(static_cast<long long>(scaled));
    return points < 0 ? 0 : points;
}

long long CalcStamp(Database& db, double stayMinutes) {
    const Settings s = Settings::Load(db, {setting::StampTime, setting::StampInterval});
    StampSettings& a = LastStampSettings();
    // Only rows that exist overwrite the kept value, so a setting that has been deleted keeps the
    // value read last.
    if (s.has(setting::StampTime)) a.StampTime = s.text(setting::StampTime);
    if (s.has(setting::StampInterval)) a.StampInterval = s.text(setting::StampInterval);
    return StampPoints(stayMinutes, a.StampTime, a.StampInterval);
}

}  // namespace kp
