#include "platform/text/cp932.h"

#include <QDir>
#include <QStringDecoder>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <vector>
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

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF). Returns the offset
// of the first byte that breaks it, or -1.
qsizetype firstBadUtf8(QByteArrayView bytes) {
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin;
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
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
            return p - begin;
        }
        if (end - p <= n || p[1] < lo || p[1] > hi) return p - begin;
        for (int i = 2; i <= n; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return p - begin;
        p += n + 1;
    }
    return -1;
}

// The line (from 1) of a byte offset. Line ends are single bytes in CP932 and UTF-8 alike; a CR
// alone ends a line too, as the readers take it.
int lineOf(QByteArrayView bytes, qsizetype offset) {
    const QByteArrayView before = bytes.first(offset);
    return int(before.count('\n') + before.count('\r') - before.count("\r\n")) + 1;
}

// CP932 straight into UTF-16 in steps; false with the offset of the first byte that starts no
// valid character.
bool strictCp932(QByteArrayView bytes, QString& text, qsizetype& badOffset) {
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        badOffset = 0;
        return false;
    }
    text.clear();
    text.reserve(bytes.size());
    char buf[1 << 15];
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    bool ok = true;
    while (inLeft > 0) {
        char* out = buf;
        size_t outLeft = sizeof buf;
        const size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
        text.append(reinterpret_cast<const QChar*>(buf), qsizetype((sizeof buf - outLeft) / 2));
        if (r == size_t(-1) && errno != E2BIG) {
            badOffset = in - bytes.data();
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

// ---- How plausible a reading is ----

// What CP932 holds of each character of the first plane, by its code: kanji of the first level
// (the common ones), of the second, the other double-byte characters, and none.
enum Held : unsigned char { NotHeld, Level1, Level2, OtherDouble };

const std::array<Held, 0x10000>& heldTable() {
    static const std::array<Held, 0x10000> table = [] {
        std::array<Held, 0x10000> t{};
        iconv_t cd = iconv_open("UTF-16LE", "CP932");
        if (cd == reinterpret_cast<iconv_t>(-1)) return t;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (lead > 0x9F && lead < 0xE0) continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (trail == 0x7F) continue;
                char in[2] = {char(lead), char(trail)};
                char out[8];
                char* ip = in;
                char* op = out;
                size_t il = 2, ol = sizeof out;
                if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || ol != sizeof out - 2) {
                    iconv(cd, nullptr, nullptr, nullptr, nullptr);
                    continue;
                }
                const char16_t u = char16_t(uchar(out[0]) | uchar(out[1]) << 8);
                const int code = lead << 8 | trail;
                const Held held = code >= 0x889F && code <= 0x9872   ? Level1
                                  : code >= 0x989F && code <= 0xEAA4 ? Level2
                                                                     : OtherDouble;
                // A character with two codes (the NEC and IBM selections) counts by the better.
                if (t[u] == NotHeld || held < t[u]) t[u] = held;
            }
        }
        iconv_close(cd);
        return t;
    }();
    return table;
}

bool isAsciiLetter(char32_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isHalfWidthKana(char32_t c) { return c >= 0xFF61 && c <= 0xFF9F; }
bool isLatinLetter(char32_t c) { return isAsciiLetter(c) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7); }
bool isIdeograph(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}
bool isKana(char32_t c) { return (c >= 0x3041 && c <= 0x3096) || (c >= 0x309B && c <= 0x30FE); }
// Greek and Cyrillic letters: a word of them is text; one alone among other characters is what
// a pair of half-width katakana reads as in UTF-8.
int scriptOf(char32_t c) { return c >= 0x370 && c <= 0x3FF ? 1 : c >= 0x400 && c <= 0x52F ? 2 : 0; }

