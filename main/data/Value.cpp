/*
 * Converts Value to and from QVariant and text. toText gives the text form that toNumber falls
 * back on and that toVariant binds for date-times.
 */
#include "main/data/Value.h"

#include <cmath>

namespace kp {

Value Value::fromVariant(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return null();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Value(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Value(v.toDouble());
    case QMetaType::QDateTime:
        return Value(v.toDateTime());
    default:
        // Any other type, such as bool or QDate, is kept as its QVariant text.
        return Value(v.toString());
    }
}

QString Value::toText() const {
    switch (kind()) {
    case Kind::Empty:
    case Kind::Null:
        return {};
    case Kind::Text:
        return std::get<QString>(v_);
    case Kind::Number: {
        const double d = std::get<double>(v_);
        // Whole numbers under 1e15 print without decimals: 42.0 gives "42". 2.5 and 1e16 take the
        // 15-significant-digit form, so 2.5 gives "2.5".
        if (std::floor(d) == d && std::fabs(d) < 1e15) return QString::number(static_cast<long long>(d));
        return QString::number(d, 'g', 15);
    }
    case Kind::DateTime:
        return std::get<QDateTime>(v_).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    return {};
}

double Value::toNumber(bool* ok) const {
    if (isNumber()) {
        if (ok) *ok = true;
        return std::get<double>(v_);
    }
    // Text, date-time, Empty and Null go through toText: " 12 " gives 12, and Empty gives 0 with
    // ok false.
    return toText().trimmed().toDouble(ok);
}

QVariant Value::toVariant() const {
    switch (kind()) {
    case Kind::Empty:
    case Kind::Null:
        return QVariant(QMetaType::fromType<QString>());
    case Kind::Text:
        return std::get<QString>(v_);
    case Kind::Number: {
        const double d = std::get<double>(v_);
        // 3.0 binds as the integer 3, while 2.5 or 1e16 bind as a double.
        if (std::floor(d) == d && std::fabs(d) < 9e15) return QVariant(static_cast<qlonglong>(d));
        return d;
    }
    case Kind::DateTime:
        return toText();  // canonical date text
    }
    return {};
}

}  // namespace kp
