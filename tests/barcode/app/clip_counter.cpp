// Helper for the program test: watches the X clipboard and prints "owner N" each time its
// owner changes (every copy takes the selection anew), after "ready" once it watches.
// Ends when its standard input closes.
#include <QClipboard>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int changes = 0;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &app, [&] {
        std::printf("owner %d\n", ++changes);
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[64];
        if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) app.quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
