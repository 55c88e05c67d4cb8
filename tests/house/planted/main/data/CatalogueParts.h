#pragma once
// Stands in for the catalogue's own header: the checks go by its path.
