#include <QApplication>

#include "main/operators/Operators.h"
#include "main/settings/Register.h"
#include "main/shell/FormLogin.h"
#include "main/shell/MainModule.h"
#include "main/station/Station.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    // Every screen area joins the main window here.
    kp::RegisterLogin();
    kp::RegisterStation();
    kp::RegisterOperators();
    kp::RegisterSettings();
    if (kp::Main(app.arguments()) != 0) return 1;
    return app.exec();
}
