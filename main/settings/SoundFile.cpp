/*
 * WaveProblem reads the RIFF header and then walks the chunks until it finds the data chunk, which
 * it accepts only if a usable fmt chunk came first. PlaceInFolder tries the file's own name and
 * then numbered names, up to 999 of them. When an existing file has the same bytes (checked by
 * sameBytes), that file is used instead. Otherwise the file is copied through a WholeFile that
 * only creates new names. Read and write failures are thrown as UserFailure with a Japanese text
 * for the clerk and a second, technical text.
 */
#include "main/settings/SoundFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>

#include "main/data/CsvExport.h"
#include "main/data/TextTables.h"
#include "platform/file/readfile.h"
#include "platform/file/wholefile.h"

namespace kp {
namespace {

// RIFF stores its sizes and format fields little-endian.
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }
quint16 le16(const char* p) { return qFromLittleEndian<quint16>(p); }

// Both read a piece at a time, opened as every file read is (only a regular file, never waited on).
bool sameBytes(const QString& a, const QString& b) {
    kv::file::FileToRead fa(a), fb(b);
    // Files of different size are settled without reading a byte.
    if (!fa.isOpen() || !fb.isOpen() || fa.size() != fb.size()) return false;
    for (;;) {
        const QByteArray piece = fa.read(1 << 16);
        // Both files are read in step, in pieces of 65536 bytes, and the first piece that differs
        // ends the comparison.
        if (piece != fb.read(1 << 16)) return false;
        // An empty piece ends the loop; the files count as the same only when both reads ended
        // without error.
        if (piece.isEmpty()) return fa.result().ok() && fb.result().ok();
    }
}

}  // namespace

QString WaveProblem(const QString& path) {
    QFile f(path);
    // Checked before opening, so a missing path or a folder gets the not-found text, not the
    // unreadable one.
    if (!QFileInfo(path).isFile()) return QStringLiteral("が見つかりません");
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("を読めません");
    const QString notWave = QStringLiteral("は再生できるWAV形式（PCM）の音声ではありません");
    const QByteArray head = f.read(12);
    // The 12-byte header is "RIFF", a 4-byte size, then "WAVE".
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return notWave;
    bool haveFormat = false;
    quint32 frame = 0;
    // Chunks one after another, each padded to an even length; the samples come after the format.
    for (;;) {
        const QByteArray chunk = f.read(8);
        if (chunk.size() < 8) return notWave;
        const QByteArray id = chunk.left(4);
        const quint32 size = le32(chunk.constData() + 4);
        if (id == "fmt ") {
            const QByteArray fmt = f.read(16);
            // The 16-byte fmt body is what the fields below need; a chunk declaring less is
            // refused.
            if (size < 16 || fmt.size() < 16) return notWave;
            const quint16 tag = le16(fmt.constData()), channels = le16(fmt.constData() + 2);
            const quint32 rate = le32(fmt.constData() + 4);
            const quint16 bits = le16(fmt.constData() + 14);
            // Tag 0 or 1 is taken; sample sizes must be whole bytes, from 8 to 32 bits.
            if ((tag != 0 && tag != 1) || channels == 0 || rate == 0 ||
                (bits != 8 && bits != 16 && bits != 24 && bits != 32))
                return notWave;
            haveFormat = true;
            // Bytes per sample frame: 2 channels at 16 bits give 4.
            frame = quint32(channels) * (bits / 8);
            // Skips fmt bytes beyond 16 and the pad byte: size 18 skips 2, size 17 skips 1 plus 1
            // of padding.
            if (!f.seek(f.pos() + (size - 16) + (size & 1))) return notWave;
        } else if (id == "data") {
            if (!haveFormat) return notWave;
            // A data chunk declaring more than the file holds is measured by the bytes actually
            // left in the file.
            const qint64 samples = std::min<qint64>(size, f.size() - f.pos());
            // At least one whole frame must be present: with a frame of 4 bytes, 3 remaining bytes
            // refuse the file.
            return samples >= frame ? QString() : notWave;
        } else if (!f.seek(f.pos() + qint64(size) + (size & 1)) || f.atEnd()) {
            return notWave;
        }
    }
}

PlacedFile PlaceInFolder(const QString& path, const QString& folder) {
    const QFileInfo source(path);
    // The suffix keeps its dot: "bell.wav" gives stem "bell" and numbered names like "bell_2.wav";
    // a name without a suffix gets the number at its end.
    const QString suffix = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
    const QString stem = source.fileName().chopped(suffix.size());
    for (int n = 1; n <= 999; ++n) {
        const QString name = n == 1 ? source.fileName() : QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(suffix);
        const QString target = QDir(folder).filePath(name);
        if (QFileInfo::exists(target)) {
            // Same name and same bytes: the existing file is used and nothing is made; same name
            // with other bytes goes on to the next number.
            if (sameBytes(target, path)) return {name, false};
            continue;
        }
        // The copy never replaces a file: a name taken meanwhile makes it fail, and the next is tried.
        kv::file::WholeFile copy(target, kv::file::Access::Shared, kv::file::Existing::NewNameOnly);
        kv::file::FileToRead in(path);
        const auto unreadable = [&] {
            return UserFailure(QString::fromUtf8("%1 を読めません: %2。").arg(QDir::toNativeSeparators(path), in.result().reason),
                               QStringLiteral("copy of %1: %2").arg(path, in.result().reason));
        };
        // Checked before the target is opened for writing.
        if (!in.isOpen()) throw unreadable();
        bool ok = copy.open();
        while (ok) {
            const QByteArray chunk = in.read(1 << 16);
            if (chunk.isEmpty()) break;
            ok = copy.write(chunk);
        }
        // Checked after the loop, so a read failure in mid-copy throws even when every write
        // succeeded.
        if (!in.result().ok()) throw unreadable();
        if (ok && copy.commit()) return {name, true};
        // EEXIST means another file took this name since the exists check, so the next number is
        // tried.
        if (copy.errorNumber() == EEXIST) continue;
        throw UserFailure(FileWriteReason(target, copy.diskFull()),
                          QStringLiteral("copy of %1 to %2 failed: %3").arg(path, target, copy.errorString()));
    }
    // Reached only when all 999 names are taken by files with other bytes.
    throw UserFailure(QStringLiteral("%1 と同じ名前のファイルが %2 に多すぎます。")
                          .arg(source.fileName(), QDir::toNativeSeparators(folder)),
                      QStringLiteral("no free name for %1 in %2").arg(source.fileName(), folder));
}

}  // namespace kp
