// Planted: a screen that reaches the runner of text of one's own by a relative path, a header of
// its own holding a statement, and SQLite's own interface.
#include "../../data/RawSql.h"
#include "Purge.hpp"
#include <sqlite3.h>
#include "Purge.inc"
