#include "main/station/StampPass.h"

namespace kp {

int StampPass::presentCount() {
    Database* connection = DbConnection();
    return connection ? 1 : 0;
}

}  // namespace kp
