// Planted: a statement of one's own handed to the connection.
#include "main/data/Database.h"

int Plant(kp::Database& db) { return db.execute(kp::Statement{0, "UPDATE inout SET Point = 0", {}}); }
