// NW-7 (Codabar): seven elements per character (wide = 1, bar first) and a narrow gap;
// start and stop characters A to D.
#include "barcode/encoders/encoders.h"
#include "barcode/encoders/util.h"

namespace kd {

namespace {

// Values 16..19 are the letters A..D that serve as start and stop characters; they are also
// accepted inside the code.
const std::string kSet = "0123456789-$:/.+ABCD";
const char* const kMasks[20] = {
    "0000011", "0000110", "0001001", "1100000", "0010010", "1000010", "0100001",
    "0100100", "0110000", "1001000", "0001100", "0011000", "1000101", "1010001",
    "1010100", "0010101", "0011010", "0101001", "0001011", "0001110",
};

std::string symbol(int v) { return detail::twoWidth(kMasks[v], true) + "0"; }
int value(char ch) {
    const auto v = kSet.find(ch);
    return ch == '\0' || v == std::string::npos ? -1 : int(v);
}

}  // namespace

std::string EncodeNW7(EncodeContext& c) {
    detail::begin(c);
    if (c.Code.empty()) return detail::reject(c, EmptyCodeReason());
    // A start or stop character outside A..D falls back to A.
    const char start = c.StartChar >= 'A' && c.StartChar <= 'D' ? c.StartChar : 'A';
    const char stop = c.StopChar >= 'A' && c.StopChar <= 'D' ? c.StopChar : 'A';
    std::string p = symbol(value(start));
    // The start and stop values count toward the check sum along with the data.
    int sum = value(start) + value(stop);
    for (size_t i = 0; i < c.Code.size(); ++i) {
        const int v = value(c.Code[i]);
        if (v < 0) return detail::reject(c, detail::invalidCharacter(c.Code, i));
        sum += v;
        p += symbol(v);
    }
    std::string text = std::string(1, start) + c.Code;
    if (c.CD) {
        // The check value brings the sum up to a multiple of 16. For example start A (16), stop A
        // (16) and "1" sum to 33; 33 % 16 = 1, so the check is 15, which is "+".
        const int check = sum % 16 == 0 ? 0 : 16 - sum % 16;
        p += symbol(check);
        text += kSet[check];
    }
    p += symbol(value(stop));
    c.SymbolText = text + stop;
    return p;
}

}  // namespace kd
