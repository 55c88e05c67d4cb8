/*
 * Sets up the application, translations and screen registry, then runs kp::Main and enters the
 * event loop only when Main returned 0.
 */
#include <QApplication>

#include "main/AllScreens.h"
#include "main/shell/MainModule.h"
#include "platform/i18n/QtTranslations.h"
#include "platform/widgets/Announce.h"
#include "platform/widgets/PlainText.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    kv::LoadQtTranslations();
    kv::ShowPlainTextEverywhere();
    kv::AnnounceChangesEverywhere();
    kp::RegisterAllScreens();
    if (kp::Main(app.arguments()) != 0) return 1;
    return app.exec();
}
