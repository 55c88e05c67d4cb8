#pragma once
// Statement text that is not the catalogue's: the schema's own (Schema.cpp: the tables, indexes
// and first rows of the installed database, and its one-time mending of duplicate IDs), and the
// set-up of tests and benchmarks. No other file of main/ includes it: every statement the program
// runs is the catalogue's (House.NoSqlOutsideTheCatalogue checks both).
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

private:
    Database& db_;
};

}  // namespace kp
