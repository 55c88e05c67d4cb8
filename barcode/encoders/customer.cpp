// Japanese postal customer barcode: start, 20 character positions, a modulo-19 check
// character and stop; every character is three bars, each followed by a gap.
// The code text is read as characters (UTF-8 code points). Full-width digits, letters and
// signs (what a Japanese input method types by default) count as their half-width forms; any
// other character is refused, since skipping it would print an address that is not the one
// given.
#include "barcode/encoders/encoders.h"
#include "barcode/encoders/util.h"

#include <vector>

namespace kd {

namespace {

// Bars of the values 0..18 ("0".."9", "-", CC1..CC8): F long, A upper semi-long,
// D lower semi-long, T timing.
const char* const kBars[19] = {"FTT", "FFT", "FDA", "DFA", "FAD", "FTF", "DAF", "AFD", "ADF", "TFF",
                               "TFT", "DAT", "DTA", "ADT", "TDA", "ATD", "TAD", "TTF", "FFF"};
const char* kStartCode = "007030";
const char* kStopCode = "307000";
const char* kCheckText = "0123456789-        ";
constexpr int kCC1 = 11;
constexpr int kCC4 = 14;

std::string symbol(int v) {
    std::string out;
    for (const char* b = kBars[v]; *b; ++b) {
        out += *b == 'F' ? '7' : *b == 'A' ? '6' : *b == 'D' ? '3' : '2';
        out += '0';
    }
    return out;
}

// Splits UTF-8 into code points, each kept as its own bytes; a malformed byte stands alone.
// Each comes with the byte where it starts.
struct Character {
    std::string bytes;
    size_t at;
};
std::vector<Character> characters(const std::string& s) {
    std::vector<Character> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        if (i + n > s.size()) n = 1;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 1;
        out.push_back({s.substr(i, n), i});
        i += n;
    }
    return out;
}

// Full-width ASCII (U+FF01..U+FF5E, and the ideographic space U+3000) as its half-width
// character; anything else unchanged.
std::string halfWidth(const std::string& ch) {
    if (ch.size() != 3) return ch;
    const auto b0 = static_cast<unsigned char>(ch[0]), b1 = static_cast<unsigned char>(ch[1]),
               b2 = static_cast<unsigned char>(ch[2]);
    const unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    if (cp == 0x3000) return " ";
    if (cp >= 0xFF01 && cp <= 0xFF5E) return std::string(1, char(cp - 0xFEE0));
    return ch;
}

bool encodable(const std::string& ch) {
    if (ch.size() != 1) return false;
    const char c = ch[0];
    return c == ' ' || c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string EncodeCUSTOMER(EncodeContext& c) {
    detail::begin(c);
    std::vector<std::string> text;
    for (const Character& ch : characters(c.Code)) {
        text.push_back(halfWidth(ch.bytes));
        if (!encodable(text.back())) return detail::reject(c, detail::invalidCharacter(c.Code, ch.at));
    }
    if (text.empty()) return detail::reject(c, EmptyCodeReason());
    while (text.size() < 21) text.push_back(" ");
    std::string p = kStartCode;
    int used = 0;
    int sum = 0;
    const auto put = [&](int v) {
        p += symbol(v);
        sum += v;
        ++used;
    };
    for (int i = 0; i < 20 && used <= 19; ++i) {
        const char ch = text[i][0];
        if (ch == ' ') {
            put(kCC4);
        } else if (ch == '-') {
            put(10);
        } else if (ch >= '0' && ch <= '9') {
            put(ch - '0');
        } else if (ch >= 'A' && ch <= 'Z') {
            const int n = ch - 'A';
            if (used <= 18) {
                put(kCC1 + n / 10);
                put(n % 10);
            } else {
                put(kCC4);
            }
        }
    }
    const int check = sum % 19 == 0 ? 0 : 19 - sum % 19;
    p += symbol(check);
    p += kStopCode;
    std::string st;
    for (const std::string& ch : text) st += ch;
    c.SymbolText = st + kCheckText[check];
    return p;
}

}  // namespace kd
