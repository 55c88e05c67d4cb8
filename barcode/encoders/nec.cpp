// NEC 2 of 5: six elements per digit (bar, space, bar, space, bar, gap).
#include "barcode/encoders/encoders.h"
#include "barcode/encoders/util.h"

namespace kd {

namespace {
const char* const kDigits[10] = {"321010", "101230", "103030", "103210", "121030",
                                 "121210", "123010", "301030", "301210", "303010"};
}

std::string EncodeNEC(EncodeContext& c) {
    detail::begin(c);
    std::string s = c.Code;
    if (s.empty() || !detail::allDigits(s)) return detail::reject(c, detail::notDigits(s));
    if (c.CD) s += char('0' + Mod10CheckDigit(s));
    std::string p = "3030";
    for (char d : s) p += kDigits[d - '0'];
    p += "123";
    c.SymbolText = s;
    return p;
}

}  // namespace kd
