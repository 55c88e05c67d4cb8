#include <QApplication>

#include "main/AllScreens.h"
#include "main/shell/MainModule.h"
#include "platform/i18n/QtTranslations.h"
#include "platform/widgets/PlainText.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    kv::LoadQtTranslations();
    kv::ShowPlainTextEverywhere();
    kp::RegisterAllScreens();
    if (kp::Main(app.arguments()) != 0) return 1;
    return app.exec();
}
