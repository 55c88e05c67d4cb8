/*
 * Builds the table of folders that stands in for Windows' special folders and answers path
 * questions from it. detect() fills a Folders value from the real environment (home, absolute XDG
 * variables, user-dirs.dirs, the temporary folder) or, once UseSandbox has stored a root, from
 * fixed folders under that root. The stored root is a process-wide static that every later
 * detect() reads. expand() replaces the bracketed macros with these folders, and lockFile(),
 * launcherPlaces() and isShellFolder() derive further answers from the same fields.
 */
#include "installer/core/Folders.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "installer/core/StrOp.h"
#include "platform/file/runtimedir.h"
#include "platform/file/readfile.h"

namespace kv::setup {
namespace {

// Holds the sandbox root between UseSandbox and detect; an empty string means the real environment
// is used.
QString& sandbox() {
    static QString root;
    return root;
}

QString envFolder(const char* name, const QString& fallback) {
    const QString v = qEnvironmentVariable(name);
    // Only an absolute value is taken; an unset, empty or relative variable gives the fallback,
    // which for XDG_RUNTIME_DIR is empty.
    return QDir::isAbsolutePath(v) ? CleanPath(v) : fallback;
}

// XDG_<NAME>_DIR entries of user-dirs.dirs ("$HOME/…" or absolute).
QHash<QString, QString> readUserDirs(const QString& configHome, const QString& home) {
    QHash<QString, QString> out;
    const kv::file::ReadResult f = kv::file::ReadWhole(configHome + QStringLiteral("/user-dirs.dirs"), kv::file::kIniLimit);
    // A missing or unreadable file gives an empty table, so detect falls back to Desktop and
    // Documents under the home.
    if (!f.ok()) return out;
    static const QRegularExpression re(QStringLiteral("^\\s*XDG_([A-Z]+)_DIR\\s*=\\s*\"(.*)\"\\s*$"));
    for (const QByteArray& raw : f.bytes.split('\n')) {
        const auto m = re.match(QString::fromUtf8(raw));
        if (!m.hasMatch()) continue;
        QString v = m.captured(2);
        // "$HOME/Desktop" with home "/home/u" becomes "/home/u/Desktop"; a value still relative
        // after this, such as "Desktop", is skipped, and a later line for the same name replaces
        // an earlier one.
        if (v.startsWith(QLatin1String("$HOME"))) v = home + v.mid(5);
        if (QDir::isAbsolutePath(v)) out.insert(m.captured(1), CleanPath(v));
    }
    return out;
}

}  // namespace

QString CleanPath(const QString& path) {
    // Relative paths are resolved against the current directory; QDir::cleanPath drops ".", ".."
    // and any trailing slash except for "/" itself.
    QString p = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    return p;
}

QString ExpandHome(const QString& typed, const QString& home) {
    // With home "/home/u", "~" gives "/home/u/" and "~/apps" gives "/home/u/apps"; "~name" is
    // returned unchanged.
    if (typed == QLatin1String("~")) return home + '/';
    if (typed.startsWith(QLatin1String("~/"))) return home + typed.mid(1);
    return typed;
}

QString AsFolder(const QString& path) {
    const QString p = CleanPath(path);
    return p.endsWith('/') ? p : p + '/';
}

void Folders::UseSandbox(const QString& root) { sandbox() = root; }

Folders Folders::detect(const QString& sourceFolder) {
    Folders f;
    f.source = AsFolder(sourceFolder);
    const QString root = sandbox();
    // In the sandbox every folder is fixed below the root and the environment's XDG variables are
    // not read.
    if (!root.isEmpty()) {
        f.sandboxRoot = CleanPath(root);
        f.home = f.sandboxRoot + QStringLiteral("/home");
        f.dataHome = f.home + QStringLiteral("/.local/share");
        f.configHome = f.home + QStringLiteral("/.config");
        f.cacheHome = f.home + QStringLiteral("/.cache");
        f.runtimeDir = f.sandboxRoot + QStringLiteral("/run");
        f.tmp = f.sandboxRoot + QStringLiteral("/tmp/");
        f.boo = f.sandboxRoot + '/';
    } else {
        f.home = CleanPath(QDir::homePath());
        f.dataHome = envFolder("XDG_DATA_HOME", f.home + QStringLiteral("/.local/share"));
        f.configHome = envFolder("XDG_CONFIG_HOME", f.home + QStringLiteral("/.config"));
        f.cacheHome = envFolder("XDG_CACHE_HOME", f.home + QStringLiteral("/.cache"));
        f.runtimeDir = envFolder("XDG_RUNTIME_DIR", QString());
        f.tmp = AsFolder(QDir::tempPath());
        f.boo = QStringLiteral("/");
    }
    const auto dirs = readUserDirs(f.configHome, f.home);
    const QString desktop = dirs.value(QStringLiteral("DESKTOP"), f.home + QStringLiteral("/Desktop"));
    const QString documents = dirs.value(QStringLiteral("DOCUMENTS"), f.home + QStringLiteral("/Documents"));
    // userDirs holds every parsed user folder plus the desktop and documents values, so those two
    // can appear twice.
    f.userDirs = dirs.values();
    f.userDirs << desktop << documents;
    f.win = f.dataHome + QStringLiteral("/kelvara-setup/");
    // sys lies inside win, so the records folder also contains the system folder.
    f.sys = f.win + QStringLiteral("system/");
    f.prg = f.home + QStringLiteral("/.local/opt/");
    // Several macros share a value: edr is boo, sta is smn, and the C_ folders copy the per-user
    // ones.
    f.edr = f.boo;
    f.smn = f.dataHome + QStringLiteral("/applications/");
    f.sta = f.smn;
    f.dsk = desktop + '/';
    f.sup = f.configHome + QStringLiteral("/autostart/");
    f.sen = f.win + QStringLiteral("SendTo/");
    f.myd = documents + '/';
    f.menuDirs = f.dataHome + QStringLiteral("/desktop-directories/");
    f.menuMerged = f.configHome + QStringLiteral("/menus/applications-merged/");
    f.cSmn = f.smn;
    f.cSta = f.sta;
    f.cDsk = f.dsk;
    f.cSup = f.sup;
    f.cMyd = f.myd;
    // The runtime folder only when it is the user's alone (0700) and no one else can move it: in
    // one that others may write or rename, another user could rename a work folder away and put
    // their own in its place, or hold the lock. It is opened once and used by that handle.
    // Without it, the user's cache.
    auto runtime = std::make_shared<kv::file::FolderHandle>(kv::file::OpenRuntimeFolder(f.runtimeDir));
    if (runtime->isOpen()) f.runtime = std::move(runtime);
    else f.runtimeDir.clear();
    // Runtime "/run/user/1000" gives "/run/user/1000/kelvara-setup/"; without it, cache
    // "/home/u/.cache" gives "/home/u/.cache/kelvara-setup/".
    f.work = (f.runtimeDir.isEmpty() ? CleanPath(f.cacheHome) : f.runtimeDir) + QStringLiteral("/kelvara-setup/");
    f.admin = geteuid() == 0 && f.sandboxRoot.isEmpty();
    return f;
}

QList<QPair<QString, QString>> Folders::macroTable() const {
    // (App) comes first and app defaults to the literal "(App)", so before the run sets app the
    // macro is replaced by itself and stays in the text.
    return {
        {QStringLiteral("(App)"), app},   {QStringLiteral("(Prg)"), prg},   {QStringLiteral("(Win)"), win},
        {QStringLiteral("(Sys)"), sys},   {QStringLiteral("(Tmp)"), tmp},   {QStringLiteral("(Boo)"), boo},
        {QStringLiteral("(Set)"), set},   {QStringLiteral("(Edr)"), edr},   {QStringLiteral("(Smn)"), smn},
        {QStringLiteral("(Sta)"), sta},   {QStringLiteral("(Dsk)"), dsk},   {QStringLiteral("(Sup)"), sup},
        {QStringLiteral("(Sen)"), sen},   {QStringLiteral("(Myd)"), myd},   {QStringLiteral("(C_Smn)"), cSmn},
        {QStringLiteral("(C_Sta)"), cSta}, {QStringLiteral("(C_Dsk)"), cDsk}, {QStringLiteral("(C_Sup)"), cSup},
        {QStringLiteral("(C_Myd)"), cMyd},
    };
}

QString Folders::expand(const QString& text, bool pathText) const {
    QString out = text;
    // Backslashes become slashes before any macro is replaced, so the inserted folder values keep
    // their characters.
    if (pathText) out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const auto& [macro, value] : macroTable()) out = ReplaceText(out, macro, value);
    return out;
}

QStringList Folders::launcherPlaces() const {
    return {smn, dsk, sup, menuDirs, menuMerged, configHome + QStringLiteral("/menus/")};
}

QString Folders::lockFile() const {
    // With runtimeDir "/run/user/1000" the lock is "/run/user/1000/TAVSETUP.lock"; otherwise it
    // sits in the work folder, whose trailing slash supplies the separator.
    return runtimeDir.isEmpty() ? work + QStringLiteral("TAVSETUP.lock") : runtimeDir + QStringLiteral("/TAVSETUP.lock");
}

bool Folders::isShellFolder(const QString& folder) const {
    const QString f = AsFolder(folder);
    // Both sides go through AsFolder and compare ignoring case, so "/home/u/Desktop" matches dsk
    // "/home/u/Desktop/"; empty entries are skipped, and app, prg, boo, edr and set are not in the
    // list.
    for (const QString& s : {win, sys, tmp, smn, sta, dsk, sup, sen, myd, cSmn, cSta, cDsk, cSup, cMyd})
        if (!s.isEmpty() && AsFolder(s).compare(f, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace kv::setup
