/*
 * Registers the people register and departments screens under ids 11 and 12, each with a lambda
 * returning a new widget.
 */
#include "main/register/Register.h"

#include "main/register/FormDept.h"
#include "main/register/FormPersonal.h"
#include "main/shell/Screens.h"

namespace kp {

void RegisterPeople() {
    RegisterScreen(11, QStringLiteral("FormPersonal"), [] { return static_cast<QWidget*>(new FormPersonal); });
    RegisterScreen(12, QStringLiteral("FormDept"), [] { return static_cast<QWidget*>(new FormDept); });
}

}  // namespace kp
