/*
 * Hooks the presence list into the shell: screen 7 builds a FormZaiseki, and each start logs mass
 * exit mails left unsent.
 */
#include "main/records/presence/Zaiseki.h"

#include "main/data/Database.h"
#include "main/records/presence/FormZaiseki.h"
#include "main/records/presence/Presence.h"
#include "main/shell/Screens.h"

namespace kp {

void RegisterPresence() {
    RegisterScreen(7, QStringLiteral("FormZaiseki"), [] { return static_cast<QWidget*>(new FormZaiseki); });
    AddStartTask([] { LogUnsentMassExitMails(Db()); });
}

}  // namespace kp
