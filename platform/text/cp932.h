#pragma once
// The Windows "ANSI code page" of the original system: CP932 (Windows-31J).
// Files the system writes in ANSI are CP932 with CRLF; files it reads may be CP932 or UTF-8.
#include <QByteArray>
#include <QString>
#include <optional>

namespace kv::text {

// Encodes text as CP932. Returns false (and leaves out empty) when a character has no
// CP932 form; a silent '?' would corrupt names and codes.
bool toCp932(const QString& text, QByteArray& out);

// The first character of the text that CP932 cannot hold (a surrogate pair is one character),
// or the empty text when it can hold them all.
QString firstWithoutCp932Form(const QString& text);

// Encodes as CP932; characters without a CP932 form become '?'. Only for log lines and
// other texts where losing a character is better than losing the line.
QByteArray toCp932Lossy(const QString& text);

// Decodes CP932. Invalid sequences become U+FFFD.
QString fromCp932(const QByteArray& bytes);

// What a file's bytes are written in. A byte-order mark says it. Otherwise bytes valid in only one
// of CP932 and UTF-8 are in that one, and bytes valid in both that read differently cannot be told
// by their bytes: where someone can be asked they are asked about, whatever their text.
enum class TextEncoding { Cp932, Utf8, Utf8WithBom };

// A file that cannot be read without asking which encoding it is in: both readings of the first
// line that differs. Either the bytes are valid in both and read differently, or they are valid
// CP932 only but UTF-8 broken in a few places (then `utf8Valid` is false: only CP932 can be chosen,
// and `utf8` shows the bytes that are no UTF-8 as U+FFFD): most of their bytes beyond ASCII form
// UTF-8 characters of three or four bytes, which the half-width katakana of CP932 never do, or a
// line's one fault is its last character cut short; and the UTF-8 reading of the rest is no less
// plausible text than the CP932 one (CP932 kana and kanji form such characters by chance, reading
// as rare ideographs and letters of other scripts in UTF-8).
struct Ambiguity {
    int line = 0;  // from 1
    QString cp932;
    QString utf8;
    bool utf8Valid = true;
};

// A file's bytes read as text: `text` in `encoding`; or refused (`badLine` > 0: the line, from 1,
// of the first byte that is no text in the encoding it reads furthest in); or `ambiguity`.
struct Decoded {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    int badLine = 0;
    std::optional<Ambiguity> ambiguity;
    bool utf16 = false;  // read as UTF-16 (readTextOrUtf16); `encoding` is then meaningless
    // Where no one could be asked: the bytes were valid in both encodings, read differently, and
    // neither reading was plainly the file's (Settle's guess). Bytes valid in one of them only
    // would then make the file two encodings in one if the guess was wrong.
    bool guessed = false;
    bool ok() const { return badLine == 0 && !ambiguity; }
};

// Reads by the rule above, asking (ambiguity) where it says so; or, where no one can be asked
// (Settle), never asking and never refusing valid CP932: of two valid readings CP932, or UTF-8
// where that reading holds a character of three or more bytes (kana, kanji) and reads as
// plausible text by a margin, one line of kana or kanji that reads plainly as UTF-8 (its CP932
// reading odd) outweighing a line that reads a little oddly (a guess unless one reading is plainly
// the file's: `guessed`). Lines end in LF, CRLF or a CR alone.
enum class Asking { Ask, Settle };
Decoded readText(const QByteArray& bytes, Asking asking = Asking::Ask);
// Reads in the encoding a person chose (a byte-order mark read as UTF-8 goes); refused at the line
// of the first byte that is no text in it.
Decoded readTextAs(const QByteArray& bytes, TextEncoding encoding);

// The encoding readText finds where no one can be asked (Settle); bytes that are no valid UTF-8
// are CP932.
TextEncoding detectEncoding(const QByteArray& bytes);
// Whether the bytes are valid CP932 and valid UTF-8 alike.
bool validBothWays(QByteArrayView bytes);

// Decodes a file's contents in the encoding detectEncoding gives (without the byte-order mark).
QString decodeAnsiOrUtf8(const QByteArray& bytes);

// Decodes a file's contents where no one can be asked which encoding it is in (Settle), and
// refuses bytes that are no text: false when they are neither valid CP932 nor valid UTF-8, or
// UTF-8 after a byte-order mark that breaks it, with `badLine` the line (from 1) of the first such
// byte. A file that held bytes that are no text would otherwise be stored with replacement
// characters in their place.
bool decodeText(const QByteArray& bytes, QString& out, int& badLine);
// The same, and UTF-16 (either byte order) after its byte-order mark or, without one, told by its
// NULs (utf16Order), as text editors save files. A NUL in any other text is refused as a byte
// that is no text.
bool decodeTextOrUtf16(const QByteArray& bytes, QString& out, int& badLine);
// The byte order of UTF-16: by the byte-order mark (`withMark`), else by the NULs, the high bytes
// of ASCII characters, of an even number of bytes: more in odd places than in even ones is
// little-endian, the other way round big-endian (a character such as U+3000 puts one in the other
// place). None for other bytes.
enum class Utf16Order { None, LittleEndian, BigEndian };
Utf16Order utf16Order(QByteArrayView bytes, bool* withMark = nullptr);

// readText, or readTextAs when `as` is given, and UTF-16 as decodeTextOrUtf16 takes it (`utf16`
// then set).
Decoded readTextOrUtf16(const QByteArray& bytes, std::optional<TextEncoding> as = std::nullopt,
                        Asking asking = Asking::Ask);

// What a person is told of a file refused for bytes that are no text (`line` from 1):
// 「エラーが発生しました。」 and the reason, naming the file and the line, and that the file is
// left as it is.
QString RefusedFileText(const QString& path, int line);
// The same for a file the program cannot start without: the user is asked to mend it first.
QString RefusedAtStartText(const QString& path, int line);
// A refusal's text (of a file refused for another reason) with that request.
QString AtStartText(const QString& refusal);

// The line (from 1) of a character of decoded text, lines ended by LF, CRLF or a CR alone.
int LineOf(const QString& text, qsizetype offset);

// Line ends of text (LF or CRLF) turned into CRLF.
QString toCrlf(const QString& text);

// True for a CP932 lead byte of a double-byte character.
inline bool isCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace kv::text
