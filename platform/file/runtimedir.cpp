/*
 * Keeps the user's folders private by working through open folder handles rather than names.
 * OpenRuntimeFolder opens the runtime folder once and checks what it opened, and
 * OpenPrivateFolderAt then makes each folder below it from that handle. OpenFolders walks an
 * absolute path from "/" one name at a time with openat, making what is missing. MakePrivateFolder
 * follows the links of the existing part, hands the rest to OpenFolders, then fixes the mode and
 * checks the folder above. Each stop is described by a FolderStop, whose text comes from
 * FolderStopText.
 */
#include "platform/file/runtimedir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kv::file {
namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// The path with the links of its existing folders followed; the missing names as they are.
QString RealFolderPath(const QString& path) {
    // Strips missing names from the end until an existing one (or "/") is left, canonicalizes that
    // and puts the missing names back. Example: /home/u/ln/new/sub, with ln a link to /data/x and
    // new missing, gives rest new/sub and so /data/x/new/sub.
    QString existing = QDir::cleanPath(path), rest;
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        rest = QFileInfo(existing).fileName() + (rest.isEmpty() ? QString() : '/' + rest);
        existing = QFileInfo(existing).path();
    }
    QString real = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath is empty when the name cannot be resolved; the cleaned name is then used
    // as it is.
    if (real.isEmpty()) real = existing;
    return rest.isEmpty() ? real : QDir::cleanPath(real + '/' + rest);
}

