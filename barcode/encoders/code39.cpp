// Code 39: nine elements per character (wide = 1 in the masks below, bar first), then a
// narrow inter-character gap.
#include "barcode/encoders/encoders.h"
#include "barcode/encoders/util.h"

namespace kd {

namespace {

// A character's value is its index in this string, 0..42; the start/stop character has no place
// here and is drawn from kMasks[43].
const std::string kSet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
const char* const kMasks[44] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", "100110000", "001110000",
    "000100101", "100100100", "001100100", "100001001", "001001001", "101001000", "000011001",
    "100011000", "001011000", "000001101", "100001100", "001001100", "000011100", "100000011",
    "001000011", "101000010", "000010011", "100010010", "001010010", "000000111", "100000110",
    "001000110", "000010110", "110000001", "011000001", "111000000", "010010001", "110010000",
    "011010000", "010000101", "110000100", "011000100", "010101000", "010100010", "010001010",
    "000101010",
    "010010100",  // "*"
};

// twoWidth turns the nine-element mask into element digits, and the trailing "0" adds the narrow
// space that separates one character from the next.
std::string symbol(int v) { return detail::twoWidth(kMasks[v], true) + "0"; }

}  // namespace

std::string EncodeCODE39(EncodeContext& c) {
    detail::begin(c);
    if (c.Code.empty()) return detail::reject(c, EmptyCodeReason());
    std::string p = symbol(43);
    int sum = 0;
    for (size_t i = 0; i < c.Code.size(); ++i) {
        const char ch = c.Code[i];
        const auto v = kSet.find(ch);
        // Rejection stops at the first byte outside the 43-character set, and the message names
        // that character and its place.
        if (ch == '\0' || v == std::string::npos) return detail::reject(c, detail::invalidCharacter(c.Code, i));
        sum += int(v);
        p += symbol(int(v));
    }
    std::string text = "*" + c.Code;
    // The check character is the sum of the values modulo 43; for example "AB" gives 10 + 11 = 21,
    // which is "L". It is both drawn and added to the text.
    if (c.CD) {
        p += symbol(sum % 43);
        text += kSet[sum % 43];
    }
    p += symbol(43);
    // The text shows the start and stop characters as asterisks around the code.
    c.SymbolText = text + "*";
    return p;
}

}  // namespace kd
