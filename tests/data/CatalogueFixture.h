/*
 * Builds a gtest fixture whose database holds two departments and three people, one of them
 * without a department. It also offers short helpers for inserting people and stays and for
 * reading query results as string lists. SetUp runs the base fixture first, so Db() is usable
 * before any row goes in. The PrintTo overloads, placed inside Qt's namespace, let gtest print
 * QString and QStringList values readably in failure messages.
 */
#pragma once
// A small database for the catalogue's tests: two departments, people in them and one without.
#include "tests/support/Fixture.h"

#include "main/data/Catalogue.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/data/RawSql.h"

// Readable failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// The list's items are joined with '|' inside brackets.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }
QT_END_NAMESPACE

namespace cattest {

using kp::Db;
using kp::GetSQL;
using kp::Value;

class CatalogueTest : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        Db().execute(GetSQL(25, "D01", "Sales"));
        Db().execute(GetSQL(25, "D02", "Lab"));
        person("A001", "Alice", "D01");
        person("A002", "Bob", "D02");
        person("B100", "Carol", Value::null());  // no department
    }

    // The first three memos derive from the id so each person's values differ. The last two are
    // the numbers 4 and 5, and stamp defaults to 0.
    void person(const QString& id, const Value& name, const Value& dept, const Value& stamp = 0) {
        kp::RawSql(Db()).execute("INSERT INTO personal (ID, Name, Dept, stamp, Memo1, Memo2, Memo3, Memo4, Memo5) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {id, name.toVariant(), dept.toVariant(), stamp.toVariant(), id + "-m1", id + "-m2",
                      id + "-m3", 4, 5});
    }
    // The out date stays Null unless one is given; the column name prace is used as it stands.
    void stay(const QString& id, const QString& in, const Value& out = Value::null(), const QString& place = "Hall",
              int stamp = 0, const QString& target = "") {
        kp::RawSql(Db()).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, ?, ?, ?, ?, ?)",
                     {id, in, out.toVariant(), place, stamp, target});
    }
    // Only the exact "yyyy/MM/dd HH:mm:ss" form parses; any other text gives an invalid QDateTime.
    QDateTime at(const QString& text) { return QDateTime::fromString(text, "yyyy/MM/dd HH:mm:ss"); }

    kp::Rows q(const kp::Statement& s) { return Db().query(s); }
    int x(const kp::Statement& s) { return Db().execute(s); }
    // Collects column `c` of every row as text, in row order; `sorted` gives an order-independent
    // copy for comparison.
    static QStringList col(const kp::Rows& r, int c) {
        QStringList out;
        for (size_t i = 0; i < r.size(); ++i) out << r.text(i, c);
        return out;
    }
    static QStringList sorted(QStringList l) {
        l.sort();
        return l;
    }
};

}  // namespace cattest
