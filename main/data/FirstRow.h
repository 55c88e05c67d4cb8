#pragma once
// The first row of a statement's result, stepped alone: the database stops after it, so a
// newest-first read over an index costs the same however long the history behind it is.
#include "main/data/Database.h"

namespace kp {

// At most one row, with the statement's columns. Throws DbError.
Rows QueryFirstRow(Database& db, const Statement& st);

}  // namespace kp
