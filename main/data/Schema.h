#pragma once
// The installed database: the tables Ini, personal and inout, their indexes, and the settings
// rows that must exist because their only writers update.
#include <QString>
#include <QStringList>

#include "main/data/Database.h"

namespace kp {

// The version of the tables this program makes and reads, kept in the file's PRAGMA user_version.
constexpr int kSchemaVersion = 1;
// Marks a file as this program's database (PRAGMA application_id): many programs write a
// user_version of 1, none of them this.
constexpr int kApplicationId = 0x4B4C5652;  // "KLVR"

// Tells this program's database from any other file before SQLite opens it, so a file it
// refuses is left byte for byte as it was, with its log and journal: one marked as this
// program's in its header, or an unmarked one with the tables of this program and every column
// they have had (a database of an older version, taken and brought up to date by the start-up),
// read from a private copy of the file with its log and journal. A file of another program, a
// newer version, or an older layout that lacks a column (named) throws UserFailure with the
// reason in Japanese; a folder that cannot be written is said as such.
void RecogniseDatabase(const QString& file);
// Writes the mark and kSchemaVersion, once the tables are up to date.
void MarkSchemaVersion(Database& db);

// The one schema: makes every table that is missing (Ini, personal, inout, leave, MsgTable and
// the import journal) in one change; true when it made any. The tables of rows moved aside
// (personal_duplicate, leave_duplicate) are made, in the shape of the table they come from, only
// when a row is moved.
bool CreateInstalledTables(Database& db);
// What kelvara-initdb and every start run: the tables, their indexes, then the mark and version.
void EnsureSchema(Database& db);
// Creates the indexes the station and the lists need; safe to run on every start.
void EnsureIndexes(Database& db);
// Brings every stored person ID into the form the save path gives it (FoldIds: full-width letters
// and digits of an older version), in every table that holds one, then makes the IDs of personal
// unique (letter case ignored, as the column compares them) when they are not yet: one change,
// nothing written when nothing needs it. An ID stored more than once (also one that the fold made
// so) keeps its first row, whose points total gains those of the later rows (their stays count
// for it now); the later rows are moved, whole and with the ID they had, to the table
// personal_duplicate, named in the daily log and in a notice kept for the first administrator to
// log in. Runs as part of EnsureIndexes; returns the IDs moved.
QStringList EnsureUniquePersonIds(Database& db);
// Makes the unique index that allows a person one open stay (no exit yet), so that no path can
// store a second, unless the file already holds people with more than one: those are kept as they
// are and named in the daily log at every start (one line a person with the entry times), and the
// index is made at the first start after they have been put right. Returns those lines. Runs as
// part of EnsureIndexes, after EnsureUniquePersonIds, which takes the index away while it brings
// an older version's IDs into their stored form (two open stays may become one person's).
QStringList EnsureOneOpenStay(Database& db);
// The notices of IDs merged that nobody has read yet; they are read only once.
QStringList TakeMergedIdNotices(Database& db);
// Writes every row that must pre-exist, with the administrator code (upper-cased) and its
// operator row holding every right.
void InsertInitialRows(Database& db, const QString& adminCode);

}  // namespace kp
