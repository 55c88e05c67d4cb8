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
// Gives nullopt for anything that is not a real date-time.
std::optional<QDateTime> ParseDateTimeText(const QString& text);
// The canonical date-time text of such a text (a date alone gives midnight).
std::optional<QString> NormalizeDateTime(const QString& text);
// The canonical date of a date text (a time part is refused).
std::optional<QString> NormalizeDate(const QString& text);

}  // namespace kp
