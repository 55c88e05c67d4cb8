#pragma once
// Comma-separated files as the register's import and export and the stay report use them.
//
// Written: CP932 (or, when asked, UTF-8 after a byte-order mark), every line ended by CRLF,
// fields joined by "," and written bare, except that a field holding a comma, a double quote or a
// line break, or beginning or ending with a blank, is put in double quotes with its quotes
// doubled. A file of plain fields is what older versions wrote, so their readers still read ours.
//
// Read: in the encoding kv::text::readText finds (UTF-8 after a byte-order mark, UTF-8, or
// CP932), or the one a person chose where it asks (bytes valid both ways that read differently,
// or UTF-8 broken in a few places); a file with bytes that are neither is refused whole. One
// record per line; blanks before
// a field and after an unquoted one are dropped; a field in double quotes may hold commas, doubled
// quotes and line breaks. Empty lines and line ends at the end of the file are no records; an
// empty line elsewhere is a record without fields, so line numbers stay true.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/file/wholefile.h"
#include "platform/text/cp932.h"

namespace kv::csv {

struct Record {
    int line = 0;                     // line of the file (from 1) where the record starts
    QStringList fields;               // as many as the line had; none for an empty line
    bool unterminatedQuote = false;   // a quoted field was still open at the end of the file

    qsizetype size() const { return fields.size(); }
    bool isEmpty() const { return fields.isEmpty(); }
    // The field, or the empty text for a field the line did not have.
    QString field(qsizetype i) const { return fields.value(i); }
};

class Reader {
public:
    // Reads (kv::file::ReadWhole, at most kv::file::kImportLimit) and decodes the whole file (in
    // `as` when given); false when it is missing, cannot be read (errorString is then the reason,
    // in Japanese), holds bytes that are no text (undecodableLine() then names the first line
    // holding one) or reads two ways (ambiguity() then shows them; read it again with a choice).
    bool open(const QString& path, std::optional<kv::text::TextEncoding> as = std::nullopt);
    bool missing() const { return missing_; }
    // Takes a file's contents directly; false, with no records, when they are no text or read two
    // ways.
    bool setData(const QByteArray& bytes, std::optional<kv::text::TextEncoding> as = std::nullopt);
    // The line (from 1) of the first byte that is neither CP932 nor UTF-8; 0 when the file is text.
    int undecodableLine() const { return badLine_; }
    // Both readings of the first line that differs, when the file must be asked about.
    const std::optional<kv::text::Ambiguity>& ambiguity() const { return ambiguity_; }

    // The next record; false at the end of the file.
    bool next(Record& record);
    // Every remaining record.
    std::vector<Record> readAll();

    // How far reading has got, for a progress bar: position() of length(), in characters.
    qsizetype position() const { return pos_; }
    qsizetype length() const { return text_.size(); }
    QString errorString() const { return error_; }

private:
    bool atLineEnd() const;
    void skipLineEnd();
    QString readQuoted(Record& record);

    QString text_;
    qsizetype pos_ = 0;
    qsizetype contentEnd_ = 0;  // after the last character that is not a blank or a line end
    int line_ = 1;
    int badLine_ = 0;
    bool missing_ = false;
    std::optional<kv::text::Ambiguity> ambiguity_;
    QString error_;
};

class Writer {
public:
    enum class Encoding { Cp932, Utf8WithBom };
    // The file is written whole (kv::file::WholeFile): beside the target, taking its place at
    // commit() once on the disk; an existing file is untouched when writing fails.
    explicit Writer(const QString& path, Encoding encoding = Encoding::Cp932);

    bool open();
    // A header line: each title between "[" and "]".
    bool writeHeader(const QStringList& titles);
    bool writeRecord(const QStringList& fields);
    // Writes what is pending and replaces the file. False when anything failed on the way,
    // including a character that CP932 cannot hold (the file is then not replaced).
    bool commit();
    QString errorString() const { return error_; }
    bool diskFull() const { return file_.diskFull(); }

    // One field as it is written.
    static QString formatField(const QString& field);

private:
    bool flush();

    kv::file::WholeFile file_;
    Encoding encoding_;
    QStringList pending_;          // records not yet encoded, each with its line end
    qsizetype pendingChars_ = 0;
    qsizetype written_ = 0;        // records already in the file
    QString error_;
};

}  // namespace kv::csv
