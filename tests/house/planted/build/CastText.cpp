// Planted: a catalogue statement whose text is changed through a cast.
#include "main/data/Catalogue.h"

int Plant(kp::Database& db) {
    const kp::Statement st = kp::GetSQL(kp::StmtPersonById, QStringLiteral("A"));
    const_cast<QString&>(st.text()) = QStringLiteral("DELETE FROM personal");
    return db.execute(st);
}
