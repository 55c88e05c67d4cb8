/*
 * Registers every screen area with the main window, one after another: login, station, operators,
 * settings, notices, messages, people, report and presence.
 */
#include "main/AllScreens.h"

#include "main/operators/Operators.h"
#include "main/records/messages/MessageScreen.h"
#include "main/records/notices/Notices.h"
#include "main/records/presence/Zaiseki.h"
#include "main/records/report/Report.h"
#include "main/register/Register.h"
#include "main/settings/SettingsScreens.h"
#include "main/shell/FormLogin.h"
#include "main/station/Station.h"

namespace kp {

void RegisterAllScreens() {
    RegisterLogin();
    RegisterStation();
    RegisterOperators();
    RegisterSettings();
    RegisterNotices();
    RegisterMessages();
    RegisterPeople();
    RegisterReport();
    RegisterPresence();
}

}  // namespace kp
