#pragma once
// QR Code model 2 encoder (ISO/IEC 18004). No user interface and no allocation while encoding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kd::qr {

enum QrResult : int {
    QrOk = 0,
    QrBadVersion = -1,
    QrBadLevel = -2,
    QrTooLong = -3,      // more bytes than the 8-bit capacity, or segments that need more bits
    QrEncodeError = -4,  // a segment that cannot be packed in its mode
};

// Side of the output picture in modules, light border of 4 included.
constexpr int QrSymbolWidth(int version) { return 4 * version + 25; }
// Entries the output array needs: the width, then width x width modules.
constexpr std::size_t QrArraySize(int version) {
    return 1 + std::size_t(QrSymbolWidth(version)) * std::size_t(QrSymbolWidth(version));
}

// Encodes `text` (CP932 bytes, every one of them: a zero byte is a byte like any other) as a QR symbol of the given
// version (1..40) and level (1 L, 2 M, 3 Q, 4 H). On success writes modules[0] = width and
// then width x width entries row by row (1 dark, 0 light) and returns QrOk; on any other
// result `modules` is untouched. `modules` must hold QrArraySize(version) entries.
int QrEncode(int version, int level, std::string_view text, int32_t* modules);

// The most bytes any symbol takes: a text of every mode, digits and kanji included, is held to
// the byte capacity (version 40, level L: 2953).
int QrMostBytes();

// What one encoding did, for tests and diagnostics.
enum class QrMode : int { Numeric = 1, Alphanumeric = 2, Byte = 4, Kanji = 8 };
struct QrSegment {
    QrMode mode;
    int offset;  // first byte in the text
    int length;  // bytes
    bool operator==(const QrSegment&) const = default;
};
struct QrTrace {
    std::vector<QrSegment> segments;
    std::vector<uint8_t> dataCodewords;               // after terminator and padding
    std::vector<std::vector<uint8_t>> ecCodewords;    // per block, in block order
    std::vector<uint8_t> interleaved;
    std::array<int, 8> penalties{};
    int mask = -1;
};

// QrEncode with an optional forced mask (0..7; -1 chooses by penalty) and an optional trace.
int QrEncodeEx(int version, int level, std::string_view text, int32_t* modules, int forcedMask,
               QrTrace* trace);

// Penalty of a size x size matrix of 0/1 modules, as the mask choice scores it.
int QrPenalty(const uint8_t* dark, int size);

}  // namespace kd::qr
