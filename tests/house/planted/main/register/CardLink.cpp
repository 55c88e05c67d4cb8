// In a library that links no window library, so a rules file whatever it names.
#include "main/register/CardLink.h"

namespace kp {

void Link(QWidget* parent) { Settings s = Settings::Load(); }

}  // namespace kp