// How plausible each byte of a character is as text, in half points: positive for what people
// type, negative for what a file read in the wrong encoding shows.
int plausibility(char32_t prev, char32_t c, char32_t next) {
    if (c < 0x80) return 0;
    const bool besideLetter = isAsciiLetter(prev) || isAsciiLetter(next);
    const bool besideJapanese = isIdeograph(prev) || isIdeograph(next) || isKana(prev) || isKana(next);
    if (isHalfWidthKana(c)) {
        // Half-width katakana come in words, apart from full-width kana and kanji; one right
        // after a kanji, or a word begun by a sign, a small kana or a sound mark, is what UTF-8
        // read as CP932 makes of the last byte of a character.
        const bool inWord = isHalfWidthKana(prev) || isHalfWidthKana(next);
        const bool afterJapanese = isIdeograph(prev) || isKana(prev);
        const bool oddStart = !isHalfWidthKana(prev) && (c <= 0xFF65 || (c >= 0xFF67 && c <= 0xFF70) || c >= 0xFF9E);
        if (besideLetter || afterJapanese || oddStart) return -4;
        if (inWord) return 1;
        return besideJapanese ? -4 : 0;
    }
    if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7)
        return isLatinLetter(prev) || isLatinLetter(next) ? 2 : -2;
    if (const int script = scriptOf(c)) return scriptOf(prev) == script || scriptOf(next) == script ? 0 : -2;
    if (c < 0xA0) return -6;  // C1 controls
    if (c < 0x800) return c < 0xC0 ? -1 : -2;
    if (c > 0xFFFF) return c >= 0x20000 && c <= 0x3FFFF ? 0 : -1;
    if (c >= 0xE000 && c <= 0xF8FF) return -6;  // private use: CP932's user-defined area
    // Invisible formatting (zero-width, direction marks, a byte-order mark): what editors put in;
    // whether it may stay is for the reader of the text to say.
    if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF)
        return 0;
    if (c >= 0xAC00 && c <= 0xD7A3) return 0;    // Hangul
    const Held held = heldTable()[c];
    if (isKana(c)) return held == NotHeld ? -1 : 2;
    if (isIdeograph(c)) {
        if (isAsciiLetter(prev) && isAsciiLetter(next)) return -3;
        switch (held) {
        case Level1: return besideLetter ? 0 : 2;
        case Level2: return besideLetter ? -2 : 0;
        case OtherDouble: return besideLetter ? -2 : 0;
        case NotHeld: return -2;
        }
    }
    if ((c >= 0x2000 && c <= 0x303F) || c >= 0xFF00) return held == NotHeld ? -2 : 1;
    return held == NotHeld ? -2 : 0;
}

// A line's plausibility as read in CP932 (`cp932`) or UTF-8: the sum over its characters of
// plausibility times bytes, so that readings of the same bytes compare. Bytes that are no UTF-8
// (U+FFFD) count for nothing: the line is judged by the rest.
int linePlausibility(QStringView line, bool cp932) {
    int sum = 0;
    const QList<uint> chars = line.toUcs4();
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c < 0x80) continue;
        const int bytes = cp932 ? (isHalfWidthKana(c) ? 1 : 2) : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (c == 0xFFFD) continue;
        sum += bytes * plausibility(i > 0 ? chars[i - 1] : 0, c, i + 1 < chars.size() ? chars[i + 1] : 0);
    }
    return sum;
}

// Lines of text, ends not included; a CR alone ends one too.
template <typename View>
std::vector<View> splitLines(View text) {
    std::vector<View> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.sliced(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.push_back(text.sliced(start));
    return lines;
}

// A margin of plausibility that settles which of two readings is meant.
constexpr int kSettles = 4;

// Whether one line's only fault is a character of three or four bytes cut short by its end, as
// UTF-8 cut at a byte limit is.
bool endsCutShort(QByteArrayView line) {
    const qsizetype bad = firstBadUtf8(line);
    if (bad < 0 || uchar(line[bad]) < 0xE0 || uchar(line[bad]) > 0xF4) return false;
    const QByteArrayView tail = line.sliced(bad);
    if (tail.size() >= (uchar(tail[0]) >= 0xF0 ? 4 : 3)) return false;
    for (qsizetype k = 1; k < tail.size(); ++k)
        if (uchar(tail[k]) < 0x80 || uchar(tail[k]) > 0xBF) return false;
    return true;
}

// The line (from 1) to ask about where valid CP932 that is no UTF-8 is rather UTF-8 broken in a
// few places, 0 where it is not. Such a file has most of its bytes beyond ASCII in well-formed
// UTF-8 characters of three or four bytes, or a line whose one fault is its last character cut
// short. The half-width katakana of CP932 never form such a character (their bytes are below
// 0xE0); its kana and kanji do by chance (the bytes of ゆき are the UTF-8 of U+40AB), so the
// UTF-8 reading must also be no less plausible than the CP932 one: what it shows in the place of
// CP932 kana and kanji is rare ideographs and letters of other scripts.
int lineOfBrokenUtf8(QByteArrayView bytes, const QString& cp932) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    qsizetype high = 0, inLong = 0;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const qsizetype n = *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : 0;
        if (n > 0 && end - p >= n && firstBadUtf8(QByteArrayView(p, n)) < 0) {
            high += n;
            inLong += n;
            p += n;
        } else {
            ++high;
            ++p;
        }
    }
    const std::vector<QByteArrayView> byteLines = splitLines(bytes);
    int line = inLong * 2 > high ? lineOf(bytes, firstBadUtf8(bytes)) : 0;
    for (size_t i = 0; i < byteLines.size() && !line; ++i)
        if (endsCutShort(byteLines[i])) line = int(i) + 1;
    if (!line) return 0;
    const std::vector<QStringView> textLines = splitLines(QStringView(cp932));
    int asUtf8 = 0, asCp932 = 0;
    for (size_t i = 0; i < byteLines.size() && i < textLines.size(); ++i) {
        if (std::all_of(byteLines[i].begin(), byteLines[i].end(), [](char c) { return uchar(c) < 0x80; })) continue;
        asUtf8 += linePlausibility(QString::fromUtf8(byteLines[i]), false);
        asCp932 += linePlausibility(textLines[i], true);
    }
    return asUtf8 > asCp932 - kSettles ? line : 0;
}

