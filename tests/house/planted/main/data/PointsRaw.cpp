// Planted: a file of the data layer, not the schema, that includes the runner beside it.
#include "RawSql.h"
