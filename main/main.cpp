#include <QApplication>

#include "main/operators/Operators.h"
#include "main/settings/Register.h"
#include "main/records/messages/MessageScreen.h"
#include "main/records/notices/Notices.h"
#include "main/register/Register.h"
#include "main/records/report/Report.h"
#include "main/records/presence/Zaiseki.h"
#include "main/shell/FormLogin.h"
#include "main/shell/MainModule.h"
#include "main/station/Station.h"
#include "platform/i18n/QtTranslations.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    kv::LoadQtTranslations();
    // Every screen area joins the main window here.
    kp::RegisterLogin();
    kp::RegisterStation();
    kp::RegisterOperators();
    kp::RegisterSettings();
    kp::RegisterNotices();
    kp::RegisterMessages();
    kp::RegisterPeople();
    kp::RegisterReport();
    kp::RegisterPresence();
    if (kp::Main(app.arguments()) != 0) return 1;
    return app.exec();
}
