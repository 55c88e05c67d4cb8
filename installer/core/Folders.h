#pragma once
// The folder table behind the path macros. Windows' special folders are mapped to their
// freedesktop counterparts below one home; the Windows and System folders are the installer's
// own records folder. Installations are per user, root's too. Tests (and only they: the shipped
// program never calls UseSandbox) may name a sandbox: the home is <root>/home, the temporary
// folder <root>/tmp, the runtime folder <root>/run, the XDG variables of the environment are
// ignored, and the guard refuses everything outside the root.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/file/runtimedir.h"

namespace kv::setup {

struct Folders {
    // Every folder value ends in "/".
    QString app = QStringLiteral("(App)");  // the installation folder, once the run fixes it
    QString prg, win, sys, tmp, boo, set, edr, smn, sta, dsk, sup, sen, myd;
    QString cSmn, cSta, cDsk, cSup, cMyd;
    QString source;       // package folder (of the running program)
    QString home;         // the user's home, without trailing "/"
    QString dataHome, configHome, cacheHome, runtimeDir;  // without trailing "/"
    // The runtime folder as opened and checked once (runtimeDir is empty when it is not used):
    // the lock and the work folders' own folder are made from this handle.
    std::shared_ptr<const kv::file::FolderHandle> runtime;
    QStringList userDirs;  // XDG user folders (desktop, documents, downloads, …)
    QString menuDirs;     // the menu's folder entries (desktop-directories), with "/"
    QString menuMerged;   // the menu files merged into the applications menu, with "/"
    QString work;         // the user's own folder of the lock and the runs' work folders, with "/"
    QString sandboxRoot;  // non-empty in test mode, without trailing "/"
    bool admin = false;   // started by root (outside test mode)

    // sourceFolder: the folder of the running program (with or without trailing "/").
    static Folders detect(const QString& sourceFolder);
    // The sandbox of the tests for every later detect(); empty ends it.
    static void UseSandbox(const QString& root);

    // (macro, value) in the order in which they are replaced.
    QList<QPair<QString, QString>> macroTable() const;
    // Expands every path macro. With pathText, "\" in the description's own text are path
    // delimiters and become "/"; inserted folder values are left as they are.
    QString expand(const QString& text, bool pathText = true) const;
    // The folder an uninstallation must never remove, nor a shortcut's empty folder.
    bool isShellFolder(const QString& folder) const;
    // The folders that hold launchers and menu files (an installation may have made them).
    QStringList launcherPlaces() const;
    // The registry hives, package list and pending file live below (Win).
    QString registryFolder() const { return win + QStringLiteral("registry/"); }
    // One installer at a time for each user.
    QString lockFile() const;
    // The handle of the runtime folder, or -1 when the user's cache is used instead.
    int runtimeFd() const { return runtime ? runtime->fd() : -1; }
};

// A folder as typed: a leading "~" or "~/" stands for home; anything else is left as it is.
QString ExpandHome(const QString& typed, const QString& home);
// A path as a folder: cleaned, absolute, with one trailing "/".
QString AsFolder(const QString& path);
// A path cleaned, without trailing "/" (except the root).
QString CleanPath(const QString& path);

}  // namespace kv::setup
