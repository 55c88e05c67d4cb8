// Planted: a file of main/ (compiled without the schema's mark) that includes the runner of text
// of one's own and the catalogue's maker, spelt relative to itself.
#include "../../../../main/data/RawSql.h"
#include "../../../../main/data/CatalogueParts.h"
