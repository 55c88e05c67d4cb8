// CP932 decoding and encoding: bytes read as CP932 encode back to the same text whenever they
// decoded cleanly; a text that encodes strictly gives the same bytes as the lossy encoder and
// decodes cleanly; a failed strict encoding leaves nothing behind; a file's bytes are read as
// one of their valid readings, asked about, or refused, never as anything else. Where someone can
// be asked, bytes valid both ways that read differently are always asked about, and bytes valid
// one way only are read in it (or, as UTF-8 broken in a few places, asked about with only CP932
// to choose); where no one can be asked, valid CP932 is never refused.
#include <QList>
#include <QStringDecoder>

#include "platform/text/cp932.h"
#include "tests/fuzz/fuzz.h"

using namespace kv::text;

namespace {
const QChar kReplacement(0xFFFD);

void bytesAsCp932(const QByteArray& bytes) {
    const QString text = fromCp932(bytes);
    if (text.contains(kReplacement)) return;
    QByteArray again;
    FUZZ_CHECK_MSG(toCp932(text, again), text);
    FUZZ_CHECK_MSG(fromCp932(again) == text, text);
    // Several byte pairs share a character; once through, the bytes are the preferred ones.
    QByteArray third;
    FUZZ_CHECK(toCp932(fromCp932(again), third) && third == again);
}

void bytesAsText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) return;
    // Valid UTF-8 is read as UTF-8, or as CP932 where that is valid too, or asked about.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    // Only the file's own mark goes: a second one right after it is text.
    QStringDecoder body(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString asUtf8 = body.decode(bom ? bytes.mid(3) : bytes);
    const Decoded read = readText(bytes);
    FUZZ_CHECK(read.badLine == 0);
    if (read.ok()) FUZZ_CHECK(read.text == asUtf8 || (!bom && read.text == fromCp932(bytes)));
    else FUZZ_CHECK(!bom && read.ambiguity->utf8Valid && !fromCp932(bytes).contains(kReplacement));
    FUZZ_CHECK(decodeAnsiOrUtf8(bytes) == asUtf8 || (!bom && decodeAnsiOrUtf8(bytes) == fromCp932(bytes)));
    QByteArray out("left over");
    if (!toCp932(text, out)) {
        FUZZ_CHECK(out.isEmpty());
        return;
    }
    FUZZ_CHECK(toCp932Lossy(text) == out);
    const QString back = fromCp932(out);
    FUZZ_CHECK(!back.contains(kReplacement));
    QByteArray again;
    FUZZ_CHECK(toCp932(back, again) && fromCp932(again) == back);
}

void readingRule(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return;
    const Decoded cp932 = readTextAs(bytes, TextEncoding::Cp932), utf8 = readTextAs(bytes, TextEncoding::Utf8);
    const Decoded asked = readText(bytes), settled = readText(bytes, Asking::Settle);
    FUZZ_CHECK(!settled.ambiguity);
    if (cp932.ok() && utf8.ok() && cp932.text != utf8.text) {
        FUZZ_CHECK(asked.ambiguity && asked.ambiguity->utf8Valid && asked.text.isEmpty());
        FUZZ_CHECK(asked.ambiguity->line >= 1 && asked.ambiguity->cp932 != asked.ambiguity->utf8);
        FUZZ_CHECK(settled.ok() && (settled.text == cp932.text || settled.text == utf8.text));
    } else if (utf8.ok()) {
        FUZZ_CHECK(asked.ok() && asked.text == utf8.text && settled.ok() && settled.text == utf8.text);
    } else if (cp932.ok()) {
        FUZZ_CHECK(asked.ok() ? asked.text == cp932.text : asked.ambiguity && !asked.ambiguity->utf8Valid);
        FUZZ_CHECK(settled.ok() && settled.text == cp932.text);
    } else {
        FUZZ_CHECK(asked.badLine >= 1 && !asked.ambiguity && settled.badLine == asked.badLine);
    }
}

void lineEnds(const QByteArray& bytes) {
    const QString text = QString::fromLatin1(bytes);
    const QString crlf = toCrlf(text);
    FUZZ_CHECK(toCrlf(crlf) == crlf);
    for (qsizetype i = 0; i < crlf.size(); ++i)
        if (crlf[i] == QLatin1Char('\n')) FUZZ_CHECK(i > 0 && crlf[i - 1] == QLatin1Char('\r'));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bytesAsCp932(bytes);
    bytesAsText(bytes);
    readingRule(bytes);
    lineEnds(bytes);
    return 0;
}
