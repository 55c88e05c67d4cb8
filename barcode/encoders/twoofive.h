#pragma once
// The digit table shared by the two-of-five symbologies: five widths per digit, wide = 1.
namespace kd::detail {
inline const char* const kTwoOfFive[10] = {"00110", "10001", "01001", "11000", "00101",
                                           "10100", "01100", "00011", "10010", "01010"};
}
