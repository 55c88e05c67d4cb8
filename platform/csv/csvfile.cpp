#include "platform/csv/csvfile.h"

#include <QFile>
#include <QStringDecoder>
#include <iconv.h>

#include <cerrno>

#include "platform/file/readfile.h"
#include "platform/text/cp932.h"

namespace kv::csv {
namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool isLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

QString trimmedBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b).toString();
}

// Lines to encode in one go; failures are then looked for line by line.
constexpr qsizetype kFlushChars = 1 << 16;

}  // namespace

// ---- Reader ----

bool Reader::open(const QString& path, std::optional<kv::text::TextEncoding> as) {
    const kv::file::ReadResult read = kv::file::ReadWhole(path, kv::file::kImportLimit);
    missing_ = read.missing();
    if (!read.ok()) {
        error_ = read.reason;
        return false;
    }
    return setData(read.bytes, as);
}

bool Reader::setData(const QByteArray& bytes, std::optional<kv::text::TextEncoding> as) {
    kv::text::Decoded read = as ? kv::text::readTextAs(bytes, *as) : kv::text::readText(bytes);
    text_ = std::move(read.text);
    badLine_ = read.badLine;
    ambiguity_ = std::move(read.ambiguity);
    if (!read.ok()) {
        // Refused whole, or until asked: no record of it is read.
        error_ = ambiguity_ ? QStringLiteral("line %1 reads differently as CP932 and as UTF-8").arg(ambiguity_->line)
                            : QStringLiteral("line %1: bytes that are neither CP932 nor UTF-8").arg(badLine_);
        text_.clear();
        contentEnd_ = pos_ = 0;
        line_ = 1;
        return false;
    }
    contentEnd_ = text_.size();
    while (contentEnd_ > 0 && (isBlank(text_[contentEnd_ - 1]) || isLineBreak(text_[contentEnd_ - 1])))
        --contentEnd_;
    pos_ = 0;
    line_ = 1;
    error_.clear();
    return true;
}

bool Reader::atLineEnd() const { return pos_ >= text_.size() || isLineBreak(text_[pos_]); }

void Reader::skipLineEnd() {
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == u'\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\n') ++pos_;
    ++pos_;
    ++line_;
}

// From an opening quote to its closing one; a doubled quote is one quote, and line breaks
// inside belong to the field.
QString Reader::readQuoted(Record& record) {
    QString value;
    ++pos_;
    while (true) {
        const qsizetype q = text_.indexOf(u'"', pos_);
        const qsizetype stop = q < 0 ? text_.size() : q;
        for (qsizetype i = pos_; i < stop; ++i)
            if (text_[i] == u'\n' || (text_[i] == u'\r' && (i + 1 >= stop || text_[i + 1] != u'\n'))) ++line_;
        value += QStringView(text_).mid(pos_, stop - pos_);
        if (q < 0) {
            pos_ = text_.size();
            record.unterminatedQuote = true;
            return value;
        }
        pos_ = q + 1;
        if (pos_ < text_.size() && text_[pos_] == u'"') {
            value += u'"';
            ++pos_;
            continue;
        }
        return value;
    }
}

bool Reader::next(Record& record) {
    // Only blanks and line ends left: the file has ended.
    if (pos_ >= contentEnd_) {
        pos_ = text_.size();
        return false;
    }

    record = Record{};
    record.line = line_;
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    if (atLineEnd()) {  // an empty line
        skipLineEnd();
        return true;
    }
    while (true) {
        while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
        QString value;
        if (pos_ < text_.size() && text_[pos_] == u'"') value = readQuoted(record);
        // Unquoted text, or what follows a closing quote before the comma.
        const qsizetype start = pos_;
        while (pos_ < text_.size() && text_[pos_] != u',' && !isLineBreak(text_[pos_])) ++pos_;
        value += trimmedBlanks(QStringView(text_).mid(start, pos_ - start));
        record.fields.append(value);
        if (pos_ < text_.size() && text_[pos_] == u',') {
            ++pos_;
            continue;
        }
        skipLineEnd();
        return true;
    }
}

std::vector<Record> Reader::readAll() {
    std::vector<Record> records;
    Record r;
    while (next(r)) records.push_back(std::move(r));
    return records;
}

// ---- Writer ----

Writer::Writer(const QString& path, Encoding encoding) : file_(path), encoding_(encoding) {}

bool Writer::open() {
    if (!file_.open() || (encoding_ == Encoding::Utf8WithBom && !file_.write("\xEF\xBB\xBF"))) {
        error_ = file_.errorString();
        return false;
    }
    return true;
}

QString Writer::formatField(const QString& field) {
    bool quote = !field.isEmpty() && (isBlank(field.front()) || isBlank(field.back()));
    for (QChar c : field)
        if (c == u',' || c == u'"' || isLineBreak(c)) {
            quote = true;
            break;
        }
    if (!quote) return field;
    QString out = field;
    out.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + out + u'"';
}

bool Writer::writeHeader(const QStringList& titles) {
    QStringList bracketed;
    bracketed.reserve(titles.size());
    for (const QString& t : titles) bracketed << u'[' + t + u']';
    return writeRecord(bracketed);
}

bool Writer::writeRecord(const QStringList& fields) {
    if (!error_.isEmpty()) return false;
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) line += u',';
        line += formatField(fields[i]);
    }
    line += QLatin1String("\r\n");
    pendingChars_ += line.size();
    pending_.append(std::move(line));
    return pendingChars_ < kFlushChars || flush();
}

bool Writer::flush() {
    if (!error_.isEmpty()) return false;
    QByteArray bytes;
    if (encoding_ == Encoding::Utf8WithBom) {
        bytes = pending_.join(QString()).toUtf8();
    } else if (!kv::text::toCp932(pending_.join(QString()), bytes)) {
        // Name the record (the header counts as one) and the character, so that the entry can
        // be mended.
        for (qsizetype r = 0; r < pending_.size() && error_.isEmpty(); ++r) {
            const QString ch = kv::text::firstWithoutCp932Form(pending_[r]);
            if (!ch.isEmpty())
                error_ = QStringLiteral("record %1: the character \"%2\" (U+%3) cannot be written in CP932")
                             .arg(written_ + r + 1)
                             .arg(ch)
                             .arg(ch.toUcs4().value(0), 4, 16, QLatin1Char('0'));
        }
        if (error_.isEmpty()) error_ = QStringLiteral("the text cannot be written in CP932");
        file_.discard();
        return false;
    }
    if (!file_.write(bytes)) {
        error_ = file_.errorString();
        return false;
    }
    written_ += pending_.size();
    pending_.clear();
    pendingChars_ = 0;
    return true;
}

bool Writer::commit() {
    if (!flush()) return false;
    if (!file_.commit()) {
        error_ = file_.errorString();
        return false;
    }
    return true;
}

}  // namespace kv::csv
