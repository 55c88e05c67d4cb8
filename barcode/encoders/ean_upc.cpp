// EAN-13 / EAN-8 (JAN) and UPC-A / UPC-E, with the UPC-A <-> UPC-E conversions.
#include "barcode/encoders/encoders.h"
#include "barcode/encoders/util.h"

namespace kd {

namespace {

// Number sets of the EAN/UPC symbol specification, seven modules per digit (1 bar, 0 space).
const char* const kSetA[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                               "0110001", "0101111", "0111011", "0110111", "0001011"};
const char* const kSetB[10] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                               "0111001", "0000101", "0010001", "0001001", "0010111"};
const char* const kSetC[10] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                               "1001110", "1010000", "1000100", "1001000", "1110100"};
// EAN-13: the sets of digits 2..7 by the leading digit.
const char* const kEan13Parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                      "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// UPC-E, number system 0: the sets of the six digits by the check digit.
const char* const kUpcEParity[10] = {"BBBAAA", "BBABAA", "BBAABA", "BBAAAB", "BABBAA",
                                     "BAABBA", "BAAABB", "BABABA", "BABAAB", "BAABAB"};

const char* kStart = "101";
const char* kCentre = "01010";
const char* kEnd = "1010";
const char* kUpcEEnd = "0101010";

// A set letter other than 'A' or 'B' selects set C.
std::string digitBy(char set, char d) {
    const int v = d - '0';
    return set == 'A' ? kSetA[v] : set == 'B' ? kSetB[v] : kSetC[v];
}

}  // namespace

std::string EncodeJAN(EncodeContext& c) {
    detail::begin(c);
    const std::string& t = c.Code;
    if (!detail::allDigits(t)) return detail::reject(c, detail::notDigits(t));
    if (t.size() != 12 && t.size() != 7) return detail::reject(c, detail::wrongLength("JAN", "7桁か12", t.size()));
    // The check digit makes s 13 or 8 digits long.
    const std::string s = t + char('0' + Mod10CheckDigit(t));
    std::string p = kStart;
    if (s.size() == 13) {
        // The leading EAN-13 digit has no symbol of its own; it is carried by the A/B pattern of
        // the next six. For example a leading 4 gives "ABAABB".
        const char* parity = kEan13Parity[s[0] - '0'];
        for (int i = 1; i <= 6; ++i) p += digitBy(parity[i - 1], s[i]);
        p += kCentre;
        for (int i = 7; i <= 12; ++i) p += digitBy('C', s[i]);
    } else {
        for (int i = 0; i < 4; ++i) p += digitBy('A', s[i]);
        p += kCentre;
        for (int i = 4; i < 8; ++i) p += digitBy('C', s[i]);
    }
    p += kEnd;
    c.SymbolText = s;
    return p;
}

std::string EncodeUPC(EncodeContext& c) {
    detail::begin(c);
    const std::string& t = c.Code;
    if (!detail::allDigits(t)) return detail::reject(c, detail::notDigits(t));
    if (t.size() != 11 && t.size() != 7) return detail::reject(c, detail::wrongLength("UPC", "7桁か11", t.size()));
    // A seven-digit UPC-E code is widened to UPC-A only to work out the check digit, which is
    // always the UPC-A one.
    const std::string a = t.size() == 11 ? t : UPCEToA(t);
    if (a.empty()) return detail::reject(c, "UPC-E にできないコードです（UPC-E は 0 で始まる7桁です）");
    const int check = Mod10CheckDigit(a);
    const std::string s = t + char('0' + check);
    std::string p = kStart;
    // In UPC-A, s[0]..s[5] go left of the centre and s[6]..s[11] to the right, the check digit
    // among them.
    if (t.size() == 11) {
        for (int i = 0; i < 6; ++i) p += digitBy('A', s[i]);
        p += kCentre;
        for (int i = 6; i < 12; ++i) p += digitBy('C', s[i]);
        p += kEnd;
    } else {
        // In UPC-E, t[1]..t[6] are drawn in the A/B pattern chosen by the check digit. The leading
        // 0 and the check digit get no symbols.
        const char* parity = kUpcEParity[check];
        for (int i = 1; i <= 6; ++i) p += digitBy(parity[i - 1], s[i]);
        p += kUpcEEnd;
    }
    c.SymbolText = s;
    return p;
}

std::string UPCEToA(const std::string& t) {
    if (t.size() != 7 || t[0] != '0' || !detail::allDigits(t)) return {};
    const auto in = [](char ch, const char* set) { return std::string(set).find(ch) != std::string::npos; };
    // t1..t7 are t[0]..t[6].
    if (in(t[6], "56789") && t[5] != '0') return t.substr(0, 6) + "0000" + t[6];
    // For example "0123414" becomes "01234" + "00000" + "1" = "01234000001".
    if (t[6] == '4' && t[4] != '0') return t.substr(0, 5) + "00000" + t[5];
    if (t[6] == '3' && in(t[3], "3456789")) return t.substr(0, 4) + "00000" + t.substr(4, 2);
    // For example "0123450" becomes "012" + "0" + "0000" + "345" = "01200000345".
    if (in(t[6], "012")) return t.substr(0, 3) + t[6] + "0000" + t.substr(3, 3);
    return {};
}

// The patterns are tried in order and the first match wins. For example "01200000345" fails the
// first three and matches the last, giving "012" + "345" + "0" = "0123450", the inverse of
// UPCEToA.
std::string UPCAToE(const std::string& t) {
    if (t.size() != 11 || t[0] != '0' || !detail::allDigits(t)) return {};
    const auto in = [](char ch, const char* set) { return std::string(set).find(ch) != std::string::npos; };
    // t1..t11 are t[0]..t[10].
    if (t.substr(6, 4) == "0000" && t[5] != '0' && in(t[10], "56789")) return t.substr(0, 6) + t[10];
    if (t.substr(5, 5) == "00000" && t[4] != '0') return t.substr(0, 5) + t[10] + "4";
    if (t.substr(4, 5) == "00000" && in(t[3], "3456789")) return t.substr(0, 4) + t.substr(9, 2) + "3";
    if (t.substr(4, 4) == "0000" && in(t[3], "012")) return t.substr(0, 3) + t.substr(8, 3) + t[3];
    return {};
}

}  // namespace kd
