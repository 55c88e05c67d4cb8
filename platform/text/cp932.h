#pragma once
// The Windows "ANSI code page" of the original system: CP932 (Windows-31J).
// Files the system writes in ANSI are CP932 with CRLF; files it reads may be CP932 or UTF-8.
#include <QByteArray>
#include <QString>

namespace kv::text {

// Encodes text as CP932. Returns false (and leaves out empty) when a character has no
// CP932 form; a silent '?' would corrupt names and codes.
bool toCp932(const QString& text, QByteArray& out);

// Encodes as CP932; characters without a CP932 form become '?'. Only for log lines and
// other texts where losing a character is better than losing the line.
QByteArray toCp932Lossy(const QString& text);

// Decodes CP932. Invalid sequences become U+FFFD.
QString fromCp932(const QByteArray& bytes);

// Decodes a file's contents: UTF-8 when it has a UTF-8 BOM or is valid UTF-8, else CP932.
QString decodeAnsiOrUtf8(const QByteArray& bytes);

// Line ends of text (LF or CRLF) turned into CRLF.
QString toCrlf(const QString& text);

// True for a CP932 lead byte of a double-byte character.
inline bool isCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace kv::text
