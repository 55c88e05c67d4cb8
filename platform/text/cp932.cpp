#include "platform/text/cp932.h"

#include <iconv.h>

#include <cerrno>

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

QString firstWithoutCp932Form(const QString& text) {
    QByteArray bytes;
    if (toCp932(text, bytes)) return {};
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        if (!toCp932(ch, bytes)) return ch;
        i += n;
    }
    return {};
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

namespace {

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF); `longChars` tells
// whether a character of three or four bytes occurs. Stops at the first fault, which a CP932
// file with any kana or common kanji shows within its first line.
bool scanUtf8(const QByteArray& bytes, bool& longChars, bool& nonAscii) {
    longChars = nonAscii = false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        nonAscii = true;
        int n;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) n = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (end - p <= n || p[1] < lo || p[1] > hi) return false;
        for (int i = 2; i <= n; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        if (n > 1) longChars = true;
        p += n + 1;
    }
    return true;
}

}  // namespace

TextEncoding detectEncoding(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return TextEncoding::Utf8WithBom;
    bool longChars = false, nonAscii = false;
    if (!scanUtf8(bytes, longChars, nonAscii)) return TextEncoding::Cp932;
    if (longChars || !nonAscii) return TextEncoding::Utf8;
    QByteArray decoded;
    return convert("UTF-8", "CP932", bytes, decoded, false, {}) ? TextEncoding::Cp932 : TextEncoding::Utf8;
}

QString decodeAnsiOrUtf8(const QByteArray& bytes) {
    switch (detectEncoding(bytes)) {
    case TextEncoding::Utf8WithBom: return QString::fromUtf8(bytes.mid(3));
    case TextEncoding::Utf8: return QString::fromUtf8(bytes);
    case TextEncoding::Cp932: break;
    }
    return fromCp932(bytes);
}

QString toCrlf(const QString& text) {
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

}  // namespace kv::text
