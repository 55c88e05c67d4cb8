#pragma once
// The installer's file and system operations. Each goes through the guard; failures are
// Windows error codes (Errors.h). Messages are shown through the Ui interface.
#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "installer/core/Folders.h"
#include "installer/core/Guard.h"
#include "installer/core/Interfaces.h"
#include "installer/core/Registry.h"
#include "platform/file/readfile.h"

namespace kv::setup {

class MadeNote;
class Pending;

struct OpsContext {
    Folders folders;
    Guard guard;
    Registry registry;
    Ui* ui = nullptr;
    ProgramRunner* runner = nullptr;
    bool uninstallMode = false;
    QString workFolder;  // the run's own work folder (made with mkdtemp), with trailing "/"
    // During an installation: where a new file is noted before it is written, so that a run
    // killed half way through a copy leaves nothing the next one does not know of.
    const MadeNote* note = nullptr;

    explicit OpsContext(const Folders& f)
        : folders(f), guard(f), registry(f.registryFolder(), &guard) {}
    OpsContext(const OpsContext&) = delete;
    OpsContext& operator=(const OpsContext&) = delete;
    // Fixes the installation folder of the run, (App) and (Set) with it, as its real path;
    // false (nothing changed) when the guard refuses the folder.
    bool setInstallFolder(const QString& folder) {
        if (!guard.setInstallFolder(folder)) return false;
        folders.app = AsFolder(guard.installFolder());
        folders.set = folders.boo;
        return true;
    }
    int ask(const QString& text, const QString& caption, int flags) const {
        return ui ? ui->messageBox(text, caption, flags) : kIdOk;
    }
};

// The programs of the other processes that can be seen (the user's own; every one for root).
QStringList RunningPrograms();
// True when another process holds the file: an exclusive lock, a running executable, or a file
// in the folder of a running program (its database, its logs), or a folder that holds one.
bool IsInUse(const QString& path);
bool IsComFile(const QString& path);  // ".so", ".dll" or ".ocx" in the name, any case
bool FolderExists(const QString& path);
// The bytes of a file of the user's that no one else may read or write, never through a link,
// read through the bounded reader (at most kv::file::kIniLimit); nothing for any other file (the
// installer's own lists, its note of what a run made and the kept record are read only this way).
std::optional<QByteArray> ReadPrivateFile(const QString& path);
// The same, with why a file is not read (Missing when nothing has the name).
kv::file::ReadResult ReadOwnFile(const QString& path);
bool HasWildcard(const QString& path);

// Copies source over target (a new file beside it, then renamed into place), keeping the
// source's modification time and permissions. 32 when the target is in use.
int CopyOneFile(const OpsContext& c, const QString& source, const QString& target);
// 2 for a missing plain path; a pattern deletes its matches in the folder and every subfolder
// (a matching folder with its contents). Components the guard lets go are unregistered first.
// Symbolic links are removed as links, never followed: a folder is walked by open handles, so
// one swapped for a link while it is emptied is not followed either. filesOnly (a record's
// deletion lines): a folder is never removed, kFolderInList for a path that is one, and a pattern
// takes only files and links.
int DeleteOneFile(const OpsContext& c, const QString& path, bool filesOnly = false);
// A new hidden file beside target ("." + its name + a random tail), noted first when the run
// notes what it makes. Returns the open file, or -1 with the code in *error.
int CreateNotedTemp(const OpsContext& c, const QString& target, QByteArray* name, int* error);
// Removes a hidden new file that a run noted (createTemp) and did not finish: only a plain file,
// in the installation folder or a launcher place.
void RemoveTempFile(const OpsContext& c, const QString& path);
// Called once a copy's new file is made, before a byte is written (the tests kill a run there).
void SetCopyHook(std::function<void(const QString& temp)> hook);
// Called before each entry inside a folder is removed (the tests swap folders for links there).
void SetRemovalHook(std::function<void(const QString& entry)> hook);
// Deletes folder + each pattern of "p1|p2|", then removes the folder itself if it is empty.
int ClearFolder(const OpsContext& c, const QString& folder, const QString& patterns);
// Creates one folder (parents are not made): 0, 183 when it exists, else the code.
int MakeOneFolder(const OpsContext& c, const QString& folder);
bool MakeFolders(const OpsContext& c, const QString& path);
// Bytes available to the user on the file system of path (its nearest existing folder), or -1.
qint64 GetFreeSpace(const QString& path);

// Loads the component and calls its registration entry point (DllRegisterServer or, to
// unregister, DllUnregisterServer). A program (an out-of-process server) registers itself when
// started with /REGSERVER and unregisters with /UNREGSERVER. Installation shows its failures.
bool RegisterComFile(const OpsContext& c, const QString& path, bool doRegister);

// Expands an SZDD source into <work folder>/EXPAND.TVT. A target named AUTO.EXT takes the name
// stored in the compressed file. A source that is not SZDD is copied unchanged; a cut-short
// file is a failure. Returns the target, or nothing on failure (code in *error).
struct LzExpansion { QString target; QString tempFile; };
std::optional<LzExpansion> ExpandLzFile(const OpsContext& c, const QString& source, const QString& target, int* error);

// The launcher file of a link name: ".lnk" becomes ".desktop", which is added when missing.
QString ShortcutFile(const QString& link);
// Writes a freedesktop launcher for target (ShortcutFile of link); a target that is itself a
// launcher is copied. Returns the file written, or empty (the code in *error). categories: the
// Categories value of a program's launcher ("A;B;"), none when empty.
QString MakeShortCut(const OpsContext& c, const QString& target, const QString& link,
                     const QString& workFolder, const QString& arguments, int* error = nullptr,
                     const QString& categories = {});

// Writes a file whole: a new file beside it (CreateNotedTemp), then renamed into place.
int WriteNotedFile(const OpsContext& c, const QString& file, const QByteArray& bytes, mode_t mode);
// The name of the menu files of a submenu of the applications menu ("tavset-" + its name in
// letters, digits, "-" and "_"); "X-" + it is the Categories value of its launchers.
QString MenuId(const QString& submenu);

// The Exec value for argv, quoted as the Desktop Entry Specification asks.
QString DesktopExec(const QStringList& argv);

// Starts program with the parameter text split by the Windows rules; shows the failure.
int RunProgram(const OpsContext& c, const QString& program, const QString& parameters, bool wait);
int OpenProgram(const OpsContext& c, const QString& program, const QString& parameters);

// Delayed operations, kept in the pending file below (Win) for `setup --apply-pending`.
bool ReplaceAtRestart(const OpsContext& c, const QString& source, const QString& target);
bool DeleteAtRestart(const OpsContext& c, const QString& path);
// A folder of the installation removed at the next start, once what waits below it is done.
bool RemoveAtRestart(const OpsContext& c, const QString& folder);

}  // namespace kv::setup
