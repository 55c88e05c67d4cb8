#pragma once
// Planted: a rules header that hands out the program's connection.
#include "main/data/Database.h"

inline kp::Database& Wrapped() { return kp::Db(); }
