#pragma once
// The station's run state: whether it is reading cards, the present count it last read, and the
// wait of the room-full window it last loaded.
#include "main/data/Value.h"

namespace kp {

struct StationRunState {
    bool StopRequested = true;  // true while the station is not reading cards
    Value NumberOfRooms;        // the present count of the last pass; Null when it could not be read
    Value WaitSec;              // SYSTEM/WAITSEC as the room-full window last read it
};

StationRunState& StationRun();

}  // namespace kp
