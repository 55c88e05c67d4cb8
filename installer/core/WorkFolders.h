#pragma once
// The installer's own folders of one start, in a folder of the user's alone: the lock (one
// installer at a time for each user) and the work folders of its runs. Below the runtime folder
// they are made from its handle, opened and checked once (Folders::runtime), so a name swapped
// after the check makes nothing elsewhere; otherwise they lie in the user's cache, made
// owner-only.
#include <QString>
#include <QStringList>

#include "installer/core/Folders.h"

namespace kv::setup {

// The folder of the work folders (Folders::work), made when missing, opened and checked to be
// the user's alone: its handle, or -1 with *why.
int OpenWorkFolders(const Folders& f, QString* why);
// A new work folder of a run below the open folder of the work folders ("TVTMP" and six
// characters), the user's alone: its path with "/", or empty.
QString MakeRunFolder(const Folders& f, int workFolders);

// A lock the kernel holds for the process (gone with it, however it ends).
class RunLock {
public:
    enum class Result { Taken, Held, Failed };
    explicit RunLock(const Folders& f);
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Held: another installer of the user's runs. Failed: *why says what could not be made.
    Result take(QString* why);
    // Lets go: the lock file goes, and the folders made to hold it and the work folders (when
    // they are empty).
    void release();

private:
    Folders f_;
    int folder_ = -1;   // the folder of the lock
    int lock_ = -1;
    QStringList made_;  // folders of the user's cache made for the lock, deepest first
};

}  // namespace kv::setup
