#pragma once
// Planted: a statement in a header of an unusual suffix.
inline const char* PurgeText() { return "DELETE FROM inout"; }
