// Code 128 with the code set chosen by the caller: the start set comes from StartChar and the
// code text names every symbol (<name> for control and function characters, set changes and
// set-C digit pairs).
#include "barcode/encoders/encoders.h"
#include "barcode/encoders/util.h"

#include <array>

namespace kd {

namespace {

// Bar and space widths in modules of the values 0..102, bar first.
const char* const kWidths[103] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131",
};
// Start patterns in set order A, B, C; the set index also gives the start value, 103 + set, that
// opens the check sum.
const char* const kStart[3] = {"211412", "211214", "211232"};
const char* kStop = "3450103";  // with the termination bar

// Names of set A's values 64 to 95, which stand for the control characters 0 to 31.
const char* const kControls[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENO", "ACK", "BEL",
                                   "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                   "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                   "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
// Names of values 96 to 102. At 100 and 101, set A has CODEB and FNC4, while set B has FNC4 and
// CODEA.
const char* const kSpecialA[7] = {"FNC3", "FNC2", "SHIFT", "CODEC", "CODEB", "FNC4", "FNC1"};
const char* const kSpecialB[7] = {"FNC3", "FNC2", "SHIFT", "CODEC", "FNC4", "CODEA", "FNC1"};
// Set C has names only for values 100 to 102.
const char* const kSpecialC[3] = {"CODEB", "CODEA", "FNC1"};

using Names = std::array<std::array<std::string, 103>, 3>;

Names buildNames() {
    Names n;
    for (int v = 0; v < 103; ++v) {
        // In set A, values 0 to 63 are space to underscore. In set B, 0 to 94 are space to tilde
        // and 95 is DEL. In set C, 0 to 99 are the two-digit texts "00" to "99".
        n[0][v] = v < 64 ? std::string(1, char(32 + v)) : v < 96 ? kControls[v - 64] : kSpecialA[v - 96];
        n[1][v] = v < 95 ? std::string(1, char(32 + v)) : v == 95 ? "DEL" : kSpecialB[v - 96];
        n[2][v] = v < 100 ? std::string{char('0' + v / 10), char('0' + v % 10)} : kSpecialC[v - 100];
    }
    return n;
}

const Names& names() {
    static const Names n = buildNames();
    return n;
}

}  // namespace

int FindCode128Value(int set, const std::string& name) {
    if (set < 0 || set > 2) return -1;
    for (int v = 0; v < 103; ++v)
        if (names()[set][v] == name) return v;
    return -1;
}

std::string EncodeCODE128(EncodeContext& c) {
    detail::begin(c);
    const std::string& t = c.Code;
    if (t.empty()) return detail::reject(c, EmptyCodeReason());
    if (c.StartChar < 'A' || c.StartChar > 'C') c.StartChar = 'A';
    int set = c.StartChar - 'A';
    int sum = 103 + set;
    std::string p = detail::moduleWidths(kStart[set]);
    int k = 0;
    bool shiftPending = false;
    int savedSet = set;
    for (size_t i = 0; i < t.size();) {
        const size_t at = i;
        std::string name;
        // A symbol is read in one of four ways. "<<" is a literal "<". "<name>" is a named symbol
        // with its letters upper-cased, and a missing ">" makes the rest of the text the name.
        // ">x" is the single character x, and any other character stands for itself.
        if (t[i] == '<' && i + 1 < t.size() && t[i + 1] == '<') {
            name = "<";
            i += 2;
        } else if (t[i] == '<') {
            const size_t close = t.find('>', i + 1);
            const size_t end = close == std::string::npos ? t.size() : close;
            name = t.substr(i + 1, end - i - 1);
            for (char& ch : name)
                if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
            i = close == std::string::npos ? t.size() : close + 1;
        } else if (t[i] == '>') {
            if (i + 1 >= t.size()) return detail::reject(c, detail::invalidCharacter(t, at));
            name = std::string(1, t[i + 1]);
            i += 2;
        } else {
            name = std::string(1, t[i]);
            i += 1;
        }
        const int v = FindCode128Value(set, name);
        if (v < 0) {
            // A bracketed name is named whole; a single character by its place.
            if (t[at] != '<' || name == "<") return detail::reject(c, detail::invalidCharacter(t, at + (t[at] == '>' ? 1 : 0)));
            return detail::reject(c, "コードセット " + std::string(1, char('A' + set)) + " にない記号 <" + name + "> があります");
        }
        // Weights start at 1 with the first symbol after the start. With start B (104) and values
        // 33 then 34, the sum is 104 + 33 + 68 = 205, and the check is 205 % 103 = 102.
        ++k;
        sum += v * k;
        p += detail::moduleWidths(kWidths[v]);
        // SHIFT swaps sets A and B for the next ordinary symbol only; in set C it leaves the set
        // as it is.
        if (name == "SHIFT") {
            savedSet = set;
            if (set != 2) set = 1 - set;
            shiftPending = true;
        } else if (name == "CODEA" || name == "CODEB" || name == "CODEC") {
            set = name[4] - 'A';
        } else if (shiftPending) {
            set = savedSet;
            shiftPending = false;
        }
    }
    const int check = sum % 103;
    p += detail::moduleWidths(kWidths[check]);
    p += kStop;
    // The check symbol is named in the set in force after the last symbol, and written the way the
    // code text would name it. "<" and ">" are doubled, longer names are bracketed and other
    // characters stand alone, so a set-C check of 5 shows as <05>.
    const std::string& cn = names()[set][check];
    std::string written = cn == "<" ? "<<" : cn == ">" ? ">>" : cn.size() > 1 ? "<" + cn + ">" : cn;
    // SymbolText is the start letter, the code text as given and the check symbol; the stop
    // pattern adds nothing to it.
    c.SymbolText = std::string(1, c.StartChar) + t + written;
    return p;
}

}  // namespace kd
