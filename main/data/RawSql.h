#pragma once
// Statement text that is not the catalogue's: the schema's own (Schema.cpp: the tables, indexes
// and first rows of the installed database, and its one-time mending of duplicate IDs), and the
// set-up of tests and benchmarks. No other file of main/ reaches it: every statement the program
// runs is the catalogue's. The build refuses it to a file compiled without KELVARA_RAW_SQL (the
// schema, tests and benchmarks have it), and House.NoSqlOutsideTheCatalogue names any unit of
// main/ but the schema that reaches it by whatever spelling.
#if !defined(KELVARA_RAW_SQL)
#error "RawSql.h is for the schema, tests and benchmarks: statements come from the catalogue (GetSQL)"
#endif
#include <QSqlError>
#include <QSqlQuery>

#include "main/data/Database.h"

namespace kp {

class RawSql {
public:
    explicit RawSql(Database& db) : db_(db) {}
    Rows query(const QString& sql, const QVariantList& values = {}) { return db_.query(sql, values); }
    int execute(const QString& sql, const QVariantList& values = {}) { return db_.execute(sql, values); }
    // A numbered statement of one's own, for tests of how Database runs and reports one.
    static Statement statement(int number, const QString& sql, const QVariantList& values = {}) {
        return Statement(number, sql, values);
    }

    // One text prepared once and run again and again with other values, without the checks of a
    // write (the bulk fill of a benchmark's database); made only to be run, it also tells whether
    // a text compiles. Throws DbError.
    class Repeated {
    public:
        // The rows changed.
        int execute(const QVariantList& values) {
            for (int i = 0; i < values.size(); ++i) q_.bindValue(i, values[i]);
            if (!q_.exec()) throw DbError("statement: " + q_.lastError().text().toStdString());
            return q_.numRowsAffected();
        }

    private:
        friend class RawSql;
        explicit Repeated(QSqlQuery q) : q_(std::move(q)) {}
        QSqlQuery q_;
    };
    Repeated repeated(const QString& sql) {
        QSqlQuery q(db_.db_);
        if (!q.prepare(sql)) throw DbError("prepare: " + q.lastError().text().toStdString());
        return Repeated(std::move(q));
    }

private:
    Database& db_;
};

}  // namespace kp
