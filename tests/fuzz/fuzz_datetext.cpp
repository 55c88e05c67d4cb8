// The strict date normaliser in several time zones (with and without daylight saving, one with
// a half-hour change): an accepted text gives a canonical text that is never empty and
// normalises to itself, and a statement binds exactly that text or refuses the value.
#include <QRegularExpression>
#include <ctime>

#include "main/data/Catalogue.h"
#include "main/data/DateText.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const zones[] = {"UTC", "America/New_York", "Europe/London", "Australia/Lord_Howe",
                                        "America/Sao_Paulo", "Asia/Tokyo"};
    static const QRegularExpression canonical(QStringLiteral(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}$)"));
    static const QRegularExpression canonicalDate(QStringLiteral(R"(^\d{4}/\d{2}/\d{2}$)"));
    kfuzz::Input in(data, size);
    qputenv("TZ", zones[in.choose(6)]);
    tzset();
    const QString text = QString::fromUtf8(in.rest());

    const auto parsed = kp::ParseDateTimeText(text);
    const auto t = kp::NormalizeDateTime(text);
    FUZZ_CHECK_MSG(parsed.has_value() == t.has_value(), text);
    if (t) {
        FUZZ_CHECK_MSG(parsed->isValid(), text);
        FUZZ_CHECK_MSG(canonical.match(*t).hasMatch(), text + QStringLiteral(" -> ") + *t);
        FUZZ_CHECK_MSG(kp::NormalizeDateTime(*t) == t, *t);
    }
    if (const auto d = kp::NormalizeDate(text)) {
        FUZZ_CHECK_MSG(canonicalDate.match(*d).hasMatch(), text);
        FUZZ_CHECK_MSG(t.has_value(), text);
    }
    if (const auto d = kp::NormalizeTypedDate(text)) {
        FUZZ_CHECK_MSG(canonicalDate.match(*d).hasMatch(), text);
        FUZZ_CHECK_MSG(kp::NormalizeTypedDate(*d) == d && kp::NormalizeDate(*d) == d, text);
    }
    try {
        const kp::Statement st = kp::GetSQL(38, "A1", text);  // a stay's start, as deleted by it
        FUZZ_CHECK_MSG(t && st.values().size() == 2 && st.values()[1].toString() == *t, text);
    } catch (const kp::DbError&) {
        FUZZ_CHECK_MSG(!t, text);
    }
    return 0;
}
