#pragma once
// The installed database: the tables Ini, personal and inout, their indexes, and the settings
// rows that must exist because their only writers update.
#include <QString>

#include "main/data/Database.h"

namespace kp {

// Creates Ini, personal and inout (the program never creates them on its own database).
void CreateInstalledTables(Database& db);
// Creates the indexes the station and the lists need; safe to run on every start.
void EnsureIndexes(Database& db);
// Writes every row that must pre-exist, with the administrator code (upper-cased) and its
// operator row holding every right.
void InsertInitialRows(Database& db, const QString& adminCode);

}  // namespace kp
