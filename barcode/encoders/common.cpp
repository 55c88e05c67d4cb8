/*
 * Helpers shared by the encoders: symbology lookups through the table, the modulo-10 check digit,
 * pixel widths of element patterns, and the rejection messages worded in Japanese.
 * invalidCharacter counts places in UTF-8 characters, not bytes, so the position it reports
 * matches what the user typed.
 */
#include "barcode/encoders/encoders.h"
#include "barcode/encoders/symbologies.h"
#include "barcode/encoders/util.h"

namespace kd {

Encoder EncoderFor(int barType) {
    const Symbology* s = SymbologyOf(barType);
    return s ? s->encoder : nullptr;
}

bool IsTwoWidth(int barType) { return SymbologyTakes(barType, kTwoWidth); }

std::string EmptyCodeReason() { return "データ文字列が空です"; }

int Mod10CheckDigit(const std::string& digits) {
    int sum = 0;
    int pos = 1;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++pos)
        sum += (*it - '0') * (pos % 2 ? 3 : 1);
    return sum % 10 == 0 ? 0 : 10 - sum % 10;
}

int ElementWidth(int barType, char digit, int scale, int ratio) {
    // Digit '2' at scale 2 is (1 + 1) * 2 = 4 pixels. Only an element wider than one module is
    // scaled: with ratio 25 it becomes 4 * 25 / 20 = 5.
    int w = ((digit - '0') / 2 + 1) * scale;
    if (IsTwoWidth(barType) && w > scale) w = w * ratio / 20;
    return w;
}

int PatternWidth(int barType, const std::string& pattern, int scale, int ratio) {
    int p = 0;
    for (char d : pattern) p += ElementWidth(barType, d, scale, ratio);
    return p;
}

int CustomerBarsWidth(const std::string& pattern, int scale) {
    int first = -1, last = -1;
    for (int i = 0; i < int(pattern.size()); ++i) {
        // The low three bits are the bar thirds, so a digit without any of them is a space.
        if (((pattern[i] - '0') & 7) != 0) {
            if (first < 0) first = i;
            last = i;
        }
    }
    // Bars at places 2 and 5 give (5 - 2 + 2) * scale, which covers one module before the first
    // bar through to the end of the last.
    return first < 0 ? 0 : (last - first + 2) * scale;
}

}  // namespace kd

namespace kd::detail {

namespace {
bool continuation(char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }
}  // namespace

std::string invalidCharacter(const std::string& code, size_t at) {
    size_t place = 1;
    // Only lead bytes are counted, so place is 1-based in characters; for "éx" with at = 2 the
    // place is 2.
    for (size_t i = 0; i < at && i < code.size(); ++i)
        if (!continuation(code[i])) ++place;
    size_t end = at + 1;
    while (end < code.size() && continuation(code[end])) ++end;
    const std::string ch = code.substr(at, end - at);
    const auto byte = static_cast<unsigned char>(ch.empty() ? 0 : ch[0]);
    // Control characters (NUL among them) are named by their code, not printed.
    std::string shown;
    if (byte < 0x20 || byte == 0x7F) {
        static const char hex[] = "0123456789ABCDEF";
        shown = std::string("U+00") + hex[byte >> 4] + hex[byte & 15];
    } else {
        shown = "「" + ch + "」";
    }
    return "使用できない文字 " + shown + " があります（" + std::to_string(place) + "文字目）";
}

std::string wrongLength(const char* symbology, const char* lengths, size_t digits) {
    return std::string(symbology) + " のコードは" + lengths + "桁の数字です（" + std::to_string(digits) +
           "桁あります）";
}

std::string notDigits(const std::string& code) {
    // An empty code has no character to name, so the empty-code reason is returned instead.
    if (code.empty()) return EmptyCodeReason();
    return invalidCharacter(code, firstNonDigit(code));
}

}  // namespace kd::detail
