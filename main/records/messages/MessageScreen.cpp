/*
 * Registers the personal messages screen with the main window under number 20, through a factory
 * that creates a new FormMsg.
 */
#include "main/records/messages/MessageScreen.h"

#include "main/records/messages/FormMsg.h"
#include "main/shell/Screens.h"

namespace kp {

void RegisterMessages() {
    RegisterScreen(20, QStringLiteral("FormMsg"), [] { return static_cast<QWidget*>(new FormMsg); });
}

}  // namespace kp
