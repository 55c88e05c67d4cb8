#include "main/station/StationState.h"

namespace kp {

StationRunState& StationRun() {
    static StationRunState state;
    return state;
}

}  // namespace kp
