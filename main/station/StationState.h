#pragma once
// The station's run state: whether it is reading cards, and the wait of the room-full window it
// last loaded. The screen sets it; the shell's busy check and the room-full window read it.
#include "main/data/Value.h"

namespace kp {

struct StationRunState {
    bool Reading = false;  // true from the start of card reading until the loop has ended
    Value WaitSec;         // SYSTEM/WAITSEC as the room-full window last read it
};

StationRunState& StationRun();

}  // namespace kp
