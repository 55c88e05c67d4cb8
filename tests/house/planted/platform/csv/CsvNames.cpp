// Planted: a platform layer that includes the data layer, in a library that links it.
#include "../../main/data/Names.h"
