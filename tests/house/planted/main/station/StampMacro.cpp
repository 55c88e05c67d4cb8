// Planted: an include across areas whose name a macro gives.
#define PLANTED_HEADER "main/settings/SoundFile.h"
#include PLANTED_HEADER
