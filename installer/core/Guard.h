#pragma once
// The one rule every write and delete of the installer passes, below the pages and the runs, so
// that no description, record or chosen folder gets around it. A path is normalised first:
// made absolute, "." and ".." removed, the symbolic links of its existing folders followed.
//
// - An installation writes and deletes only inside its installation folder and the installer's
//   own folders (the records folder and the work folders); in the menu, desktop and autostart
//   folders it makes and removes only launchers (".desktop" files) and empty folders.
// - Nothing is written over or deleted that is a protected folder (the root, the home, the XDG
//   and system folders, mount points) or an ancestor of one.
// - The installation folder is never a protected folder, the home, an ancestor of one, inside a
//   system folder, another user's home or the installer's own folders; its name holds no ",",
//   '"' or control character (the records and launchers split at them). No symbolic link of
//   another user lies on the way to it (the installation uses the real path). It and every folder
//   above it (up to the home, or to "/" outside it) belong to the user (above it, root will do)
//   and no one else may write them (above it, a sticky folder like /tmp will do): otherwise
//   another user could swap what the installation made, or what its uninstallation deletes.
// - A package's description or record never writes into the installer's own folders, (Sys) for
//   shared components aside: they hold the uninstaller, its records and the pending work.
// - Beyond these, the uninstallation may remove only the user's ODBC data source file (emptied
//   of the installation's data sources) and the bus services folders when empty.
// In test mode (a sandbox root) everything outside the sandbox is refused as well.
#include <QString>
#include <QStringList>

#include "installer/core/Folders.h"

namespace kv::setup {

class Guard {
public:
    enum class Op {
        Create,       // make a folder: never destroys anything
        Write,        // write or replace a file (a link is followed)
        Delete,       // remove a file, a link, or a folder with everything in it
        RemoveEmpty,  // remove a folder if it is empty
    };
    explicit Guard(const Folders& folders);

    // 0 when folder may be an installation folder, else kBadFolderName, kProtectedFolder or
    // kUnsafeFolder.
    int checkInstallFolder(const QString& folder) const;
    // The installation folder of the run (checked): from here on the run may write inside it.
    bool setInstallFolder(const QString& folder);
    const QString& installFolder() const { return app_; }

    // 0 when the operation may go ahead, else the reason (Errors.h).
    int check(const QString& path, Op op) const;
    bool allows(const QString& path, Op op) const { return check(path, op) == 0; }
    // check() for what a description or a record names: never the installer's own folders.
    int checkForPackage(const QString& path, Op op) const;
    // True when path is a launcher place's (menu, desktop, autostart), outside the free places.
    bool isEntryPlace(const QString& path) const;

    // The real path of folder, resolved one name at a time from "/" without following a link
    // unchecked: kForeignLink when a link on the way is neither the user's nor root's.
    static int realPath(const QString& path, QString* real);
    // The path as the file system resolves it: absolute, without "." and "..", the links of its
    // existing folders followed; with followLast its own name too when it is a link.
    static QString resolve(const QString& path, bool followLast = false);
    // True when path is folder or lies below it (both normalised, without trailing "/").
    static bool isSameOrBelow(const QString& path, const QString& folder);

private:
    bool isProtected(const QString& path) const;
    bool inside(const QString& path, const QStringList& places) const;
    int checkOwners(const QString& folder) const;

    QStringList protected_;      // never written or deleted, nor any ancestor of them
    QStringList notInstallable_;  // no installation folder inside these
    QStringList freePlaces_;     // any file: the records and work folders (and the installation folder)
    QStringList entryPlaces_;    // launchers only: menu, desktop, autostart (and the menu's own files)
    QStringList menuDirs_, menuMerged_;  // the menu's folder entries and merged menu files
    QStringList ownPlaces_;      // the installer's own folders, closed to descriptions
    QStringList sharedPlaces_;   // (Sys): shared components, open to descriptions
    QStringList odbcFile_;       // the user's ODBC data source file: Delete only
    QStringList busFolders_;     // dbus-1/services and dbus-1: RemoveEmpty only
    QString home_;               // resolved
    QString app_;                // resolved, without trailing "/"
    QString sandbox_;            // resolved, empty outside test mode
};

}  // namespace kv::setup
