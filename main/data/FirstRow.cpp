#include "main/data/FirstRow.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <string>

namespace kp {

Rows QueryFirstRow(Database& db, const Statement& st) {
    QSqlQuery q(db.handle());
    q.setForwardOnly(true);
    const auto fail = [&st, &q] {
        return DbError("statement " + std::to_string(st.number) + ": " + q.lastError().text().toStdString());
    };
    if (!q.prepare(st.text)) throw fail();
    for (const QVariant& v : st.values) q.addBindValue(v);
    if (!q.exec()) throw fail();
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
