// Japanese postal customer barcode: start, 20 character positions, a modulo-19 check
// character and stop; every character is three bars, each followed by a gap.
// The code text is read as characters (UTF-8 code points), so a double-byte character is
// skipped whole.
#include "barcode/encoders/encoders.h"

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
std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        if (i + n > s.size()) n = 1;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) n = 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

std::string EncodeCUSTOMER(EncodeContext& c) {
    c.SymbolText.clear();
    std::vector<std::string> text = characters(c.Code);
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
        if (text[i].size() != 1) continue;  // not an ASCII character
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
