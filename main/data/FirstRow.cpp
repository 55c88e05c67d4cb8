#include "main/data/FirstRow.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace kp {

Rows QueryFirstRow(Database& db, const Statement& st) {
    QSqlQuery& q = db.run(st);  // forward only: the database reads no row ahead
    Rows out;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) out.columns << rec.fieldName(i);
    if (q.next()) {
        Row r;
        r.reserve(static_cast<size_t>(rec.count()));
        for (int i = 0; i < rec.count(); ++i) r.push_back(Value::fromVariant(q.value(i)));
        out.rows.push_back(std::move(r));
    }
    q.finish();  // ends the statement at once: no read goes past the first row
    return out;
}

}  // namespace kp