// A function-local static, so it exists before its first use; it holds no hook until
// SetRuntimeCheckedHook sets one.
std::function<void(const QString&)>& runtimeCheckedHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// No one but the user (and root) can rename the open folder away or put another in its place:
// each folder above it, up to "/", is root's or the user's and written by no one else, or sticky.
bool NoOneElseCanMove(int fd) {
    // Works on a duplicate, since each step closes the handle it climbed from; fd itself stays
    // open for the caller.
    int at = ::dup(fd);
    if (at < 0) return false;
    for (;;) {
        // Climbs by "..", opened from the handle, so the walk follows the folders actually opened
        // rather than names that may have changed.
        const int up = ::openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat here {}, above {};
        const bool looked = up >= 0 && ::fstat(at, &here) == 0 && ::fstat(up, &above) == 0;
        ::close(at);
        if (!looked) {
            if (up >= 0) ::close(up);
            return false;
        }
        // Only at "/" does ".." lead to the same device and inode; "/" itself is not held to the
        // rule below.
        if (here.st_dev == above.st_dev && here.st_ino == above.st_ino) {  // "/"
            ::close(up);
            return true;
        }
        // Group or other write would let others rename entries of the folder above, unless the
        // sticky bit limits renames to their owners.
        const bool safe = (above.st_uid == ::geteuid() || above.st_uid == 0) &&
                          ((above.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (above.st_mode & S_ISVTX) != 0);
        if (!safe) {
            ::close(up);
            return false;
        }
        // at now owns up, which the next step or a return closes.
        at = up;
    }
}

bool OwnAndPrivate(int fd) {
    struct stat st {};
    // Mask 077 covers every permission of group and others, so only a mode with those bits clear,
    // such as 0700, passes.
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

// The moved-from handle is set to -1, so its destructor closes nothing.
FolderHandle::FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        // The handle held before is closed first; this one then takes the other's.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

FolderHandle OpenRuntimeFolder(const QString& dir) {
    // A relative name would depend on the working folder, so it yields a handle that is not open.
    if (!QDir::isAbsolutePath(dir)) return {};
    const QString path = QDir::cleanPath(dir);
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    // Wrapped before the checks, so that each early return closes fd through the destructor.
    FolderHandle handle(fd, path);
    if (!OwnAndPrivate(fd) || !NoOneElseCanMove(fd)) return {};
    // The hook runs only after both checks passed, and gets the cleaned path.
    if (runtimeCheckedHook()) runtimeCheckedHook()(path);
    return handle;
}

int OpenPrivateFolderAt(int parent, const QString& name, bool* made) {
    if (made) *made = false;
    const QByteArray n = Native(name);
    // Only a single name is taken; a slash, "." or ".." would reach outside parent.
    if (name.isEmpty() || name.contains('/') || name == QLatin1String(".") || name == QLatin1String("..")) {
        errno = EINVAL;
        return -1;
    }
    // The mode passes through the umask, which can only remove bits, so a new folder is at most
    // 0700. EEXIST means an existing one is opened and checked instead.
    if (::mkdirat(parent, n.constData(), 0700) == 0) {
        if (made) *made = true;
    } else if (errno != EEXIST) {
        return -1;
    }
    // O_NOFOLLOW: a link under this name fails to open rather than leading elsewhere.
    const int fd = ::openat(parent, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    // One of the user's that others may enter is closed to them; another user's is refused.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) ::fchmod(fd, 0700);
    // Fails for another user's folder and for one whose fchmod did not take; errno becomes EPERM
    // for both.
    if (!OwnAndPrivate(fd)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

void SetRuntimeCheckedHook(std::function<void(const QString& dir)> hook) { runtimeCheckedHook() = std::move(hook); }

bool IsPrivateFolder(const QString& dir) {
    struct stat st {};
    // lstat, so a link, even to a private folder, is refused.
    return QDir::isAbsolutePath(dir) && ::lstat(Native(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QString RuntimeBase(const QString& runtimeDir, const QString& cacheHome) {
    // Both results are cleaned; the cache folder is taken without any check.
    return IsPrivateFolder(runtimeDir) ? QDir::cleanPath(runtimeDir) : QDir::cleanPath(cacheHome);
}

QString RuntimeBase() {
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // An unset, empty or relative $XDG_CACHE_HOME falls back to ~/.cache.
    if (!QDir::isAbsolutePath(cache)) cache = QDir::homePath() + QStringLiteral("/.cache");
    return RuntimeBase(qEnvironmentVariable("XDG_RUNTIME_DIR"), cache);
}

int OpenFolders(const QString& path, mode_t mode, const std::function<bool(const QString&)>& beforeMake, FolderStop* stop) {
    // Closes the folder held at the stop and reports where, why and the errno.
    auto stopAt = [&](FolderStop::Why why, const QString& at, int error, int fd) {
        if (fd >= 0) ::close(fd);
        if (stop) *stop = {why, at, error};
        return -1;
    };
    // The walk starts from "/" as a handle, so every later name is resolved below a folder already
    // opened.
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return stopAt(FolderStop::Why::Failed, QStringLiteral("/"), errno, -1);
    QString at;
    const uid_t me = ::geteuid();
    // cleanPath folds "." and ".." names, and empty parts from repeated slashes are skipped; "/"
    // alone returns the root handle.
    for (const QString& name : QDir::cleanPath(path).split('/', Qt::SkipEmptyParts)) {
        at += '/' + name;
        const QByteArray n = Native(name);
        int next = ::openat(fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (beforeMake && !beforeMake(at)) return stopAt(FolderStop::Why::Refused, at, 0, fd);
            // EEXIST means the name appeared after the open failed; it is then opened and checked
            // like a folder made here.
            if (::mkdirat(fd, n.constData(), mode) != 0 && errno != EEXIST) return stopAt(FolderStop::Why::Failed, at, errno, fd);
            // Only a folder reached through this branch is checked for its owner; folders that
            // already existed are taken as found.
            next = ::openat(fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st {};
            // What was made must be what is opened: another user's folder or link in its place is refused.
            if (next >= 0 && (::fstat(next, &st) != 0 || st.st_uid != me)) {
                ::close(next);
                return stopAt(FolderStop::Why::OthersFolder, at, 0, fd);
            }
        }
        if (next < 0) {
            const int e = errno;
            struct stat st {};
            // A link is told apart from other failures by looking at the name itself, without
            // following it.
            if (::fstatat(fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return stopAt(FolderStop::Why::Link, at, 0, fd);
            // ENOTDIR: something other than a folder holds the name.
            return stopAt(e == ENOTDIR ? FolderStop::Why::NotFolder : FolderStop::Why::Failed, at, e, fd);
        }
        ::close(fd);
        fd = next;
    }
    return fd;
}

bool MakePrivateFolder(const QString& path, QString* error) {
    // Links in the existing part are followed first, since OpenFolders stops at any link it meets.
    const QString real = RealFolderPath(path);
    FolderStop stop;
    const int fd = OpenFolders(real, 0700, {}, &stop);
    if (fd < 0) {
        if (error) *error = FolderStopText(stop);
        return false;
    }
    struct stat st {}, up {};
    // A folder of the user's with group or other bits set is narrowed to 0700; a failed fchmod
    // counts as not own.
    const bool own = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    // Whoever may write the folder above could rename this one away and put their own in its place.
    const QString parent = QFileInfo(real).path();
    const bool safeAbove = ::stat(Native(parent).constData(), &up) == 0 && (up.st_uid == ::geteuid() || up.st_uid == 0) &&
                           ((up.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (up.st_mode & S_ISVTX) != 0);
    if (own && safeAbove) return true;
    // Names the folder above when the folder itself passed, otherwise the folder.
    if (error) *error = FolderStopText({FolderStop::Why::OthersFolder, own ? parent : real, 0});
    return false;
}

QString FolderStopText(const FolderStop& stop) {
    const QString at = stop.at;
    switch (stop.why) {
    case FolderStop::Why::None: return {};
    case FolderStop::Why::Link:
        return at + QStringLiteral(" はシンボリックリンクに置き換えられています。ほかのユーザーが置いた可能性があるため、その先には作成しません。");
    case FolderStop::Why::OthersFolder:
        return at + QStringLiteral(" は、ほかのユーザーのフォルダか、ほかのユーザーも書き込めるフォルダです。");
    case FolderStop::Why::NotFolder: return at + QStringLiteral(" はフォルダではありません。");
    case FolderStop::Why::Refused: return at + QStringLiteral(" は作成できない場所です。");
    case FolderStop::Why::Failed:
        // The errno was recorded at the failure, before any later call could change it.
        return at + QStringLiteral(" を作成できません: ") + QString::fromLocal8Bit(std::strerror(stop.error));
    }
    return {};
}

}  // namespace kv::file
