#pragma once
// Stands in for the data layer's runner of text of one's own: the checks go by its path.
