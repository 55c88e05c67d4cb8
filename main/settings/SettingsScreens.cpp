/*
 * Gives four toolbar buttons each a factory for its settings screen; every call of a factory
 * builds a new form, and RegisterSettings must run before those buttons can open anything.
 */
#include "main/settings/SettingsScreens.h"

#include "main/settings/FormEnhance.h"
#include "main/settings/FormLabel.h"
#include "main/settings/FormParam.h"
#include "main/settings/FormTarget.h"
#include "main/shell/Screens.h"

namespace kp {

void RegisterSettings() {
    // The cast makes each lambda return QWidget*, the same type for all four factories, instead of
    // the form's own pointer type.
    RegisterScreen(14, QStringLiteral("FormParam"), [] { return static_cast<QWidget*>(new FormParam); });
    RegisterScreen(15, QStringLiteral("FormLabel"), [] { return static_cast<QWidget*>(new FormLabel); });
    RegisterScreen(18, QStringLiteral("FormTarget"), [] { return static_cast<QWidget*>(new FormTarget); });
    RegisterScreen(19, QStringLiteral("FormEnhance"), [] { return static_cast<QWidget*>(new FormEnhance); });
}

}  // namespace kp
