// Code 93: six elements (nine modules) per value, two check characters, start and stop.
#include "barcode/encoders/encoders.h"
#include "barcode/encoders/util.h"

#include <vector>

namespace kd {

namespace {

const std::string kSet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%!#&@";
// In Code a shift value is written as three characters, "<", one of these four, then ">"; its
// index here plus 43 gives its value.
const std::string kShifts = "$%/+";  // <$> <%> </> <+> are the values 43..46
// Bar and space widths in modules, bar first.
const char* const kWidths[47] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211",
    "141111", "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212",
    "112311", "122112", "132111", "111123", "111222", "111321", "121122", "131121", "212112",
    "212211", "211122", "211221", "221121", "222111", "112122", "112221", "122121", "123111",
    "121131", "311112", "311211", "321111", "112131", "113121", "211131", "121221", "312111",
    "311121", "122211",
};
const char* kStart = "101070";
const char* kStop = "1010701";  // with the termination bar

// Weights run 1, 2, ... wrap from the rightmost value and then start again at 1; for example
// values {1, 2} give 2*1 + 1*2 = 4, so the check is 4.
int check(const std::vector<int>& values, int wrap) {
    int sum = 0;
    int p = 1;
    for (auto it = values.rbegin(); it != values.rend(); ++it, ++p) sum += *it * ((p - 1) % wrap + 1);
    return sum % 47;
}

std::string written(int v) {
    if (v >= 43) return std::string("<") + kShifts[v - 43] + ">";
    return std::string(1, kSet[v]);
}

}  // namespace

std::string EncodeCODE93(EncodeContext& c) {
    detail::begin(c);
    const std::string& t = c.Code;
    if (t.empty()) return detail::reject(c, EmptyCodeReason());
    std::vector<int> values;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '<') {
            // A "<" needs a shift letter and a closing ">" after it; otherwise the "<" itself is
            // reported.
            if (i + 2 >= t.size()) return detail::reject(c, detail::invalidCharacter(t, i));
            const auto s = kShifts.find(t[i + 1]);
            if (s == std::string::npos || t[i + 2] != '>') return detail::reject(c, detail::invalidCharacter(t, i));
            values.push_back(43 + int(s));
            i += 2;
            continue;
        }
        const auto v = kSet.find(t[i]);
        // The last four characters of kSet are refused as plain text, so values 43..46 only come
        // from the bracketed shift forms.
        if (t[i] == '\0' || v == std::string::npos || v >= 43) return detail::reject(c, detail::invalidCharacter(t, i));
        values.push_back(int(v));
    }
    // The second check is worked over the data plus the first check, so the order of these four
    // steps matters.
    const int cC = check(values, 20);
    values.push_back(cC);
    const int cK = check(values, 15);
    values.push_back(cK);
    std::string p = kStart;
    for (int v : values) p += detail::moduleWidths(kWidths[v]);
    p += kStop;
    // In the text, check values of 43..46 are written in their bracketed shift form.
    c.SymbolText = "(" + t + written(cC) + written(cK) + ")";
    return p;
}

}  // namespace kd
