#pragma once
// The pictures of the toolbar's function buttons, drawn at run time.
#include <QIcon>

namespace kp {

// The picture of toolbar button 1 to 20; a null icon for positions without a function.
QIcon ToolbarIcon(int button);

}  // namespace kp
