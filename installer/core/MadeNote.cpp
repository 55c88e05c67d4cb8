/*
 * Keeps an owner-only note file in folders.win, named from a hash of the installation folder, so
 * each installation folder has a note of its own. add appends one "KIND<tab>path" line per call,
 * syncs it, and cuts the file back to its earlier size when any step fails. read turns the whole
 * lines back into the Made lists by kind, and remove deletes the note. kKinds must keep the order
 * of Kind, because add indexes it by the enum value and read maps each name back by position.
 */
#include "installer/core/MadeNote.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "installer/core/Ops.h"

namespace kv::setup {
namespace {

// Indexed by int(Kind), so its order must match the enum; read puts each name's paths into the
// list at the same position.
const char* const kKinds[] = {"FOLDER", "FILE", "LINK", "OWN", "ABOVE", "TEMP", "BUS"};

}  // namespace

MadeNote::MadeNote(const Folders& folders, const QString& app) {
    // The first 16 hex digits of the SHA-1 of the folder's UTF-8 path: the same folder always
    // gives the same note name, so a later run finds what an earlier one noted.
    const QByteArray id = QCryptographicHash::hash(app.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    file_ = folders.win + QStringLiteral("UNFINISHED-") + QString::fromLatin1(id) + QStringLiteral(".TXT");
}

bool MadeNote::add(Kind kind, const QString& path) const {
    // Tab and line breaks separate the note's fields and lines, so a path holding one could not be
    // read back as itself; a default-constructed note (empty file_) takes nothing.
    if (file_.isEmpty() || path.contains('\t') || path.contains('\n') || path.contains('\r')) {
        errno = EINVAL;
        return false;
    }
    QDir().mkpath(QFileInfo(file_).path());
    const QByteArray name = QFile::encodeName(file_);
    // O_APPEND puts each line at the end, O_NOFOLLOW refuses a link in the note's place,
    // O_NONBLOCK keeps a pipe from stalling, and 0600 gives the owner-only note that read
    // requires.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st {};
    // st.st_size is where the note ended before this line: a failed write is cut back to it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    const QByteArray line = QByteArray(kKinds[int(kind)]) + '\t' + path.toUtf8() + '\n';
    const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    // A short write without errno is reported as ENOSPC, the full-disk code callers look for.
    int error = written < 0 ? errno : written != line.size() ? ENOSPC : 0;
    if (error == 0 && ::fdatasync(fd) != 0) error = errno;
    if (error != 0) {
        // A line that did not reach the disk whole never stays: the note ends where it did, and
        // a note that holds nothing is none.
        if (::ftruncate(fd, st.st_size) == 0 && st.st_size == 0) ::unlink(name.constData());
        ::close(fd);
        errno = error;
        return false;
    }
    return ::close(fd) == 0;
}

MadeNote::Made MadeNote::read() const {
    Made out;
    const auto text = ReadPrivateFile(file_);
    if (!text) return out;
    QStringList* lists[] = {&out.folders, &out.files, &out.links, &out.owned, &out.above, &out.temps, &out.bus};
    // "FILE\t/a\nLINK\t/b" splits into "FILE\t/a" and "LINK\t/b", and only the first ends in a
    // line break; "FILE\t/a\n" splits into "FILE\t/a" and "".
    QList<QByteArray> lines = text->split('\n');
    lines.removeLast();  // what follows the last line end is a line cut short, never a path
    for (const QByteArray& raw : lines) {
        const qsizetype tab = raw.indexOf('\t');
        if (tab < 0) continue;
        // A line whose kind matches no name is skipped; everything after the first tab is the
        // path.
        for (int k = 0; k < 7; ++k)
            if (raw.left(tab) == kKinds[k]) lists[k]->append(QString::fromUtf8(raw.mid(tab + 1)));
    }
    return out;
}

void MadeNote::remove() const {
    if (!file_.isEmpty()) QFile::remove(file_);
}

}  // namespace kv::setup
