#include "platform/text/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <QStringDecoder>

namespace kv::text {
namespace {

// One conversion with iconv; returns false when an input sequence cannot be converted.
bool convert(const char* to, const char* from, const QByteArray& in, QByteArray& out, bool lossy,
             const QByteArray& substitute) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    QByteArray buf(in.size() * 4 + 16, '\0');
    char* inp = const_cast<char*>(in.constData());
    size_t inleft = static_cast<size_t>(in.size());
    bool ok = true;
    while (inleft > 0) {
        char* outp = buf.data();
        size_t outleft = static_cast<size_t>(buf.size());
        size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
        out.append(buf.constData(), buf.size() - static_cast<qsizetype>(outleft));
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        if (!lossy) { ok = false; break; }
        // Skip one unconvertible unit: a whole UTF-8 sequence, or one byte of CP932.
        size_t skip = 1;
        if (std::string_view(from) == "UTF-8") {
            unsigned char c = static_cast<unsigned char>(*inp);
            skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (skip > inleft) skip = inleft;
        }
        inp += skip;
        inleft -= skip;
        out.append(substitute);
    }
    iconv_close(cd);
    return ok;
}

}  // namespace

bool toCp932(const QString& text, QByteArray& out) {
    QByteArray result;
    if (!convert("CP932", "UTF-8", text.toUtf8(), result, false, {})) {
        out.clear();
        return false;
    }
    out = result;
    return true;
}

QByteArray toCp932Lossy(const QString& text) {
    QByteArray result;
    convert("CP932", "UTF-8", text.toUtf8(), result, true, "?");
    return result;
}

QString fromCp932(const QByteArray& bytes) {
    QByteArray result;
    convert("UTF-8", "CP932", bytes, result, true, "\xEF\xBF\xBD");
    return QString::fromUtf8(result);
}

QString decodeAnsiOrUtf8(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec.decode(bytes);
    if (!dec.hasError()) return s;
    return fromCp932(bytes);
}

QString toCrlf(const QString& text) {
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

}  // namespace kv::text
