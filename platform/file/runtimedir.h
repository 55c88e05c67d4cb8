#pragma once
// Folders of the user's alone: the runtime folder a program keeps its locks and work in, and a
// path of folders made so that no one else can swap one of them for a link on the way.
#include <QString>

#include <functional>
#include <sys/types.h>

namespace kv::file {

// True when dir is a real folder (not a link) of the user's that no one else may enter (0700),
// as the XDG base directory rules require of $XDG_RUNTIME_DIR.
bool IsPrivateFolder(const QString& dir);

// The runtime folder when it is the user's own and 0700, otherwise cacheHome (the user's cache),
// in which the caller's private folder is made.
QString RuntimeBase(const QString& runtimeDir, const QString& cacheHome);
// RuntimeBase of $XDG_RUNTIME_DIR and $XDG_CACHE_HOME (or ~/.cache).
QString RuntimeBase();

// Where and why OpenFolders stopped.
struct FolderStop {
    enum class Why { None, Link, OthersFolder, NotFolder, Refused, Failed };
    Why why = Why::None;
    QString at;     // the folder it stopped at
    int error = 0;  // errno of a failure
};

// Opens the absolute path one name at a time from "/", each by the handle of the folder above it
// and never through a link, so no name is looked up twice. A missing folder is made there
// (mkdirat, mode) and opened again without following a link, and must be a folder of the user's.
// beforeMake sees each folder before it is made (noting it, asking a guard); false stops the walk
// (Why::Refused). Returns the open folder, or -1 with *stop saying where and why.
int OpenFolders(const QString& path, mode_t mode, const std::function<bool(const QString&)>& beforeMake, FolderStop* stop);

// Makes path (absolute; the links of its existing folders are the user's own to follow) a folder
// of the user's alone: missing folders made by OpenFolders with 0700, the last one set to 0700 and
// checked to be the user's; one above it must be the user's or root's and written by no one else
// (or sticky). False with a text naming the folder and the reason.
bool MakePrivateFolder(const QString& path, QString* error = nullptr);

// The name of a folder the walk stopped at and why, in Japanese, for a message.
QString FolderStopText(const FolderStop& stop);

// A folder held open by its handle, closed when the last holder goes.
class FolderHandle {
public:
    FolderHandle() = default;
    FolderHandle(int fd, const QString& path) : fd_(fd), path_(path) {}
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const QString& path() const { return path_; }

private:
    int fd_ = -1;
    QString path_;
};

// The runtime folder (dir, absolute) opened once, never through a link (O_DIRECTORY |
// O_NOFOLLOW), and checked by what was opened: a folder of the user's with mode 0700 that no one
// else can rename away, since every folder above it is root's or the user's and written by no one
// else (or sticky). What lies below it is then made from the handle (OpenPrivateFolderAt,
// openat), so a name swapped after the check changes nothing. Not open when any check fails.
FolderHandle OpenRuntimeFolder(const QString& dir);

// The folder name (one name) below the open folder parent, made with mode 0700 when missing and
// opened without following a link; it must be the user's alone (0700). The open folder, or -1
// (errno set; EPERM for another user's folder or one others may enter). *made: it was made now.
int OpenPrivateFolderAt(int parent, const QString& name, bool* made = nullptr);

// For the tests: called once the runtime folder is opened and checked, before it is used.
void SetRuntimeCheckedHook(std::function<void(const QString& dir)> hook);

}  // namespace kv::file