Ambiguity ambiguityAt(QByteArrayView bytes, const QString& cp932, int line, bool utf8Valid) {
    const std::vector<QByteArrayView> byteLines = splitLines(bytes);
    const std::vector<QStringView> textLines = splitLines(QStringView(cp932));
    const size_t k = size_t(line - 1);
    return {line, k < textLines.size() ? textLines[k].toString() : QString(),
            k < byteLines.size() ? QString::fromUtf8(byteLines[k]) : QString(), utf8Valid};
}

// Where no one can be asked, which of two valid readings that differ is taken: UTF-8 when it
// holds a character of three or more bytes (kana, kanji: what UTF-8 files of Japanese hold) and
// reads as more plausible text by a margin, CP932 otherwise. Half-width katakana beside Latin
// letters (ﾅｵA) thus stay CP932, as the programs write them, rather than read as the Latin and
// Cyrillic letters (ŵA) their bytes also are in UTF-8. A line that reads a little oddly in UTF-8
// (ñ alone, which CP932 reads as the word ﾃｱ) decides nothing against a line of kana or kanji
// that reads plainly as UTF-8 and oddly as CP932 (ヤマダ as 繝､繝槭ム): a file is one encoding.
// `plain`: the reading taken is the more plausible by twice the margin, and no line is plainly
// the other's.
struct Guess {
    TextEncoding encoding = TextEncoding::Cp932;
    bool plain = false;
};

Guess guess(const QString& cp932, const QString& utf8) {
    const auto hasLong = [](QStringView s) { return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x800; }); };
    const std::vector<QStringView> asCp932 = splitLines(QStringView(cp932));
    const std::vector<QStringView> asUtf8 = splitLines(QStringView(utf8));
    int forCp932 = 0, forUtf8 = 0;
    bool utf8Odd = false, lineUtf8 = false, lineCp932 = false;
    for (size_t i = 0; i < asCp932.size() && i < asUtf8.size(); ++i) {
        if (asCp932[i] == asUtf8[i]) continue;
        const int c = linePlausibility(asCp932[i], true), u = linePlausibility(asUtf8[i], false);
        forCp932 += c;
        forUtf8 += u;
        utf8Odd = utf8Odd || u < 0;
        lineUtf8 = lineUtf8 || (u >= kSettles && u >= c + kSettles && hasLong(asUtf8[i]));
        lineCp932 = lineCp932 || (c >= kSettles && c >= u + kSettles);
    }
    Guess g;
    if (hasLong(utf8) && forUtf8 >= forCp932 + kSettles && (!utf8Odd || (lineUtf8 && !lineCp932))) {
        g.encoding = TextEncoding::Utf8;
        g.plain = forUtf8 >= forCp932 + 2 * kSettles && !lineCp932;
    } else {
        g.plain = forCp932 >= forUtf8 + 2 * kSettles && !lineUtf8;
    }
    return g;
}

// The first line (from 1) where two readings differ.
int firstDifferingLine(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return LineOf(a, i);
}

// The result of reading without a choice; `ask` false takes a reading where readText would ask.
Decoded decide(const QByteArray& bytes, bool ask) {
    Decoded d;
    if (bytes.startsWith("\xEF\xBB\xBF")) return readTextAs(bytes, TextEncoding::Utf8WithBom);
    const qsizetype badUtf8 = firstBadUtf8(bytes);
    QString cp932;
    qsizetype badCp932 = -1;
    if (!strictCp932(bytes, cp932, badCp932)) {
        if (badUtf8 < 0) return readTextAs(bytes, TextEncoding::Utf8);
        // Neither: the line where the reading that gets further breaks.
        d.badLine = lineOf(bytes, std::max(badUtf8, badCp932));
        return d;
    }
    if (badUtf8 >= 0) {
        // CP932 only. UTF-8 broken in a few places is asked about (only CP932 can be chosen, and
        // cancelled); where no one can be asked, valid CP932 is read as CP932.
        if (const int line = ask ? lineOfBrokenUtf8(bytes, cp932) : 0) {
            d.ambiguity = ambiguityAt(bytes, cp932, line, false);
            return d;
        }
        d.text = std::move(cp932);
        d.encoding = TextEncoding::Cp932;
        return d;
    }
    QString utf8 = QString::fromUtf8(bytes);
    if (utf8 == cp932) {
        d.text = std::move(utf8);
        return d;
    }
    // Valid in both, read differently: nothing in the bytes says which is meant.
    if (ask) {
        d.ambiguity = ambiguityAt(bytes, cp932, firstDifferingLine(cp932, utf8), true);
        return d;
    }
    const Guess g = guess(cp932, utf8);
    d.encoding = g.encoding;
    d.guessed = !g.plain;
    d.text = std::move(d.encoding == TextEncoding::Utf8 ? utf8 : cp932);
    return d;
}

}  // namespace

