#pragma once
// Helpers shared by the encoder files.
#include <string>

#include "barcode/encoders/encoders.h"

namespace kd::detail {

// Position of the first byte that is not a digit, or npos.
inline size_t firstNonDigit(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return i;
    return std::string::npos;
}

inline bool allDigits(const std::string& s) { return firstNonDigit(s) == std::string::npos; }

// Every encoding starts with both outputs empty.
inline void begin(EncodeContext& c) {
    c.SymbolText.clear();
    c.Error.clear();
}

// Rejects the code with its reason; the result is the empty pattern.
inline std::string reject(EncodeContext& c, std::string why) {
    c.Error = std::move(why);
    return {};
}

// The reasons, worded for the user.
// Names the character that starts at byte `at` of the UTF-8 text and its place (counted in
// characters from 1).
std::string invalidCharacter(const std::string& code, size_t at);
// "<symbology> takes <lengths> digits (this code has n)".
std::string wrongLength(const char* symbology, const char* lengths, size_t digits);
// The first non-digit of a digits-only code, or the empty code.
std::string notDigits(const std::string& code);

// Two-width element notation from a wide/narrow mask over alternating bar, space, ...:
// mask "10001" starting with a bar gives "31113"-style digits: bar "1"/"3", space "0"/"2".
inline std::string twoWidth(const char* mask, bool startWithBar) {
    std::string out;
    bool bar = startWithBar;
    for (const char* p = mask; *p; ++p, bar = !bar) {
        const bool wide = *p == '1';
        out += bar ? (wide ? '3' : '1') : (wide ? '2' : '0');
    }
    return out;
}

// Module-width notation from a string of widths 1..4 over alternating bar, space, ...
inline std::string moduleWidths(const char* widths) {
    std::string out;
    bool bar = true;
    for (const char* p = widths; *p; ++p, bar = !bar) out += char('0' + 2 * (*p - '1') + (bar ? 1 : 0));
    return out;
}

}  // namespace kd::detail
