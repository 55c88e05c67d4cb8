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

enum class Form { DateTime, TypedDate };

// The digits at [from, from + n) as a number; -1 when one of them is no ASCII digit.
int digitsAt(const QString& s, qsizetype from, qsizetype n) {
    int v = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The stored form ("yyyy/MM/dd", with " HH:mm" or " HH:mm:ss") read by its positions: the report
// reads it for every stay, and the pattern below gives the same for it.
std::optional<Parsed> parseStored(const QString& s) {
    if ((s.size() != 10 && s.size() != 16 && s.size() != 19) || s[4] != u'/' || s[7] != u'/') return std::nullopt;
    // A part that is no number gives -1, which QDate would take as the year 1 BC.
    const int year = digitsAt(s, 0, 4), month = digitsAt(s, 5, 2), day = digitsAt(s, 8, 2);
    if (year < 0 || month < 0 || day < 0) return std::nullopt;
    Parsed p;
    p.date = QDate(year, month, day);
    p.time = QTime(0, 0, 0);
    if (s.size() > 10) {
        if (s[10] != u' ' || s[13] != u':' || (s.size() == 19 && s[16] != u':')) return std::nullopt;
        p.hasTime = true;
        p.time = QTime(digitsAt(s, 11, 2), digitsAt(s, 14, 2), s.size() == 19 ? digitsAt(s, 17, 2) : 0);
    }
    if (!p.date.isValid() || !p.time.isValid()) return std::nullopt;
    return p;
}

// Full-width digits and separators, and the long-vowel marks a Japanese input method types for
// "-", in their ASCII forms.
QString foldTyped(QString s) {
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u >= 0xFF10 && u <= 0xFF19) c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0xFF0F) c = u'/';
        else if (u == 0xFF0E) c = u'.';
        else if (u == 0xFF0D || u == 0x30FC || u == 0xFF70) c = u'-';
        else if (u == 0x3000) c = u' ';
    }
    return s;
}

std::optional<Parsed> parse(const QString& text, Form form) {
    if (form == Form::DateTime)
        if (auto p = parseStored(text)) return p;
    static const QRegularExpression dateTime(QStringLiteral(
        R"(^\s*(\d{4}|\d{2})[/-](\d{1,2})[/-](\d{1,2})(?:(?:\s+|T)(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    // A date typed alone may also be divided by "." or written without separators.
    static const QRegularExpression typedDate(
        QStringLiteral(R"(^\s*(?:(\d{4}|\d{2})[/.-](\d{1,2})[/.-](\d{1,2})|(\d{4}|\d{2})(\d{2})(\d{2}))\s*$)"));
    const auto m = form == Form::DateTime ? dateTime.match(text) : typedDate.match(foldTyped(text));
    if (!m.hasMatch()) return std::nullopt;
    const int first = form == Form::TypedDate && !m.hasCaptured(1) ? 4 : 1;
    const QString yearText = m.captured(first);
    int year = yearText.toInt();
    // A typed date is a birthday: a two-digit year from 50 up lies in the last century.
    if (yearText.size() == 2) year += form == Form::TypedDate && year >= 50 ? 1900 : 2000;
    Parsed p;
    p.date = QDate(year, m.captured(first + 1).toInt(), m.captured(first + 2).toInt());
    if (!p.date.isValid()) return std::nullopt;
    p.time = QTime(0, 0, 0);
    if (form == Form::DateTime && m.hasCaptured(4)) {
        p.hasTime = true;
        p.time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                       m.hasCaptured(6) ? m.captured(6).toInt() : 0);
        if (!p.time.isValid()) return std::nullopt;
    }
    return p;
}
}  // namespace

std::optional<QDateTime> ParseDateTimeText(const QString& text) {
    const auto p = parse(text, Form::DateTime);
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

std::optional<WallClock> ParseWallClockText(const QString& text) {
    const auto p = parse(text, Form::DateTime);
    if (!p) return std::nullopt;
    return WallClock{p->date, p->time};
}

std::optional<QString> NormalizeDateTime(const QString& text) {
    const auto t = ParseDateTimeText(text);
    if (!t) return std::nullopt;
    return CanonicalDateTime(*t);
}

std::optional<QString> NormalizeDate(const QString& text) {
    const auto p = parse(text, Form::DateTime);
    if (!p || p->hasTime) return std::nullopt;
    return CanonicalDate(p->date);
}

std::optional<QString> NormalizeTypedDate(const QString& text) {
    const auto p = parse(text, Form::TypedDate);
    if (!p) return std::nullopt;
    return CanonicalDate(p->date);
}

}  // namespace kp
