#pragma once
// The installed database: the tables Ini, personal and inout, their indexes, and the settings
// rows that must exist because their only writers update.
#include <QString>
#include <QStringList>

#include "main/data/Database.h"

namespace kp {

// Creates Ini, personal and inout (the program never creates them on its own database).
void CreateInstalledTables(Database& db);
// Creates the indexes the station and the lists need; safe to run on every start.
void EnsureIndexes(Database& db);
// Makes the IDs of personal unique (letter case ignored, as the column compares them) when they
// are not yet. A database from before holding an ID more than once keeps its first row; the
// later rows are moved, whole, to the table personal_duplicate and named in the daily log. Runs
// as part of EnsureIndexes; returns the IDs moved.
QStringList EnsureUniquePersonIds(Database& db);
// Writes every row that must pre-exist, with the administrator code (upper-cased) and its
// operator row holding every right.
void InsertInitialRows(Database& db, const QString& adminCode);

}  // namespace kp
