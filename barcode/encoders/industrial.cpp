// Industrial 2 of 5: only the bars carry data, each followed by a narrow space.
#include "barcode/encoders/encoders.h"
#include "barcode/encoders/twoofive.h"
#include "barcode/encoders/util.h"

namespace kd {

namespace detail {
// Shared with IATA 2 of 5: digits with the check digit when asked, between start and stop.
std::string barsOnlyTwoOfFive(EncodeContext& c, bool check, const char* start, const char* stop) {
    begin(c);
    std::string s = c.Code;
    if (s.empty() || !allDigits(s)) return reject(c, notDigits(s));
    if (check) s += char('0' + Mod10CheckDigit(s));
    std::string p = start;
    for (char d : s)
        for (const char* m = kTwoOfFive[d - '0']; *m; ++m) p += *m == '1' ? "30" : "10";
    p += stop;
    c.SymbolText = s;
    return p;
}
}  // namespace detail

std::string EncodeCTF(EncodeContext& c) { return detail::barsOnlyTwoOfFive(c, c.CD, "303010", "30103"); }

}  // namespace kd
