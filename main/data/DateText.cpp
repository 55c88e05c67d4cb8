#include "main/data/DateText.h"

#include <QRegularExpression>
#include <ctime>

namespace kp {

QString CanonicalDateTime(const QDateTime& t) { return t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")); }
QString CanonicalDate(const QDate& d) { return d.toString(QStringLiteral("yyyy/MM/dd")); }

namespace {
struct Parsed {
    QDate date;
    QTime time;
    bool hasTime = false;
};

std::optional<Parsed> parse(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(\d{4}|\d{2})[/-](\d{1,2})[/-](\d{1,2})(?:(?:\s+|T)(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    int year = m.captured(1).toInt();
    if (m.captured(1).size() == 2) year += 2000;
    Parsed p;
    p.date = QDate(year, m.captured(2).toInt(), m.captured(3).toInt());
    if (!p.date.isValid()) return std::nullopt;
    p.time = QTime(0, 0, 0);
    if (m.hasCaptured(4)) {
        p.hasTime = true;
        p.time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                       m.hasCaptured(6) ? m.captured(6).toInt() : 0);
        if (!p.time.isValid()) return std::nullopt;
    }
    return p;
}
}  // namespace

std::optional<QDateTime> ParseDateTimeText(const QString& text) {
    const auto p = parse(text);
    if (!p) return std::nullopt;
    QDateTime t(p->date, p->time);
    if (!t.isValid()) {
        // A wall-clock time skipped by a daylight-saving change: Qt gives an invalid time (and an
        // empty text); the C library moves it forward by the gap, as the clock did.
        std::tm tm{};
        tm.tm_year = p->date.year() - 1900;
        tm.tm_mon = p->date.month() - 1;
        tm.tm_mday = p->date.day();
        tm.tm_hour = p->time.hour();
        tm.tm_min = p->time.minute();
        tm.tm_sec = p->time.second();
        tm.tm_isdst = -1;
        const std::time_t secs = std::mktime(&tm);
        if (secs == std::time_t(-1)) return std::nullopt;
        t = QDateTime::fromSecsSinceEpoch(secs);
        if (!t.isValid()) return std::nullopt;
    }
    return t;
}

std::optional<QString> NormalizeDateTime(const QString& text) {
    const auto t = ParseDateTimeText(text);
    if (!t) return std::nullopt;
    return CanonicalDateTime(*t);
}

std::optional<QString> NormalizeDate(const QString& text) {
    const auto p = parse(text);
    if (!p || p->hasTime) return std::nullopt;
    return CanonicalDate(p->date);
}

}  // namespace kp
