// Matrix 2 of 5: bar, space, bar, space, bar per digit and a narrow gap.
#include "barcode/encoders/encoders.h"
#include "barcode/encoders/twoofive.h"
#include "barcode/encoders/util.h"

namespace kd {

std::string EncodeMATRIX(EncodeContext& c) {
    detail::begin(c);
    std::string s = c.Code;
    if (s.empty() || !detail::allDigits(s)) return detail::reject(c, detail::notDigits(s));
    if (c.CD) s += char('0' + Mod10CheckDigit(s));
    std::string p = "301010";
    for (char d : s) p += detail::twoWidth(detail::kTwoOfFive[d - '0'], true) + "0";
    p += "30101";
    c.SymbolText = s;
    return p;
}

}  // namespace kd
