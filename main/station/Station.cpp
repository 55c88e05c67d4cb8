#include "main/station/Station.h"

#include "main/shell/Screens.h"
#include "main/station/FormInOut.h"
#include "main/station/StationState.h"

namespace kp {

void RegisterStation() {
    InstallReadLoop();
    // While the station reads cards nothing may change under its read loop.
    SetBusyCheck([] { return StationRun().Reading; });
    RegisterScreen(FormInOut::kButton, QStringLiteral("FormInOut"), [] {
        auto* form = new FormInOut();
        try {
            form->Form_Load();
        } catch (...) {
            delete form;
            throw;
        }
        return static_cast<QWidget*>(form);
    });
}

}  // namespace kp
