#include "barcode/app/KodApp.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <cstdio>

#include "barcode/app/ScriptedRun.h"
#include "barcode/app/SingleInstance.h"
#include "barcode/app/TKodCode.h"
#include "platform/i18n/QtTranslations.h"
#include "platform/ini/inifile.h"
#include "platform/text/cp932.h"
#include "platform/widgets/PlainText.h"

namespace kd::app {

namespace {

// How long a later start keeps trying to reach a running instance (or to become one) while
// the same process holds the lock: a queue of scripted runs, each ending in turn, never runs
// out of time, one that hangs does.
constexpr int kReachRunningInstanceMs = 30000;

void Report(const QString& reason) {
    std::fprintf(stderr, "Kodrixcd: %s\n", qPrintable(reason.isEmpty() ? QStringLiteral("バーコードを描けません") : reason));
}

// The settings file's refusal (bytes that are no text, too large, a folder in its place), or the
// empty text. Such a file is never read as defaults and saved back over the user's settings: the
// program does not start.
QString SettingsFileRefusal() {
    const kv::ini::IniFile ini(TKodCode::SettingsPath());
    return ini.refused() ? kv::text::AtStartText(ini.refusalText()) : QString();
}

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return args;
}

}  // namespace

int RunKodrixcd(int& argc, char** argv, const StartHooks& hooks) {
    // A /SAVE: name means what it means where the program was started, whichever instance
    // ends up saving it.
    const QStringList arguments = WithAbsoluteSaveNames(ArgumentsOf(argc, argv), QDir::currentPath());
    bool exitAsked = false;
    for (const QString& a : arguments)
        if (ParseOptionLine(a).kind == OptionAction::Exit) exitAsked = true;

    const StartMode mode = DetectStartMode(arguments);
    // Registering or unregistering the bus service is no instance: it takes no lock (and makes
    // no folder for one) and is never handed to a running instance, which would take the switch
    // for a code.
    const bool registration = mode == StartMode::RegServer || mode == StartMode::UnregServer;
    InstanceServer instance;
    // A later start hands its arguments over (switches included, as plain lines) and ends
    // with the outcome. When no running instance takes them (it is a scripted run that
    // serves nobody, or it is ending) this start waits for the lock and becomes the running
    // instance itself: every start ends with its drawing or a reason.
    QDeadlineTimer reachBy(kReachRunningInstanceMs);
    qint64 holder = 0;
    while (!registration && !instance.Claim()) {
        if (const qint64 now = instance.HolderPid(); now != holder) {
            holder = now;
            reachBy.setRemainingTime(kReachRunningInstanceMs);
        }
        const HandOverReply r = SendHandOver(arguments);
        if (r.status >= 0) {
            // Only a scripted run (/EXIT) ends with the outcome as its status; any start
            // tells why nothing was drawn.
            if (r.status != 0) Report(r.reason);
            return r.status == 0 || !exitAsked ? 0 : 1;
        }
        if (r.status == HandOverReply::NoAnswer || reachBy.hasExpired()) {
            Report(r.status == HandOverReply::NoAnswer
                       ? QStringLiteral("起動中のバーコードメーカーが応答しません")
                       : QStringLiteral("起動中のバーコードメーカーに引き渡せません"));
            return 1;
        }
        QThread::msleep(20);
    }

    // A scripted run (/EXIT) without any display draws and saves offscreen.
    if (exitAsked && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kodrixcd"));
    kv::LoadQtTranslations();
    kv::ShowPlainTextEverywhere();

    if (mode == StartMode::StandAlone || mode == StartMode::Automation) {
        if (const QString refusal = SettingsFileRefusal(); !refusal.isEmpty()) {
            Report(refusal);
            if (mode == StartMode::StandAlone && !exitAsked) {
                QMessageBox box(QMessageBox::Critical, QStringLiteral("Kodrixcode"), QString(), QMessageBox::Ok);
                kv::SetPlainText(box, refusal);
                box.exec();
            }
            return 1;
        }
    }
    if (hooks.beforeWindow) {
        const int status = hooks.beforeWindow(mode, arguments);
        if (status >= 0) return status;
    }
    if (exitAsked && mode == StartMode::StandAlone) {
        if (const auto done = RunScriptedWithoutWindow(arguments)) {
            if (done->exitStatus() != 0) Report(done->reason);
            return done->exitStatus();
        }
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
        const int status = window.EndScriptedRun();
        if (status != 0) Report(window.LastOptionResult.reason);
        return status;
    }
    // A first start's refusal is in the status bar; a script that starts it learns it too.
    if (mode == StartMode::StandAlone && !arguments.isEmpty() && window.LastOptionResult.exitStatus() != 0)
        Report(window.LastOptionResult.reason);

    instance.Listen([&window](const QStringList& lines, InstanceServer::Reply reply) {
        if (lines.isEmpty()) {
            // A start without arguments is the user's (the menu's): it asks for the window.
            window.StartedAgain();
            reply(0, QString());
            return;
        }
        window.RunWhenIdle([&window, lines, reply] {
            const int status = window.HandOver(lines);
            reply(status, status == 0 ? QString() : window.LastOptionResult.reason);
        });
    });
    if (hooks.afterWindow) hooks.afterWindow(window, mode);
    window.StartShowing();
    return QApplication::exec();
}

}  // namespace kd::app
