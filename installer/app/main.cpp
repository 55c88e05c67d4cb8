// setup: installs the package that SETUP.INI beside it describes; started with the path of an
// installed UNSETUP.INI it uninstalls that package; `setup --apply-pending` carries out the
// file operations that waited for the next start.
#include <cstdio>

#include <QApplication>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include "installer/app/Windows.h"
#include "installer/core/Pending.h"
#include "installer/core/Process.h"
#include "installer/core/WorkFolders.h"
#include "platform/widgets/Announce.h"
#include "platform/widgets/PlainText.h"

namespace {

// The logout asks the desktop's session manager, whose confirmation lets the user save their work.
class SessionRestarter : public kv::setup::Restarter {
public:
    bool logout() override {
        QDBusInterface gnome(QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
                             QStringLiteral("org.gnome.SessionManager"), QDBusConnection::sessionBus());
        if (gnome.isValid() && gnome.call(QStringLiteral("Logout"), 0u).type() != QDBusMessage::ErrorMessage) return true;
        QDBusInterface xfce(QStringLiteral("org.xfce.SessionManager"), QStringLiteral("/org/xfce/SessionManager"),
                            QStringLiteral("org.xfce.Session.Manager"), QDBusConnection::sessionBus());
        return xfce.isValid() && xfce.call(QStringLiteral("Logout"), true, true).type() != QDBusMessage::ErrorMessage;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
#ifdef KELVARA_SETUP_SANDBOX
    // The tests' build only: the shipped program has no switch that moves its folders.
    kv::setup::Folders::UseSandbox(qEnvironmentVariable("KELVARA_SETUP_ROOT"));
#endif
    app.setApplicationName(QStringLiteral("Tavsetplus"));
    kv::ShowPlainTextEverywhere();
    kv::AnnounceChangesEverywhere();
    app.setApplicationVersion(QStringLiteral("1.00(Build:0001)"));
    const QStringList args = app.arguments().mid(1);
    const QString program = QFileInfo(app.applicationFilePath()).absoluteFilePath();

    if (args.value(0) == QLatin1String("--apply-pending")) {
        kv::setup::OpsContext ctx(kv::setup::Folders::detect(QFileInfo(program).path()));
        QString why;
        const int left = kv::setup::Pending(ctx).apply(&why);
        // Run at the login with no window: a list it refused is told where the session logs it.
        if (!why.isEmpty()) std::fprintf(stderr, "%s\n", why.toUtf8().constData());
        return left == 0 ? 0 : 1;
    }

    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);

    // One installer at a time for each user: a second start ends at once, showing nothing, with
    // status 1 (it did nothing). The lock lies in a folder of the user's alone (the runtime folder
    // only when it is the user's, 0700, and no one else can move it; it is opened once and the
    // lock made from that handle), so another user's lock never stops it. The folders made for
    // the lock and the work folders go again at the end.
    const kv::setup::Folders folders = kv::setup::Folders::detect(QFileInfo(program).path());
    kv::setup::RunLock lock(folders);
    QString why;
    switch (lock.take(&why)) {
    case kv::setup::RunLock::Result::Held: return 1;
    case kv::setup::RunLock::Result::Failed:
        QMessageBox::critical(nullptr, QStringLiteral("Tavsetplus"),
                              QStringLiteral("インストーラを起動できません。\n%1 を作成できません。").arg(folders.lockFile()) +
                                  (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
        return 1;
    case kv::setup::RunLock::Result::Taken: break;
    }
    auto release = [&lock] { lock.release(); };

    kv::setup::QtUi ui;
    kv::setup::ProcessRunner runner;
    SessionRestarter restarter;
    kv::setup::Session session(args, program, folders);
    session.ctx->ui = &ui;
    session.ctx->runner = &runner;
    session.releaseRun = release;
    session.start();

    kv::setup::TfrmBack back;
    back.setWindowTitle(QStringLiteral("Tavsetplus Version ") + app.applicationVersion());
    back.showMaximized();
    back.setEnabled(false);
    kv::setup::TfrmMain main(session, ui, restarter, &back);
    main.start();
    main.exec();
    session.finishWork();
    return main.exitStatus();
}
