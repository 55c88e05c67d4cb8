#pragma once
#include "../data/CatalogueParts.h"
#include "../settings/SoundFile.h"
