#include <QApplication>

#include "main/core/MainModule.h"
#include "main/station/Station.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    kp::RegisterStation();
    if (kp::Main(app.arguments()) != 0) return 1;
    return app.exec();
}
