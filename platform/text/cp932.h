#pragma once
// The Windows "ANSI code page" of the original system: CP932 (Windows-31J).
// Files the system writes in ANSI are CP932 with CRLF; files it reads may be CP932 or UTF-8.
#include <QByteArray>
#include <QString>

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

// What a file's bytes are written in. Without a byte-order mark, bytes that are no valid UTF-8
// are CP932. Valid UTF-8 is UTF-8 when it holds a character of three or four bytes (kana, kanji,
// most symbols), which a CP932 file forms only by chance; when every character beyond ASCII is
// one of two bytes (U+0080-U+07FF) and the bytes also read cleanly as CP932 they are CP932: that
// is what half-width katakana in pairs make (ﾐｷ is also the UTF-8 of "з"). Bytes that are no valid
// UTF-8 but hold more valid UTF-8 characters of three or four bytes than bytes that break it are
// broken UTF-8: a UTF-8 file with a stray byte, which the strict decoders refuse rather than read
// as the CP932 it may happen to be.
enum class TextEncoding { Cp932, Utf8, Utf8WithBom, BrokenUtf8 };
TextEncoding detectEncoding(const QByteArray& bytes);

// Decodes a file's contents in the encoding detectEncoding gives (without the byte-order mark).
QString decodeAnsiOrUtf8(const QByteArray& bytes);

// Decodes a file's contents as decodeAnsiOrUtf8 does, but refuses bytes that are no text: false
// when they are neither valid CP932 nor valid UTF-8 (a byte-order mark promises UTF-8, so UTF-8
// that breaks it is refused too, and so is broken UTF-8 without a mark), with `badLine` the line
// (from 1) of the first such byte; lines end in LF, CRLF or a CR alone. A file that held one
// would otherwise be stored with replacement characters, or other characters, in its place.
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
