#include <QApplication>

#include "main/core/MainModule.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    if (kp::Main(app.arguments()) != 0) return 1;
    return app.exec();
}
