/*
 * Registers the FormPass screen with the main window under number 13, through a factory that
 * creates a new FormPass.
 */
#include "main/operators/Operators.h"

#include "main/operators/FormPass.h"
#include "main/shell/Screens.h"

namespace kp {

void RegisterOperators() {
    RegisterScreen(13, QStringLiteral("FormPass"), [] { return static_cast<QWidget*>(new FormPass); });
}

}  // namespace kp
