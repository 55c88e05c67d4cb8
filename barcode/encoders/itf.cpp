// Interleaved 2 of 5: pairs of digits, the first in the bars, the second in the spaces.
#include "barcode/encoders/encoders.h"
#include "barcode/encoders/twoofive.h"
#include "barcode/encoders/util.h"

namespace kd {

std::string EncodeITF(EncodeContext& c) {
    detail::begin(c);
    std::string s = c.Code;
    if (s.empty() || !detail::allDigits(s)) return detail::reject(c, detail::notDigits(s));
    if ((s.size() + (c.CD ? 1 : 0)) % 2) s.insert(s.begin(), '0');
    if (c.CD) s += char('0' + Mod10CheckDigit(s));
    std::string p = "1010";
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        const char* bars = detail::kTwoOfFive[s[i] - '0'];
        const char* spaces = detail::kTwoOfFive[s[i + 1] - '0'];
        for (int k = 0; k < 5; ++k) {
            p += bars[k] == '1' ? '3' : '1';
            p += spaces[k] == '1' ? '2' : '0';
        }
    }
    p += "301";
    c.SymbolText = s;
    return p;
}

}  // namespace kd
