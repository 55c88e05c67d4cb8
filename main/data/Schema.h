#pragma once
// The installed database: the tables Ini, personal and inout, their indexes, and the settings
// rows that must exist because their only writers update.
#include <QString>
#include <QStringList>

#include "main/data/Database.h"

namespace kp {

// The version of the tables this program makes and reads, kept in the file's PRAGMA user_version.
constexpr int kSchemaVersion = 1;

// Tells this program's database from any other file by reading alone, so a file it refuses is
// left byte for byte as it was: a version of its own, or none with the installed tables (a
// database from before versions were kept, taken and brought up to date by the start-up).
// Anything else, and a newer version, throws DbError with the reason in Japanese.
void RecogniseDatabase(Database& db);
// Writes kSchemaVersion, once the tables are up to date.
void MarkSchemaVersion(Database& db);

// Creates Ini, personal and inout (the program never creates them on its own database).
void CreateInstalledTables(Database& db);
// Creates the indexes the station and the lists need; safe to run on every start.
void EnsureIndexes(Database& db);
// Makes the IDs of personal unique (letter case ignored, as the column compares them) when they
// are not yet. A database from before holding an ID more than once keeps its first row, whose
// points total gains those of the later rows (their stays count for it now); the later rows are
// moved, whole, to the table personal_duplicate, named in the daily log and in a notice kept for
// the first administrator to log in. Runs as part of EnsureIndexes; returns the IDs moved.
QStringList EnsureUniquePersonIds(Database& db);
// The notices of IDs merged that nobody has read yet; they are read only once.
QStringList TakeMergedIdNotices(Database& db);
// Writes every row that must pre-exist, with the administrator code (upper-cased) and its
// operator row holding every right.
void InsertInitialRows(Database& db, const QString& adminCode);

}  // namespace kp
