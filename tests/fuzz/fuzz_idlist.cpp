// The stay report's member list file: any bytes give IDs in their stored form, each from a line
// of the file in order, none holding a line break or the "," that ends it; bytes that are no
// text give none. Writing the IDs back one to a line (UTF-8 with its mark) reads the same IDs
// again.
#include <QStringList>

#include "main/data/FieldText.h"
#include "main/records/report/StayReport.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<kp::IdListLine> ids = kp::ParseIdList(bytes);
    const int breaks = int(bytes.count('\n') + bytes.count('\r')) + 1;
    int line = 0;
    QStringList written;
    for (const kp::IdListLine& l : ids) {
        FUZZ_CHECK(l.line > line && l.line <= breaks);
        line = l.line;
        FUZZ_CHECK_MSG(!l.id.contains(u'\r') && !l.id.contains(u'\n') && !l.id.contains(u','), l.id);
        FUZZ_CHECK_MSG(kp::StoredIdText(l.id) == l.id, l.id);
        if (!l.id.isEmpty()) written << l.id;
    }
    // Written back as UTF-8 text: IDs that would read as a byte-order mark or a control character
    // are no such text.
    for (const QString& id : written)
        for (QChar c : id)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0xFEFF || c.isSurrogate()) return 0;
    // With its byte-order mark: UTF-8 alone may read as CP932 too, and would be asked about.
    const std::vector<kp::IdListLine> again =
        kp::ParseIdList("\xEF\xBB\xBF" + written.join(QStringLiteral("\r\n")).toUtf8());
    FUZZ_CHECK(again.size() == size_t(written.size()));
    for (size_t i = 0; i < again.size(); ++i) FUZZ_CHECK_MSG(again[i].id == written[qsizetype(i)], written[qsizetype(i)]);
    return 0;
}
