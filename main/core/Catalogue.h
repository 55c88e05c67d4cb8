#pragma once
// The statement catalogue: every statement the main program runs, by number, with its values
// bound. No statement text is ever built from data.
#include "main/core/Database.h"
#include "main/core/Value.h"

namespace kp {

// The statement of that number built from up to five values; an unknown number gives an empty
// statement (running it fails).
Statement GetSQL(int number, const Value& P1 = {}, const Value& P2 = {}, const Value& P3 = {},
                 const Value& P4 = {}, const Value& P5 = {});

}  // namespace kp
