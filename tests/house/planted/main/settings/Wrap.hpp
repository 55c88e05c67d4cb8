#pragma once
// Planted: a rules header that hands out the program's connection.
#include "main/data/Database.h"

inline kp::Database& Wrapped() { return kp::Db(); }

// A template no compile instantiates: only the text search sees it.
template <class Connection>
Connection& WrappedLater() { return static_cast<Connection&>(::kp::Db()); }
