/*
 * Makes and locks the installer's working folders, reaching them through open handles. It uses the
 * runtime folder's handle when Folders has one; otherwise it uses the cache path, checked to be
 * the user's and owner-only. RunLock::take opens the lock's folder, creates and flock-locks the
 * lock file, and confirms the name still names the locked file. release unlinks it and removes the
 * folders made for it when they are empty. MakeRunFolder makes run folders below the handle that
 * OpenWorkFolders returns.
 */
#include "installer/core/WorkFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace kv::setup {
namespace {

const char kLockName[] = "TAVSETUP.lock";
const char kWorkName[] = "kelvara-setup";

QString ErrnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// The open folder path of the user's cache, when it is the user's alone.
int OpenOwnFolder(const QString& path) {
    // O_NOFOLLOW makes a symbolic link in the last place fail. A folder that opens but belongs to
    // another user, or grants group or other rights, is closed and reported as EPERM. A failed
    // open keeps its own errno.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

}  // namespace

int OpenWorkFolders(const Folders& f, QString* why) {
    if (f.runtimeFd() >= 0) {
        const int fd = kv::file::OpenPrivateFolderAt(f.runtimeFd(), QString::fromLatin1(kWorkName));
        if (fd < 0 && why) *why = f.work + QStringLiteral(": ") + ErrnoText(errno);
        return fd;
    }
    if (!kv::file::MakePrivateFolder(f.work, why)) return -1;
    const int fd = OpenOwnFolder(f.work);
    if (fd < 0 && why) *why = f.work + QStringLiteral(": ") + ErrnoText(errno);
    return fd;
}

QString MakeRunFolder(const Folders& f, int workFolders) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Six characters from 62 give about 5.7e10 names. A taken name (EEXIST) draws again, up to 100
    // times; any other error ends at once with an empty path.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = QStringLiteral("TVTMP");
        for (int i = 0; i < 6; ++i) name += QLatin1Char(kChars[QRandomGenerator::global()->bounded(62)]);
        if (::mkdirat(workFolders, QFile::encodeName(name).constData(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        const int fd = kv::file::OpenPrivateFolderAt(workFolders, name);
        if (fd < 0) return {};
        ::close(fd);
        return f.work + name + '/';
    }
    return {};
}

RunLock::RunLock(const Folders& f) : f_(f) {}

RunLock::~RunLock() { release(); }

RunLock::Result RunLock::take(QString* why) {
    const QString lockFile = f_.lockFile();
    if (f_.runtimeFd() >= 0) {
        // The runtime handle is duplicated so that release can close folder_ and leave the handle
        // Folders keeps. If the copy fails, the loop below is skipped and take fails.
        folder_ = ::fcntl(f_.runtimeFd(), F_DUPFD_CLOEXEC, 0);
    } else {
        // Each missing folder from the work path upward is noted, deepest first, before it is
        // made. release then removes just these, and only when they are empty. The destructor
        // removes them even when opening fails.
        for (QString p = CleanPath(f_.work); p != QLatin1String("/") && !QFileInfo::exists(p); p = QFileInfo(p).path()) made_ << p;
        folder_ = OpenWorkFolders(f_, why);
        if (folder_ < 0) return Result::Failed;
    }
    // A lock file that went between its opening and the lock (the holder let go and removed it)
    // locks nothing: the name is opened again.
    for (int attempt = 0; attempt < 20 && folder_ >= 0; ++attempt) {
        const int fd = ::openat(folder_, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st {}, named {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            if (why) *why = lockFile + QStringLiteral(": ") + ErrnoText(fd < 0 ? errno : EPERM);
            if (fd >= 0) ::close(fd);
            return Result::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            if (e == EWOULDBLOCK) return Result::Held;
            if (why) *why = lockFile + QStringLiteral(": ") + ErrnoText(e);
            return Result::Failed;
        }
        // The name is compared with the locked file by device and inode. A mismatch means the file
        // was unlinked, and maybe made again, after it was opened, so the lock guards nothing and
        // another try follows.
        if (::fstatat(folder_, kLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
            lock_ = fd;
            return Result::Taken;
        }
        ::close(fd);
    }
    if (why) *why = lockFile;
    return Result::Failed;
}

void RunLock::release() {
    const bool held = lock_ >= 0;
    if (held) {
        ::unlinkat(folder_, kLockName, 0);  // still held: no one else takes it meanwhile
        ::close(lock_);
        lock_ = -1;
    }
    // The work folders' own folder goes when it is empty, but only once this start held the
    // lock: before, it may be the running installer's.
    if (held && f_.runtimeFd() >= 0) ::unlinkat(folder_, kWorkName, AT_REMOVEDIR);
    // rmdir and AT_REMOVEDIR fail on a folder that is not empty, so a folder that still holds run
    // folders stays.
    if (held && f_.runtimeFd() < 0) ::rmdir(QFile::encodeName(CleanPath(f_.work)).constData());
    for (const QString& p : made_) ::rmdir(QFile::encodeName(p).constData());
    made_.clear();
    if (folder_ >= 0) ::close(folder_);
    folder_ = -1;
}

}  // namespace kv::setup
