// Planted: the catalogue's maker reached through a header of the area, which also crosses into
// another area.
#include "StampParts.hpp"
