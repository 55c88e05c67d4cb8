#pragma once
// Tables of ISO/IEC 18004 model 2 used by the encoder.
#include <cstdint>

namespace kd::qr::tables {

struct BlockGroup {
    int blocks;         // number of blocks in the group (0 for an absent second group)
    int codewords;      // codewords per block
    int dataCodewords;  // data codewords per block
};

struct LevelInfo {
    int dataCodewords;
    int capacity[4];  // characters: numeric, alphanumeric, 8-bit byte, kanji
    int ecPerBlock;
    BlockGroup groups[2];
};

struct VersionInfo {
    int version;
    int totalCodewords;
    int remainderBits;
    int countBits[4];     // numeric, alphanumeric, 8-bit byte, kanji
    LevelInfo levels[4];  // L, M, Q, H
    int alignCount;
    int align[7];
};

extern const VersionInfo kVersions[41];  // index = version; entry 0 unused
extern const uint32_t kVersionBits[41];  // 18-bit version information; 0 below version 7
extern const uint8_t kExp[256];          // GF(256) antilogarithms, x^8+x^4+x^3+x^2+1
extern const uint8_t kLog[256];

// Exponents of the generator polynomial's coefficients after the leading one;
// nullptr for a degree the standard does not use.
const uint8_t* generator(int degree);

}  // namespace kd::qr::tables
