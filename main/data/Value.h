#pragma once
// The value type of the main program: what a field, a setting or a statement argument can be.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <variant>

namespace kp {

class Value {
public:
    enum class Kind { Empty, Null, Text, Number, DateTime };

    Value() = default;  // Empty: never assigned
    Value(const QString& s) : v_(s) {}
    Value(const char* s) : v_(QString::fromUtf8(s)) {}
    Value(int n) : v_(static_cast<double>(n)) {}
    Value(long long n) : v_(static_cast<double>(n)) {}
    Value(double n) : v_(n) {}
    Value(const QDateTime& t) : v_(t) {}
    static Value null() { Value v; v.v_ = NullTag{}; return v; }
    static Value fromVariant(const QVariant& v);  // a database field: SQL NULL gives Null

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isText() const { return kind() == Kind::Text; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isDateTime() const { return kind() == Kind::DateTime; }
    // Empty or Null, or a text that is empty.
    bool isBlank() const { return isEmpty() || isNull() || (isText() && std::get<QString>(v_).isEmpty()); }

    // The text form: "" for Empty and Null, whole numbers without decimals,
    // date-times as "yyyy/MM/dd HH:mm:ss".
    QString toText() const;
    double toNumber(bool* ok = nullptr) const;
    // The value to bind: Empty and Null bind as the database null.
    QVariant toVariant() const;

    bool operator==(const Value& o) const { return v_ == o.v_; }

private:
    struct NullTag { bool operator==(const NullTag&) const { return true; } };
    std::variant<std::monostate, NullTag, QString, double, QDateTime> v_;
};

}  // namespace kp
