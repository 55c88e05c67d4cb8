// Every one-dimensional encoder over any code text and options: a refused code leaves no
// human-readable text, an accepted one gives a pattern that begins with a bar (two widths only in
// the two-width symbologies) and the same result again; UPC-A to UPC-E and back is the identity.
#include <string>

#include "barcode/encoders/encoders.h"
#include "tests/fuzz/fuzz.h"

using namespace kd;

namespace {

bool allDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

void checkPattern(int type, const std::string& pattern) {
    const QString shown = QString::number(type) + QLatin1Char(' ') + QString::fromStdString(pattern);
    bool bar = false;
    for (const char d : pattern) {
        FUZZ_CHECK_MSG(d >= '0' && d <= '7', shown);
        if (IsTwoWidth(type)) FUZZ_CHECK_MSG(d <= '3', shown);
        bar = bar || (d - '0') % 2 == 1;
    }
    if (type == cbarCUSTOMER) {
        FUZZ_CHECK_MSG(CustomerBarsWidth(pattern, 3) > 0, shown);
    } else {
        FUZZ_CHECK_MSG(bar && (pattern[0] - '0') % 2 == 1, shown);  // begins with a bar
        FUZZ_CHECK(PatternWidth(type, pattern, 2, 25) >= 2 * int(pattern.size()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    const int type = in.choose(12);
    const bool cd = in.choose(2) == 1;
    const char start = char(in.choose(256)), stop = char(in.choose(256));
    const QByteArray code = in.rest();

    auto encode = [&](EncodeContext& c) {
        c.Code = code.toStdString();
        c.CD = cd;
        c.StartChar = start;
        c.StopChar = stop;
        c.SymbolText = "stale";
        return EncoderFor(type)(c);
    };
    EncodeContext c;
    const std::string pattern = encode(c);
    if (pattern.empty()) {
        FUZZ_CHECK(c.SymbolText.empty());
    } else {
        checkPattern(type, pattern);
        if (type == cbarCODE128) FUZZ_CHECK(c.StartChar >= 'A' && c.StartChar <= 'C');
    }
    EncodeContext again;
    FUZZ_CHECK(encode(again) == pattern && again.SymbolText == c.SymbolText);

    const std::string text = code.toStdString();
    if (const std::string e = UPCAToE(text); !e.empty()) FUZZ_CHECK(UPCEToA(e) == text);
    if (const std::string a = UPCEToA(text); !a.empty()) FUZZ_CHECK(a.size() == 11 && allDigits(a));
    if (allDigits(text)) {
        const int d = Mod10CheckDigit(text);
        FUZZ_CHECK(d >= 0 && d <= 9);
    }
    return 0;
}
