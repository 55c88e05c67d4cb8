#pragma once
// A text file's lines as read, each kept with its own bytes and line end, so that a program that
// writes the file back changes only the lines it set: the other lines keep every byte (the IBM
// and NEC codes of one CP932 character, a byte-order mark part-way through, CR-only line ends),
// whatever encoding the reader took the file to be in. The settings files and lists that no one
// can be asked about are read this way (INI files, the barcode maker's address list).
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "platform/text/cp932.h"

namespace kv::text {

struct FileLine {
    QString text;      // as read, or as set
    QByteArray bytes;  // as read, without the line end
    // As read (CRLF, LF, a CR alone, or nothing for a last line without one); none for a line
    // the program adds, which takes the file's line end.
    std::optional<QByteArray> end;
    bool kept = false;  // `bytes` are the file's own and written back as they are
};

// How the lines of a file are written: the encoding it was read in, its byte-order mark and the
// line end new lines take (the file's first, else CRLF). `Undecided` is a file of ASCII alone or
// none at all: new lines go in CP932 as the programs write, or, when CP932 cannot hold them or
// their bytes would read as other text, in UTF-8 after a byte-order mark put before the file.
struct FileForm {
    enum Kind { Undecided, Cp932, Utf8, Utf8WithMark, Utf16 } kind = Undecided;
    Utf16Order order = Utf16Order::None;  // for UTF-16
    // CP932 or UTF-8 by a guess between two valid readings (Decoded::guessed): what is written
    // must keep the file valid both ways, or a wrong guess would make it two encodings in one.
    bool guessed = false;
    bool mark = false;                    // UTF-16 after its byte-order mark
    QByteArray eol = "\r\n";
};

// Reads a file's bytes into lines where no one can be asked which encoding they are in
// (readTextOrUtf16 with Asking::Settle): false, with the line (from 1) of the first byte that is no
// text, when they are no text.
bool ReadLines(const QByteArray& bytes, std::vector<FileLine>& lines, FileForm& form, int& badLine);
// The lines of a text (a document made in the program), none of them kept; a final line end
// makes no line.
std::vector<FileLine> LinesOf(const QString& text);

// Why lines could not be written: the line (index) that cannot be (for every reason but
// TooLarge), and the reason: a character its encoding cannot hold (a lone surrogate has no form in
// any); the file would then be read as other text (its bytes valid in CP932 and UTF-8 alike, read
// the other way; the line is then the first one set); the file, read by a guess, would hold bytes
// valid in one of them only; or the file would be larger than the readers take (`size` bytes).
struct LineFailure {
    enum Why { Unholdable, ReadsOther, OneWay, TooLarge } why = Unholdable;
    qsizetype line = -1;
    QString character;
    qint64 size = 0;
};
// The file's bytes: kept lines as read, the others in the file's encoding with the file's line
// ends. Nothing, and the failure, when a line cannot be written so that the file reads back as
// these lines in its one encoding, or when the bytes would pass `limit` (when above 0); the file
// is then left as it is.
std::optional<QByteArray> WriteLines(const std::vector<FileLine>& lines, const FileForm& form, LineFailure* failure = nullptr,
                                     qint64 limit = 0);
// The reason of a failure as a person is told it, after what could not be written (`what`: the
// key and its value, the address); `limit` as given to WriteLines.
QString FailureReason(const LineFailure& failure, const FileForm& form, const QString& what, qint64 limit);
// The first character of `text` that a line of the file cannot hold, or the empty text.
QString FirstUnholdable(const FileForm& form, const QString& text);
// The name of the file's encoding, as a person is told it.
QString FormName(const FileForm& form);

}  // namespace kv::text
