/*
 * Hooks the notice screen into the shell's screen registry as number 9 under the name FormInfo,
 * with a factory that makes a new window on each call.
 */
#include "main/records/notices/Notices.h"

#include "main/records/notices/FormInfo.h"
#include "main/shell/Screens.h"

namespace kp {

void RegisterNotices() {
    RegisterScreen(9, QStringLiteral("FormInfo"), [] { return static_cast<QWidget*>(new FormInfo); });
}

}  // namespace kp
