#include "installer/core/MadeNote.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "installer/core/Ops.h"

namespace kv::setup {
namespace {

const char* const kKinds[] = {"FOLDER", "FILE", "LINK", "OWN", "ABOVE", "TEMP", "BUS"};

}  // namespace

MadeNote::MadeNote(const Folders& folders, const QString& app) {
    const QByteArray id = QCryptographicHash::hash(app.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    file_ = folders.win + QStringLiteral("UNFINISHED-") + QString::fromLatin1(id) + QStringLiteral(".TXT");
}

bool MadeNote::add(Kind kind, const QString& path) const {
    if (file_.isEmpty() || path.contains('\t') || path.contains('\n') || path.contains('\r')) return false;
    QDir().mkpath(QFileInfo(file_).path());
    const int fd = ::open(QFile::encodeName(file_).constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray line = QByteArray(kKinds[int(kind)]) + '\t' + path.toUtf8() + '\n';
    const bool ok = ::write(fd, line.constData(), size_t(line.size())) == line.size() && fdatasync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

MadeNote::Made MadeNote::read() const {
    Made out;
    const auto text = ReadPrivateFile(file_);
    if (!text) return out;
    QStringList* lists[] = {&out.folders, &out.files, &out.links, &out.owned, &out.above, &out.temps, &out.bus};
    for (const QByteArray& raw : text->split('\n')) {
        const qsizetype tab = raw.indexOf('\t');
        if (tab < 0) continue;
        for (int k = 0; k < 7; ++k)
            if (raw.left(tab) == kKinds[k]) lists[k]->append(QString::fromUtf8(raw.mid(tab + 1)));
    }
    return out;
}

void MadeNote::remove() const {
    if (!file_.isEmpty()) QFile::remove(file_);
}

}  // namespace kv::setup
