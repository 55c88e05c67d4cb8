// Planted: the kept query handed out to run text of one's own, and the Qt connection beneath
// Database reached through a pointer to its member.
#include <functional>

#include "main/data/Catalogue.h"

bool Plant(kp::Database& db) {
    auto& q = db.run(kp::GetSQL(kp::StmtPersonById, QStringLiteral("A")));
    return q.exec(QStringLiteral("DELETE FROM inout"));
}

bool PlantConnection(kp::Database& db) { return std::invoke(&kp::Database::db_, db).isOpen(); }
