#include "platform/text/cp932.h"

#include <QDir>
#include <QStringDecoder>
#include <iconv.h>

#include <algorithm>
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
// `fault` (when given) is set to the offset of the first byte that breaks it.
// `longCount` (when given) grows by the number of characters of three or four bytes before it.
bool scanUtf8(QByteArrayView bytes, bool& longChars, bool& nonAscii, qsizetype* fault = nullptr,
              qsizetype* longCount = nullptr) {
    longChars = nonAscii = false;
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin;
    const auto* end = p + bytes.size();
    const auto broken = [&] {
        if (fault) *fault = p - begin;
        return false;
    };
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
            return broken();
        }
        if (end - p <= n || p[1] < lo || p[1] > hi) return broken();
        for (int i = 2; i <= n; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return broken();
        if (n > 1) {
            longChars = true;
            if (longCount) ++*longCount;
        }
        p += n + 1;
    }
    return true;
}

// Whether bytes that are no valid UTF-8 are UTF-8 broken by a few stray bytes (a name typed in
// Latin-1 into a UTF-8 file) rather than CP932: more characters of three or four UTF-8 bytes than
// bytes that break UTF-8. CP932 text forms those only by chance and breaks UTF-8 at nearly every
// kana or kanji (ordinary Japanese text gives some thirty faults to each such character); read as
// CP932, a UTF-8 file's kanji would be stored as other kanji without a word.
bool brokenUtf8(QByteArrayView rest) {
    qsizetype longChars = 0, faults = 0;
    for (;;) {
        bool hasLong = false, nonAscii = false;
        qsizetype fault = -1;
        if (scanUtf8(rest, hasLong, nonAscii, &fault, &longChars)) break;
        ++faults;
        rest = rest.sliced(fault + 1);
    }
    return longChars > faults;
}

}  // namespace

TextEncoding detectEncoding(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return TextEncoding::Utf8WithBom;
    bool longChars = false, nonAscii = false;
    if (!scanUtf8(bytes, longChars, nonAscii)) return brokenUtf8(bytes) ? TextEncoding::BrokenUtf8 : TextEncoding::Cp932;
    if (longChars || !nonAscii) return TextEncoding::Utf8;
    QByteArray decoded;
    return convert("UTF-8", "CP932", bytes, decoded, false, {}) ? TextEncoding::Cp932 : TextEncoding::Utf8;
}

QString decodeAnsiOrUtf8(const QByteArray& bytes) {
    switch (detectEncoding(bytes)) {
    case TextEncoding::Utf8WithBom: return QString::fromUtf8(bytes.mid(3));
    case TextEncoding::Utf8:
    case TextEncoding::BrokenUtf8: return QString::fromUtf8(bytes);
    case TextEncoding::Cp932: break;
    }
    return fromCp932(bytes);
}

