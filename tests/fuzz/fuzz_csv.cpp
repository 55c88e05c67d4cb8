// The CSV reader over any file: a file with bytes that are no text is refused whole, naming a
// line of it; otherwise records come in order of their lines, reading ends and stays ended, and
// the progress never passes the length. Records written field by field as the writer
// formats them read back the same, in CP932 (where the bytes cannot be taken for UTF-8) and in
// UTF-8 with a byte-order mark, each at the line where it starts.
#include <QStringList>
#include <algorithm>
#include <vector>

#include "platform/csv/csvfile.h"
#include "platform/text/cp932.h"
#include "tests/fuzz/fuzz.h"

using kv::csv::Reader;
using kv::csv::Record;
using kv::csv::Writer;

namespace {

void readAny(const QByteArray& bytes) {
    Reader r;
    // Bytes that are no text are refused whole, naming a line the file has; so are, until a
    // reading is chosen, bytes that read two ways.
    if (!r.setData(bytes)) {
        if (r.ambiguity()) {
            FUZZ_CHECK(r.undecodableLine() == 0 && r.ambiguity()->line >= 1);
            FUZZ_CHECK(r.setData(bytes, kv::text::TextEncoding::Cp932) || r.undecodableLine() >= 1);
            return;
        }
        FUZZ_CHECK(r.undecodableLine() >= 1 && r.undecodableLine() <= bytes.count('\n') + bytes.count('\r') + 1);
        FUZZ_CHECK(r.length() == 0 && r.readAll().empty());
        return;
    }
    FUZZ_CHECK(r.undecodableLine() == 0);
    Record rec;
    int line = 0;
    std::vector<Record> seen;
    while (r.next(rec)) {
        FUZZ_CHECK(rec.line > line);
        FUZZ_CHECK(r.position() <= r.length());
        line = rec.line;
        seen.push_back(rec);
    }
    FUZZ_CHECK(!r.next(rec));
    FUZZ_CHECK(line <= bytes.count('\n') + bytes.count('\r') + 1);
    Reader again;
    again.setData(bytes);
    const std::vector<Record> all = again.readAll();
    FUZZ_CHECK(all.size() == seen.size());
    for (size_t i = 0; i < all.size(); ++i)
        FUZZ_CHECK(all[i].fields == seen[i].fields && all[i].line == seen[i].line);
}

// Line breaks a field holds, as the reader counts them: CR LF is one.
int breaks(const QString& s) {
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == u'\n' || (s[i] == u'\r' && (i + 1 >= s.size() || s[i + 1] != u'\n'))) ++n;
    return n;
}

void readBack(const std::vector<QStringList>& records, const QByteArray& bytes) {
    Reader r;
    r.setData(bytes);
    const std::vector<Record> got = r.readAll();
    FUZZ_CHECK(got.size() == records.size());
    int line = 1;
    for (size_t i = 0; i < got.size(); ++i) {
        FUZZ_CHECK(!got[i].unterminatedQuote);
        FUZZ_CHECK_MSG(got[i].fields == records[i], records[i].join(u'|'));
        FUZZ_CHECK(got[i].line == line);
        for (const QString& f : records[i]) line += breaks(f);
        ++line;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readAny(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    // The same bytes as records: pieces are fields, a field that starts with a newline ends
    // the record.
    kfuzz::Input in(data, size);
    std::vector<QStringList> records(1);
    while (!in.empty()) {
        const QString piece = QString::fromUtf8(in.piece());
        if (piece.startsWith(u'\n') && !records.back().isEmpty()) records.emplace_back();
        records.back() << (piece.startsWith(u'\n') ? piece.mid(1) : piece);
    }
    // A record of one empty field is an empty line, which the reader takes for no fields.
    std::erase_if(records, [](const QStringList& r) { return r.isEmpty() || r == QStringList{QString()}; });
    QString text;
    for (const QStringList& r : records) {
        QStringList line;
        for (const QString& f : r) line << Writer::formatField(f);
        text += line.join(u',') + QStringLiteral("\r\n");
    }
    readBack(records, QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8());

    QByteArray cp932;
    if (!kv::text::toCp932(text, cp932)) return 0;
    // What CP932 makes of each field: some characters share one code with another.
    for (QStringList& r : records)
        for (QString& f : r) f = kv::text::fromCp932(kv::text::toCp932Lossy(f));
    // The reader takes well-formed UTF-8 and a byte-order mark for UTF-8.
    const bool ascii = std::all_of(cp932.begin(), cp932.end(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii && (QString::fromUtf8(cp932).toUtf8() == cp932 || cp932.startsWith("\xEF\xBB\xBF"))) return 0;
    // ... and may ask about CP932 that reads as broken UTF-8.
    if (!kv::text::readText(cp932).ok()) return 0;
    readBack(records, cp932);
    return 0;
}
