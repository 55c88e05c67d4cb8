/*
 * Writes a file through a temporary one beside its target: open() makes it with mkostemp and sets
 * its mode, write() fills it, and commit() or commitWritten() syncs it, gives it the target's name
 * and syncs the folder. Every failure goes through fail(), which keeps the first message and errno
 * and discards the temporary file, so after any false the object holds no file and later calls
 * fail too. WriteWhole runs the three steps in one call.
 */
#include "platform/file/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::file {

namespace {

// The process's umask without changing it (umask() would, for every thread, for a moment).
mode_t CurrentUmask() {
    // Parses a line such as "Umask:\t0022" as octal; when /proc cannot be read or has no such
    // line, 022 is assumed.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) return mode_t(mask);
            }
    return 022;
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Gives `from` the name `to` only while no file has it; rename alone would write over one.
bool TakeFreeName(const QByteArray& from, const QByteArray& to) {
    // link fails with EEXIST when to is taken, so nothing is replaced; the old name is then
    // dropped, leaving the file only at to.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    // A file system without hard links (FAT, some shares) may still rename without replacing.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return false;
    // RENAME_NOREPLACE makes the rename fail with EEXIST rather than replace.
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
}

}  // namespace

WholeFile::WholeFile(const QString& path, Access access, Existing existing)
    : path_(path), access_(access), existing_(existing) {}

WholeFile::~WholeFile() { discard(); }

bool WholeFile::fail(const QString& what, int number) {
    // Only the first failure is recorded; later ones, such as a commit after a failed write, keep
    // its text and errno.
    if (error_.isEmpty()) {
        errno_ = number;
        error_ = QDir::toNativeSeparators(path_) + QStringLiteral(": ") + what;
        if (number) error_ += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(number));
    }
    discard();
    return false;
}

bool WholeFile::diskFull() const { return errno_ == ENOSPC || errno_ == EDQUOT; }

bool WholeFile::open() {
    // A second open, or one after a failure, is refused: the object holds at most one temporary
    // file.
    if (fd_ >= 0 || !error_.isEmpty()) return fail(QStringLiteral("opened twice"), 0);
    if (path_.isEmpty()) return fail(QStringLiteral("no file name"), 0);
    const QFileInfo chosen(path_);
    target_ = chosen.absoluteFilePath();
    if (chosen.isSymLink()) {
        // Written where the link leads; a link that leads nowhere yet makes its target.
        const QString canonical = chosen.canonicalFilePath();
        target_ = canonical.isEmpty() ? chosen.symLinkTarget() : canonical;
    }
    struct stat st {};
    // Example: Shared with umask 022 gives 0666 & ~022 = 0644 for a new file; OwnerOnly is 0600
    // whatever the umask.
    mode_t mode = access_ == Access::OwnerOnly ? 0600 : (0666 & ~CurrentUmask());
    if (::stat(Native(target_).constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return fail(QStringLiteral("not a regular file, cannot be replaced whole"), 0);
        // Replacing a shared file keeps its permission bits, setuid, setgid and sticky included
        // within 07777.
        if (access_ == Access::Shared) mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(QStringLiteral("cannot be read"), errno);
    }
    const QFileInfo t(target_);
    // The hidden name .name.XXXXXX lies in the target's own folder, so the later rename stays
    // within one file system.
    QByteArray name = Native(t.absolutePath() + QStringLiteral("/.") + t.fileName() + QStringLiteral(".XXXXXX"));
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return fail(QStringLiteral("cannot make a file in its folder"), errno);
    temp_ = QFile::decodeName(name);
    // mkostemp makes the file 0600; the chosen mode is set on the handle.
    if (::fchmod(fd_, mode) != 0) return fail(QStringLiteral("cannot set permissions"), errno);
    return true;
}

bool WholeFile::write(const QByteArray& bytes) {
    if (fd_ < 0) return fail(QStringLiteral("not open"), errno_);
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        // A write interrupted by a signal is retried; a short write continues from where it
        // stopped.
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes is taken as a full disk.
        if (n <= 0) return fail(QStringLiteral("cannot be written"), n < 0 ? errno : ENOSPC);
        p += n;
        left -= n;
    }
    return true;
}

bool WholeFile::place(int fd) {
    // The data is flushed before the name moves, so the name is given only to a file already on
    // the disk.
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        return fail(QStringLiteral("cannot be written to the disk"), e);
    }
    if (::close(fd) != 0) return fail(QStringLiteral("cannot be written to the disk"), errno);
    if (existing_ == Existing::NewNameOnly) {
        // NewNameOnly fails with EEXIST when the name is taken; Replace lets rename swap the file
        // in at once.
        if (!TakeFreeName(Native(temp_), Native(target_))) return fail(QStringLiteral("cannot take its name"), errno);
    } else if (::rename(Native(temp_).constData(), Native(target_).constData()) != 0) {
        return fail(QStringLiteral("cannot take its name"), errno);
    }
    // Cleared so a later discard unlinks nothing: the temporary name is gone once the file holds
    // the target's.
    temp_.clear();
    // The new name itself must survive a power cut.
    const int dir = ::open(Native(QFileInfo(target_).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // EINVAL: a file system that cannot sync a folder; the rename stands. A folder that cannot
        // be opened is not synced and not counted as a failure.
        const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
        const int e = errno;
        ::close(dir);
        if (!synced) return fail(QStringLiteral("its folder cannot be written to the disk"), e);
    }
    return true;
}

bool WholeFile::commit() {
    if (fd_ < 0) return fail(QStringLiteral("not open"), errno_);
    const int fd = fd_;
    // Taken out of fd_ first: place closes it on every path, and a fail inside it must not close
    // it again through discard.
    fd_ = -1;
    return place(fd);
}

bool WholeFile::commitWritten() {
    if (fd_ < 0) return fail(QStringLiteral("not open"), errno_);
    ::close(fd_);
    fd_ = -1;
    // Reopened by name: the writer may have made the file anew.
    const int fd = ::open(Native(temp_).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(QStringLiteral("cannot be read back"), errno);
    struct stat st {};
    // An empty or non-regular file is taken as the writer having failed.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
        ::close(fd);
        return fail(QStringLiteral("nothing was written"), 0);
    }
    return place(fd);
}

void WholeFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Removes only the temporary file, not the target.
    if (!temp_.isEmpty()) ::unlink(Native(temp_).constData());
    temp_.clear();
}

bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error, Access access) {
    WholeFile file(path, access);
    // A failed step stops the rest, and the destructor's discard removes the temporary file.
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error) *error = file.errorString();
    return ok;
}

}  // namespace kv::file
