#include "installer/core/IniValue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "installer/core/Errors.h"
#include "installer/core/Ops.h"
#include "platform/file/readfile.h"
#include "platform/text/cp932.h"

namespace kv::setup {
namespace {

enum class Encoding { Cp932, Utf8 };

struct Line {
    QByteArray bytes;  // without its line end
    QByteArray end;    // "\r\n", "\n", "\r" or nothing (the last line)
    QString text;      // decoded, trimmed, byte-order mark removed
};

bool hasHighBytes(const QByteArray& b) {
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// The encoding the file is in, as the readers take it (bytes valid both ways included, so that
// the value reads back as written). A file of plain ASCII follows its line ends: LF is a Linux
// file (UTF-8), CRLF or nothing yet the profile file of the description (CP932).
Encoding encodingOf(const QByteArray& data) {
    if (data.startsWith("\xEF\xBB\xBF")) return Encoding::Utf8;
    if (hasHighBytes(data)) return kv::text::detectEncoding(data) == kv::text::TextEncoding::Cp932 ? Encoding::Cp932 : Encoding::Utf8;
    return data.contains('\n') && !data.contains("\r\n") ? Encoding::Utf8 : Encoding::Cp932;
}

// CP932 never has 0x0A or 0x0D as a trail byte, so both encodings split byte by byte at LF, CRLF
// or a CR alone, as the reader does.
QList<Line> splitLines(const QByteArray& data, Encoding e) {
    QList<Line> out;
    qsizetype from = 0;
    while (from < data.size()) {
        qsizetype nl = from;
        while (nl < data.size() && data[nl] != '\n' && data[nl] != '\r') ++nl;
        Line l;
        l.bytes = data.mid(from, nl - from);
        if (nl < data.size()) l.end = data[nl] == '\r' && nl + 1 < data.size() && data[nl + 1] == '\n' ? "\r\n" : data.mid(nl, 1);
        nl = nl < data.size() ? nl + l.end.size() - 1 : -1;
        QByteArray b = l.bytes;
        if (out.isEmpty() && b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
        // A byte-order mark further down is a character of its line, as the reader takes it
        // (QString::fromUtf8 would drop one at the start of every line).
        l.text = (e == Encoding::Utf8 ? QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)(b)
                                      : kv::text::fromCp932(b))
                     .trimmed();
        out << l;
        from = nl < 0 ? data.size() : nl + 1;
    }
    return out;
}

bool isSection(const Line& l, QString* name) {
    if (!l.text.startsWith('[')) return false;
    const qsizetype close = l.text.indexOf(']');
    *name = (close > 0 ? l.text.mid(1, close - 1) : l.text.mid(1)).trimmed();
    return true;
}

std::optional<QString> keyOf(const Line& l) {
    if (l.text.startsWith(';') || l.text.startsWith('[') || !l.text.contains('=')) return std::nullopt;
    return l.text.left(l.text.indexOf('=')).trimmed();
}

// Whether the readers take the bytes as the text they hold in `e` (bytes valid both ways are read
// one way only).
bool readsBack(const QByteArray& out, Encoding e) {
    const kv::text::Decoded read = kv::text::readTextOrUtf16(out, std::nullopt, kv::text::Asking::Settle);
    if (!read.ok() || read.utf16) return false;
    if (e == Encoding::Cp932) return read.text == kv::text::fromCp932(out);
    const qsizetype mark = out.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return read.text == QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom)(QByteArrayView(out).sliced(mark));
}

std::optional<QByteArray> withValueIn(const QByteArray& data, Encoding e, const QString& section, const QString& key,
                                      const QString& value) {
    const QByteArray eol = data.contains("\r\n") ? "\r\n" : data.contains('\n') ? "\n" : data.contains('\r') ? "\r" : "\r\n";
    auto encode = [e](const QString& t) -> std::optional<QByteArray> {
        if (e == Encoding::Utf8) return t.toUtf8();
        QByteArray b;
        if (!kv::text::toCp932(t, b)) return std::nullopt;
        return b;
    };
    QList<Line> lines = splitLines(data, e);
    qsizetype sectionLine = -1, end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (!isSection(lines[i], &name)) continue;
        if (sectionLine >= 0) { end = i; break; }
        if (name.compare(section, Qt::CaseInsensitive) == 0) sectionLine = i;
    }
    bool done = false;
    for (qsizetype i = sectionLine + 1; sectionLine >= 0 && i < end && !done; ++i) {
        const std::optional<QString> k = keyOf(lines[i]);
        if (!k || k->compare(key, Qt::CaseInsensitive) != 0) continue;
        const auto b = encode(*k + '=' + value);  // the key keeps its spelling
        if (!b) return std::nullopt;
        lines[i].bytes = *b;
        done = true;
    }
    if (!done) {
        const auto keyLine = encode(key + '=' + value);
        const auto header = encode('[' + section + ']');
        if (!keyLine || !header) return std::nullopt;
        if (!lines.isEmpty() && lines.back().end.isEmpty()) lines.back().end = eol;
        if (sectionLine < 0) {
            lines.push_back({*header, eol, {}});
            lines.push_back({*keyLine, eol, {}});
        } else {
            // After the section's last line that is not blank.
            qsizetype pos = end;
            while (pos - 1 > sectionLine && lines[pos - 1].text.isEmpty()) --pos;
            lines.insert(pos, {*keyLine, eol, {}});
        }
    }
    QByteArray out;
    for (const Line& l : lines) out += l.bytes + l.end;
    return out;
}

}  // namespace

std::optional<QByteArray> IniBytesWithValue(const QByteArray& data, const QString& section, const QString& key, const QString& value) {
    const Encoding e = data.isEmpty() ? Encoding::Cp932 : encodingOf(data);
    if (std::optional<QByteArray> out = withValueIn(data, e, section, key, value); out && readsBack(*out, e)) return out;
    // A file of ASCII alone has no encoding of its own to keep: the other one, where that reads back.
    if (hasHighBytes(data)) return std::nullopt;
    const Encoding other = e == Encoding::Utf8 ? Encoding::Cp932 : Encoding::Utf8;
    std::optional<QByteArray> out = withValueIn(data, other, section, key, value);
    return out && readsBack(*out, other) ? out : std::nullopt;
}

// Lines that are no text could be matched or placed only by guessing at them.
bool IniBytesWritable(const QByteArray& data) {
    QString text;
    int badLine = 0;
    return kv::text::decodeTextOrUtf16(data, text, badLine) && kv::text::utf16Order(data) == kv::text::Utf16Order::None;
}

int WriteIniValue(const OpsContext& c, const QString& section, const QString& key, const QString& value, const QString& file) {
    if (const int g = c.guard.check(file, Guard::Op::Write)) return g;
    const QString real = Guard::resolve(file, true);  // a link is written through, as the guard checked
    const QByteArray path = QFile::encodeName(real);
    QByteArray data;
    mode_t mode = 0644;
    struct stat st;
    if (stat(path.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return kAccessDenied;
        if (IsInUse(real)) return kSharingViolation;
        const kv::file::ReadResult read = kv::file::ReadWhole(real, kv::file::kIniLimit);
        if (!read.ok()) return kAccessDenied;
        data = read.bytes;
        mode = st.st_mode & 07777;
        if (!IniBytesWritable(data)) return kNotText;
    }
    const auto bytes = IniBytesWithValue(data, section, key, value);
    if (!bytes) return kInvalidData;
    return WriteNotedFile(c, real, *bytes, mode);
}

}  // namespace kv::setup
