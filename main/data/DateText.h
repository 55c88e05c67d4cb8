#pragma once
// Date-times are stored as "yyyy/MM/dd HH:mm:ss" (dates "yyyy/MM/dd"): text order is time order
// and every output form is a prefix. Everything typed or imported passes the strict normaliser.
#include <QDateTime>
#include <QString>
#include <optional>

namespace kp {

QString CanonicalDateTime(const QDateTime& t);  // "yyyy/MM/dd HH:mm:ss"
QString CanonicalDate(const QDate& d);          // "yyyy/MM/dd"

// A date-time text as a user or a file gives it: year of four digits (or two, read as 20yy),
// month and day with "/" or "-", optionally a time H:M or H:M:S after a blank or "T".
// Gives nullopt for anything that is not a real date-time. A local time that a daylight-saving
// change skips is moved forward by the length of the gap (02:30 on a spring-forward night at
// 02:00 gives 03:30), as the platform's local-time rules do.
std::optional<QDateTime> ParseDateTimeText(const QString& text);
// The canonical date-time text of such a text (a date alone gives midnight).
std::optional<QString> NormalizeDateTime(const QString& text);
// The canonical date of a date text (a time part is refused).
std::optional<QString> NormalizeDate(const QString& text);

// The date and the time on the wall clock that such a text names (a date alone gives midnight),
// with no time zone applied: minutes between two of them count as the clock showed them.
struct WallClock {
    QDate date;
    QTime time;
};
std::optional<WallClock> ParseWallClockText(const QString& text);

// The canonical date of a date a person types alone (a birthday): besides the forms above, "."
// between the parts, eight or six digits without separators ("20240105"), full-width digits and
// separators; a two-digit year is 19yy from 50 up, else 20yy. A time part is refused.
std::optional<QString> NormalizeTypedDate(const QString& text);

}  // namespace kp
