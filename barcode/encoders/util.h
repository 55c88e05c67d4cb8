#pragma once
// Helpers shared by the encoder files.
#include <string>

namespace kd::detail {

inline bool allDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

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
