#pragma once
// Every row and column of some tables as one text, for checks that a change left them as they were.
#include <QString>
#include <initializer_list>

#include "main/data/Database.h"
#include "main/data/RawSql.h"

namespace kptest {

inline QString DumpTables(kp::Database& db, std::initializer_list<const char*> tables) {
    QString out;
    for (const char* table : tables) {
        const kp::Rows r = kp::RawSql(db).query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
        for (const kp::Row& row : r.rows) {
            for (const kp::Value& v : row) out += (v.isNull() ? QStringLiteral("<null>") : v.toText()) + '|';
            out += '\n';
        }
    }
    return out;
}

inline QString DumpTables(std::initializer_list<const char*> tables) { return DumpTables(kp::Db(), tables); }

}  // namespace kptest
