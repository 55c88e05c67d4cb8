// Kodrixcd, the barcode maker.
#include <QApplication>

#include "barcode/app/KodApp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kodrixcd"));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // The D-Bus services add their start hooks here.
    kd::app::StartHooks hooks;
    return kd::app::RunKodrixcd(arguments, hooks);
}
