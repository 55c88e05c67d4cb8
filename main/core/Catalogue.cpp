/*
 * Builds the few numbered statements known here: the read of every Ini row ordered by KEY2, and
 * the creation of the leave and message tables. None of them binds a value, so P1 to P5 go unused.
 * Any other number gives a statement with no text.
 */
#include "main/core/Catalogue.h"

namespace kp {

namespace {
Statement st(int number, const QString& text, QVariantList values = {}) {
    return Statement{number, text, std::move(values)};
}
}  // namespace

Statement GetSQL(int number, const Value& P1, const Value& P2, const Value& P3, const Value& P4,
                 const Value& P5) {
    switch (number) {
    case 8:
        return st(8, QStringLiteral("SELECT KEY1, KEY2, value1, value2 FROM Ini ORDER BY KEY2"));
    case 42:
        return st(42, QStringLiteral(
            "create table leave (id char(50) COLLATE NOCASE,in_date TEXT,leave_in_date TEXT,"
            "leave_out_date TEXT,leave_time integer,constraint pkey PRIMARY KEY (id,in_date,leave_in_date))"));
    case 46:
        return st(46, QStringLiteral(
            "create table MsgTable ( Id char(50) COLLATE NOCASE,  Msg TEXT,fontsize integer, "
            "RegDate TEXT, ReadDate TEXT )"));
    default:
        return Statement{number, {}, {}};
    }
}

}  // namespace kp
