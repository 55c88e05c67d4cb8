#include "main/station/Station.h"

#include "main/shell/Screens.h"
#include "main/station/FormInOut.h"
#include "main/station/ReadLoop.h"

namespace kp {

void RegisterStation() {
    InstallReadLoop();
    RegisterScreen(6, QStringLiteral("FormInOut"), [] {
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
