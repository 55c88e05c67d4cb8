#pragma once
// The barcode maker's program entry: single instance, hand-over, the main window.
#include <QStringList>
#include <functional>

#include "barcode/app/KodOptions.h"

class TKodCode;

namespace kd::app {

// Where the D-Bus services (DDE stand-in and the automation object) join the start.
struct StartHooks {
    // Runs in the first (running) instance before the window exists, with the start mode of
    // the arguments. Return a value >= 0 to end the program with that status at once
    // (registering or unregistering the service), or -1 to go on.
    std::function<int(StartMode mode, const QStringList& arguments)> beforeWindow;
    // Runs once the window exists, before it is shown (serve the bus, hide the window of an
    // instance started for automation with window.Show(0)).
    std::function<void(TKodCode& window, StartMode mode)> afterWindow;
};

// The whole program. The single-instance test comes first, before any connection to the
// display: a second start needs none. Then the QApplication is made and the window runs.
int RunKodrixcd(int& argc, char** argv, const StartHooks& hooks = {});

}  // namespace kd::app
