#include "barcode/app/KodApp.h"

#include <QApplication>
#include <QGuiApplication>

#include "barcode/app/SingleInstance.h"
#include "barcode/app/TKodCode.h"
#include "platform/i18n/QtTranslations.h"

namespace kd::app {

namespace {

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return args;
}

}  // namespace

int RunKodrixcd(int& argc, char** argv, const StartHooks& hooks) {
    const QStringList arguments = ArgumentsOf(argc, argv);
    bool exitAsked = false;
    for (const QString& a : arguments)
        if (ParseOptionLine(a).kind == OptionAction::Exit) exitAsked = true;

    InstanceServer instance;
    if (!instance.Claim()) {
        // A later start: hand the arguments over (switches included, as plain lines) and
        // end. Only a scripted run (/EXIT) learns whether the symbol was drawn and saved.
        const int status = SendHandOver(arguments);
        if (!exitAsked) return 0;
        return status == 0 ? 0 : 1;
    }

    // A scripted run (/EXIT) without any display draws and saves offscreen.
    if (exitAsked && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kodrixcd"));
    kv::LoadQtTranslations();

    const StartMode mode = DetectStartMode(arguments);
    if (hooks.beforeWindow) {
        const int status = hooks.beforeWindow(mode, arguments);
        if (status >= 0) return status;
    }
    // The caption stays exactly "Kodrixcode" (a display name would be appended to it).
    QApplication::setQuitOnLastWindowClosed(false);

    TKodCode window(arguments);
    QObject::connect(&window, &TKodCode::Ended, qApp, [] { QCoreApplication::exit(0); },
                     Qt::QueuedConnection);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.EndSession(); });
    if (window.ExitRequested) {
        // Scripted: drawn (and saved) by the window's creation; end with the outcome.
        const int status = window.LastOptionResult.exitStatus();
        window.EndIfExitRequested();
        return status;
    }

    instance.Listen([&window](const QStringList& lines, std::function<void(int)> reply) {
        window.RunWhenIdle([&window, lines, reply] {
            const int status = window.HandOver(lines);
            reply(status);
            if (window.ExitRequested) window.EndIfExitRequested();
        });
    });
    if (hooks.afterWindow) hooks.afterWindow(window, mode);
    window.StartShowing();
    return QApplication::exec();
}

}  // namespace kd::app