namespace {

// The line (from 1) of a byte offset. Line ends are single bytes in CP932 and UTF-8 alike; a CR
// alone ends a line too, as the readers take it.
int lineOf(const QByteArray& bytes, qsizetype offset) {
    const QByteArrayView before = QByteArrayView(bytes).first(offset);
    return int(before.count('\n') + before.count('\r') - before.count("\r\n")) + 1;
}

// CP932 straight into UTF-16 in steps; false with the offset of the first byte that starts no
// valid character.
bool strictCp932(const QByteArray& bytes, QString& text, qsizetype& badOffset) {
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        badOffset = 0;
        return false;
    }
    text.clear();
    text.reserve(bytes.size());
    char buf[1 << 15];
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    bool ok = true;
    while (inLeft > 0) {
        char* out = buf;
        size_t outLeft = sizeof buf;
        const size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
        text.append(reinterpret_cast<const QChar*>(buf), qsizetype((sizeof buf - outLeft) / 2));
        if (r == size_t(-1) && errno != E2BIG) {
            badOffset = in - bytes.constData();
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

// The offset of the first byte that breaks UTF-8, or -1.
qsizetype firstBadUtf8(QByteArrayView bytes) {
    bool longChars = false, nonAscii = false;
    qsizetype fault = -1;
    return scanUtf8(bytes, longChars, nonAscii, &fault) ? -1 : fault;
}

}  // namespace

bool decodeText(const QByteArray& bytes, QString& out, int& badLine) {
    badLine = 0;
    switch (detectEncoding(bytes)) {
    case TextEncoding::Utf8WithBom: {
        const qsizetype bad = firstBadUtf8(QByteArrayView(bytes).sliced(3));
        if (bad >= 0) {
            badLine = lineOf(bytes, bad + 3);
            return false;
        }
        // Only the file's own mark goes: a second one right after it begins the text.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        out = utf8(QByteArrayView(bytes).sliced(3));
        return true;
    }
    case TextEncoding::Utf8: out = QString::fromUtf8(bytes); return true;
    case TextEncoding::BrokenUtf8:
        out.clear();
        badLine = lineOf(bytes, firstBadUtf8(bytes));
        return false;
    case TextEncoding::Cp932: break;
    }
    qsizetype bad = 0;
    if (strictCp932(bytes, out, bad)) return true;
    out.clear();
    badLine = lineOf(bytes, bad);
    return false;
}

Utf16Order utf16Order(QByteArrayView bytes, bool* withMark) {
    if (withMark) *withMark = false;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        if (withMark) *withMark = true;
        return bytes.startsWith("\xFF\xFE") ? Utf16Order::LittleEndian : Utf16Order::BigEndian;
    }
    if (bytes.size() % 2 != 0) return Utf16Order::None;
    qsizetype even = 0, odd = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\0') ++(i % 2 ? odd : even);
    return odd > even ? Utf16Order::LittleEndian : even > odd ? Utf16Order::BigEndian : Utf16Order::None;
}

bool decodeTextOrUtf16(const QByteArray& bytes, QString& out, int& badLine) {
    bool mark = false;
    const Utf16Order order = utf16Order(bytes, &mark);
    badLine = 0;
    if (order == Utf16Order::None) {
        if (!decodeText(bytes, out, badLine)) return false;
        // NULs in a file that is no UTF-16 are no text either.
        if (const qsizetype nul = out.indexOf(QChar(0)); nul >= 0) {
            badLine = LineOf(out, nul);
            out.clear();
            return false;
        }
        return true;
    }
    const QByteArrayView units = QByteArrayView(bytes).sliced(mark ? 2 : 0);
    QStringDecoder utf16(order == Utf16Order::LittleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    out = utf16(units);
    // A lone surrogate (the decoder passes it on) or an odd byte at the end: the line of the
    // first unit that broke. (Only the file's own mark goes: a second one is a character.)
    qsizetype broke = units.size() % 2 || out.size() != units.size() / 2 ? out.size() : -1;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            ++i;
        } else if (out[i].isSurrogate()) {
            broke = i;
            break;
        }
    }
    if (broke < 0) return true;
    badLine = LineOf(out, std::min(broke, out.size()));
    out.clear();
    return false;
}

int LineOf(const QString& text, qsizetype offset) {
    const QStringView before = QStringView(text).first(offset);
    return int(before.count(u'\n') + before.count(u'\r') - before.count(u"\r\n")) + 1;
}

QString toCrlf(const QString& text) {
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

QString RefusedFileText(const QString& path, int line) {
    return QString::fromUtf8("エラーが発生しました。\r\nファイル「%1」の%2行目に文字として読めないバイトがあります"
                             "（CP932 でも UTF-8 でもありません）。このファイルは書き換えていません。")
        .arg(QDir::toNativeSeparators(path))
        .arg(line);
}

QString AtStartText(const QString& refusal) {
    return refusal + QString::fromUtf8("\r\nファイルを直してから起動してください。");
}

QString RefusedAtStartText(const QString& path, int line) { return AtStartText(RefusedFileText(path, line)); }

}  // namespace kv::text
