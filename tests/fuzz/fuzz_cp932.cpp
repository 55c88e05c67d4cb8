// CP932 decoding and encoding: bytes read as CP932 encode back to the same text whenever they
// decoded cleanly; a text that encodes strictly gives the same bytes as the lossy encoder and
// decodes cleanly; a failed strict encoding leaves nothing behind; a file's bytes are told
// CP932 or UTF-8 by the rule of decodeAnsiOrUtf8.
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
    // Valid UTF-8 is read as such unless every character beyond ASCII is below U+0800 and the
    // bytes read cleanly as CP932 (half-width katakana in pairs).
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    bool beyondAscii = false, threeBytes = false;
    for (const char32_t c : text.toUcs4()) {
        beyondAscii = beyondAscii || c >= 0x80;
        threeBytes = threeBytes || c >= 0x800;
    }
    const bool cp932 = !bom && beyondAscii && !threeBytes && !fromCp932(bytes).contains(kReplacement);
    FUZZ_CHECK(decodeAnsiOrUtf8(bytes) == (cp932 ? fromCp932(bytes) : QString::fromUtf8(bom ? bytes.mid(3) : bytes)));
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
    lineEnds(bytes);
    return 0;
}
