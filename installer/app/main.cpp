// setup: installs the package that SETUP.INI beside it describes; started with the path of an
// installed UNSETUP.INI it uninstalls that package; `setup --apply-pending` carries out the
// file operations that waited for the next start.
#include <algorithm>

#include <QApplication>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QTranslator>

#include "installer/app/Windows.h"
#include "installer/core/Pending.h"
#include "installer/core/Process.h"
#include "platform/file/runtimedir.h"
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
        return kv::setup::Pending(ctx).apply() == 0 ? 0 : 1;
    }

    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);

    // One installer at a time for each user: a second start ends at once, showing nothing. The
    // lock lies in a folder of the user's alone (the runtime folder only when it is 0700 and the
    // user's), so another user's lock never stops it.
    const kv::setup::Folders folders = kv::setup::Folders::detect(QFileInfo(program).path());
    // The folders of the lock and of the work folders that are made now go again at the end.
    QStringList made{kv::setup::CleanPath(folders.work)};  // the work folders' own, whenever it is empty
    for (const QString& folder : {QFileInfo(folders.lockFile()).path(), folders.work})
        for (QString p = kv::setup::CleanPath(folder); p != QLatin1String("/") && !QFileInfo::exists(p); p = QFileInfo(p).path())
            if (!made.contains(p)) made << p;
    QString why;
    const bool lockFolder = !folders.runtimeDir.isEmpty() || kv::file::MakePrivateFolder(folders.work, &why);
    QLockFile lock(folders.lockFile());
    lock.setStaleLockTime(0);  // stale only when its process is gone
    if (!lockFolder || !lock.tryLock(0)) {
        if (lockFolder && lock.error() == QLockFile::LockFailedError) return 0;
        QMessageBox::critical(nullptr, QStringLiteral("Tavsetplus"),
                              QStringLiteral("インストーラを起動できません。\n%1 を作成できません。").arg(folders.lockFile()) +
                                  (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
        return 1;
    }
    std::sort(made.begin(), made.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    auto release = [&lock, made] {
        lock.unlock();
        for (const QString& p : made) QDir().rmdir(p);
    };

    kv::setup::QtUi ui;
    kv::setup::ProcessRunner runner;
    SessionRestarter restarter;
    kv::setup::Session session(args, program);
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
    return main.lastIncomplete ? 1 : 0;
}