Decoded readText(const QByteArray& bytes, Asking asking) { return decide(bytes, asking == Asking::Ask); }

Decoded readTextAs(const QByteArray& bytes, TextEncoding encoding) {
    Decoded d;
    d.encoding = encoding;
    if (encoding == TextEncoding::Cp932) {
        qsizetype bad = 0;
        if (!strictCp932(bytes, d.text, bad)) {
            d.text.clear();
            d.badLine = lineOf(bytes, bad);
        }
        return d;
    }
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    d.encoding = skip ? TextEncoding::Utf8WithBom : TextEncoding::Utf8;
    const QByteArrayView body = QByteArrayView(bytes).sliced(skip);
    if (const qsizetype bad = firstBadUtf8(body); bad >= 0) {
        d.badLine = lineOf(bytes, bad + skip);
        return d;
    }
    // Only the file's own mark goes: a second one right after it begins the text.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    d.text = utf8(body);
    return d;
}

TextEncoding detectEncoding(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return TextEncoding::Utf8WithBom;
    if (firstBadUtf8(bytes) >= 0) return TextEncoding::Cp932;
    return decide(bytes, false).encoding;
}

bool validBothWays(QByteArrayView bytes) {
    QString text;
    qsizetype bad = 0;
    return firstBadUtf8(bytes) < 0 && strictCp932(bytes, text, bad);
}

QString decodeAnsiOrUtf8(const QByteArray& bytes) {
    switch (detectEncoding(bytes)) {
    case TextEncoding::Utf8WithBom: {
        // Only the file's own mark goes, as readText takes it: a second one is text.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return utf8(QByteArrayView(bytes).sliced(3));
    }
    case TextEncoding::Utf8: return QString::fromUtf8(bytes);
    case TextEncoding::Cp932: break;
    }
    return fromCp932(bytes);
}

bool decodeText(const QByteArray& bytes, QString& out, int& badLine) {
    Decoded d = decide(bytes, false);
    badLine = d.badLine;
    out = std::move(d.text);
    return badLine == 0;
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

Decoded readTextOrUtf16(const QByteArray& bytes, std::optional<TextEncoding> as, Asking asking) {
    bool mark = false;
    const Utf16Order order = utf16Order(bytes, &mark);
    if (order == Utf16Order::None) {
        Decoded d = as ? readTextAs(bytes, *as) : readText(bytes, asking);
        // NULs in a file that is no UTF-16 are no text either.
        if (const qsizetype nul = d.text.indexOf(QChar(0)); nul >= 0) {
            d.badLine = LineOf(d.text, nul);
            d.text.clear();
        }
        return d;
    }
    Decoded d;
    d.utf16 = true;
    const QByteArrayView units = QByteArrayView(bytes).sliced(mark ? 2 : 0);
    QStringDecoder utf16(order == Utf16Order::LittleEndian ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    d.text = utf16(units);
    // A lone surrogate (the decoder passes it on) or an odd byte at the end: the line of the
    // first unit that broke. (Only the file's own mark goes: a second one is a character.)
    qsizetype broke = units.size() % 2 || d.text.size() != units.size() / 2 ? d.text.size() : -1;
    for (qsizetype i = 0; i < d.text.size(); ++i) {
        if (d.text[i].isHighSurrogate() && i + 1 < d.text.size() && d.text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (d.text[i].isSurrogate()) {
            broke = i;
            break;
        }
    }
    if (broke >= 0) {
        d.badLine = LineOf(d.text, std::min(broke, d.text.size()));
        d.text.clear();
    }
    return d;
}

bool decodeTextOrUtf16(const QByteArray& bytes, QString& out, int& badLine) {
    if (utf16Order(bytes) == Utf16Order::None) {
        if (!decodeText(bytes, out, badLine)) return false;
        // NULs in a file that is no UTF-16 are no text either.
        if (const qsizetype nul = out.indexOf(QChar(0)); nul >= 0) {
            badLine = LineOf(out, nul);
            out.clear();
            return false;
        }
        return true;
    }
    Decoded d = readTextOrUtf16(bytes, std::nullopt, Asking::Settle);
    badLine = d.badLine;
    out = std::move(d.text);
    return badLine == 0;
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
