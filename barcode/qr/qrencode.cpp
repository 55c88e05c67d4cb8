/*
 * Turns a CP932 byte string into a QR module matrix using fixed thread-local buffers. The text is
 * cut into numeric, alphanumeric, byte and kanji segments and bit-packed. It is padded to the
 * level's data codeword count, split into blocks for Reed–Solomon error correction, and
 * interleaved. The codewords are laid into the matrix around the function patterns. Each of the
 * eight masks is scored unless one is forced, and the best is applied before the format and
 * version bits are written. The calls in QrEncodeEx must run in that order, because each step
 * reads the buffers the previous one filled.
 */
#include "barcode/qr/qrencode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "barcode/qr/qrtables.h"

namespace kd::qr {
namespace {

using tables::kVersions;

// The side of a version 40 symbol, from the 4 x version + 17 formula used in QrEncodeEx.
constexpr int kMaxSize = 177;
constexpr int kMaxData = 2956;
constexpr int kMaxTotal = 3706;
constexpr int kMaxEc = 2430;
constexpr int kMaxEcPerBlock = 30;

// Flags in each matrix byte: kData is the unmasked codeword bit, kDark the final colour, and
// kFunction marks finder, timing, alignment and reserved modules that data placement and masking
// skip.
enum : uint8_t { kData = 1, kDark = 2, kFunction = 4 };

// Module-wide work areas sized for version 40: nothing is allocated while encoding.
// thread_local keeps two threads that encode at once from sharing them.
struct Work {
    // Data codewords being packed; only the level's dataCodewords bytes are zeroed per encoding,
    // and put relies on that because it only ORs in one-bits.
    uint8_t bits[kMaxData];
    // Write position for put: byteIndex is the current byte and bitPos the next bit, where 7 is
    // the most significant and 0 the least.
    int byteIndex;
    int bitPos;
    uint8_t ec[kMaxEc];
    uint8_t interleaved[kMaxTotal];
    uint8_t reg[kMaxEcPerBlock + 1];
    uint8_t matrix[kMaxSize * kMaxSize];
    uint8_t colours[kMaxSize * kMaxSize];
    uint8_t transposed[kMaxSize * kMaxSize];
};
thread_local Work w;

// Value of a byte in the alphanumeric set, -1 outside it.
constexpr std::array<int8_t, 256> makeAlnum() {
    std::array<int8_t, 256> t{};
    for (auto& v : t) v = -1;
    const char* set = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
    for (int i = 0; set[i]; ++i) t[static_cast<unsigned char>(set[i])] = static_cast<int8_t>(i);
    return t;
}
constexpr std::array<int8_t, 256> kAlnum = makeAlnum();

bool isDigit(uint8_t b) { return b >= '0' && b <= '9'; }
bool isAlnumNonDigit(uint8_t b) { return b < 0x80 && kAlnum[b] >= 0 && !isDigit(b); }

// Accepts only pairs in the two Shift JIS ranges that kanji mode can compress (0x8140..0x9FFC and
// 0xE040..0xEBBF). The lead and trail byte checks exclude holes such as a trail byte of 0x7F.
bool isKanjiPair(uint8_t a, uint8_t b) {
    if (!((a >= 0x81 && a <= 0x9F) || (a >= 0xE0 && a <= 0xEB))) return false;
    if (!((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC))) return false;
    const int code = a << 8 | b;
    return (code >= 0x8140 && code <= 0x9FFC) || (code >= 0xE040 && code <= 0xEBBF);
}

struct Job {
    const uint8_t* text;
    int len;
    const tables::VersionInfo* ver;
    const tables::LevelInfo* lev;
    int dataBits;
    QrTrace* trace;
};

// Needs a second byte, so a lone lead byte at the end of the text is never a kanji pair.
bool kanjiAt(const Job& j, int k) { return k + 1 < j.len && isKanjiPair(j.text[k], j.text[k + 1]); }

// Writes the low nbits of value most significant bit first. For example, put(5, 4) appends
// 0,1,0,1.
void put(uint32_t value, int nbits) {
    for (int i = nbits - 1; i >= 0; --i) {
        if ((value >> i) & 1u) w.bits[w.byteIndex] |= static_cast<uint8_t>(1u << w.bitPos);
        if (--w.bitPos < 0) {
            w.bitPos = 7;
            ++w.byteIndex;
        }
    }
}

// Bits written so far. For example, byteIndex 2 and bitPos 4 give 16 + 3 = 19.
int usedBits() { return w.byteIndex * 8 + (7 - w.bitPos); }

// Maps a mode to its column in the version's count-bits table; the mode's own value (1, 2, 4, 8)
// is what goes into the bit stream.
int modeIndex(QrMode m) {
    switch (m) {
    case QrMode::Numeric: return 0;
    case QrMode::Alphanumeric: return 1;
    case QrMode::Byte: return 2;
    case QrMode::Kanji: return 3;
    }
    return 2;
}

// Packs one segment; checks its bit length against what is left before writing anything.
int pack(const Job& j, QrMode mode, int offset, int length) {
    const uint8_t* s = j.text + offset;
    const int countBits = j.ver->countBits[modeIndex(mode)];
    int count = length;
    int payload = 0;
    switch (mode) {
    // Digits go three to 10 bits, with a remainder of one digit taking 4 bits and of two digits
    // taking 7. For example, 8 digits need 10 x 2 + 7 = 27 bits.
    case QrMode::Numeric: payload = 10 * (length / 3) + (length % 3 == 0 ? 0 : length % 3 == 1 ? 4 : 7); break;
    case QrMode::Alphanumeric: payload = 11 * (length / 2) + 6 * (length % 2); break;
    case QrMode::Byte: payload = 8 * length; break;
    case QrMode::Kanji:
        // The length is in bytes here and must cover whole two-byte characters; the character
        // count is half of it.
        if (length % 2 != 0) return QrEncodeError;
        count = length / 2;
        payload = 13 * count;
        break;
    }
    // The count must fit the version's count field. For example, an 8-bit field allows at most
    // 255.
    if (count >= (1 << countBits)) return QrEncodeError;
    // The whole segment, including the 4-bit mode and the count, is checked against the remaining
    // data bits before anything is written. This way a QrTooLong result never leaves a partial
    // segment behind.
    if (usedBits() + 4 + countBits + payload > j.dataBits) return QrTooLong;
    if (j.trace) j.trace->segments.push_back({mode, offset, length});

    put(static_cast<uint32_t>(mode), 4);
    put(static_cast<uint32_t>(count), countBits);
    switch (mode) {
    case QrMode::Numeric:
        for (int i = 0; i < length; i += 3) {
            const int n = length - i < 3 ? length - i : 3;
            uint32_t v = 0;
            for (int k = 0; k < n; ++k) {
                if (!isDigit(s[i + k])) return QrEncodeError;
                v = v * 10 + (s[i + k] - '0');
            }
            put(v, n == 3 ? 10 : n == 2 ? 7 : 4);
        }
        break;
    case QrMode::Alphanumeric:
        for (int i = 0; i < length; i += 2) {
            // Bytes from 0x80 up are rejected before indexing kAlnum.
            const int a = s[i] < 0x80 ? kAlnum[s[i]] : -1;
            if (a < 0) return QrEncodeError;
            if (i + 1 < length) {
                const int b = s[i + 1] < 0x80 ? kAlnum[s[i + 1]] : -1;
                if (b < 0) return QrEncodeError;
                // Pairs are packed as first x 45 + second in 11 bits. For example, "AB" gives 10 x
                // 45 + 11 = 461.
                put(static_cast<uint32_t>(a * 45 + b), 11);
            } else {
                put(static_cast<uint32_t>(a), 6);
            }
        }
        break;
    case QrMode::Byte:
        for (int i = 0; i < length; ++i) put(s[i], 8);
        break;
    case QrMode::Kanji:
        for (int i = 0; i < length; i += 2) {
            if (!isKanjiPair(s[i], s[i + 1])) return QrEncodeError;
            int code = s[i] << 8 | s[i + 1];
            // Moves both ranges to start at 0: 0xE040 minus 0xC140 gives 0x1F00, which continues
            // just after the first range. For example, 0x935F becomes 0x121F, and 0x12 x 0xC0 +
            // 0x1F gives 3487 in 13 bits.
            code -= code <= 0x9FFC ? 0x8140 : 0xC140;
            put(static_cast<uint32_t>((code >> 8) * 0xC0 + (code & 0xFF)), 13);
        }
        break;
    }
    return QrOk;
}

// Cuts the text into segments by character class (every digit run is numeric) and packs them.
int segmentAndPack(const Job& j) {
    int i = 0;
    while (i < j.len) {
        const uint8_t b = j.text[i];
        int e = i + 1;
        QrMode mode;
        // Runs are greedy and single-class. A digit run ends at the first non-digit, and an
        // alphanumeric run ends at the first digit, so "AB12" becomes an alphanumeric segment "AB"
        // and a numeric segment "12".
        if (isDigit(b)) {
            mode = QrMode::Numeric;
            while (e < j.len && isDigit(j.text[e])) ++e;
        } else if (isAlnumNonDigit(b)) {
            mode = QrMode::Alphanumeric;
            while (e < j.len && isAlnumNonDigit(j.text[e])) ++e;
        } else if (kanjiAt(j, i)) {
            mode = QrMode::Kanji;
            e = i + 2;
            while (kanjiAt(j, e)) e += 2;
        } else {
            // A byte run extends over bytes that start nothing cheaper. It stops before any ASCII
            // byte of the alphanumeric set, digits included, or a byte that begins a kanji pair.
            // Other non-ASCII bytes stay in the run.
            mode = QrMode::Byte;
            while (e < j.len) {
                const uint8_t c = j.text[e];
                if (c >= 0x80 ? kanjiAt(j, e) : kAlnum[c] >= 0) break;
                ++e;
            }
        }
        // The first segment that fails ends the encoding with its result; the encoder returns
        // before reaching the matrix.
        const int rc = pack(j, mode, i, e - i);
        if (rc != QrOk) return rc;
        i = e;
    }
    return QrOk;
}

void terminateAndPad(const Job& j) {
    const int free = j.dataBits - usedBits();
    // The terminator is up to four zero bits, shortened when fewer bits remain. Because the buffer
    // is zeroed, writing zeros only advances the position.
    put(0, free < 4 ? free : 4);
    // Skips the rest of a partly filled byte so padding starts on a byte boundary.
    if (w.bitPos != 7) {
        w.bitPos = 7;
        ++w.byteIndex;
    }
    // Fills the remaining data codewords with 0xEC and 0x11 alternately, starting with 0xEC.
    for (int pad = 0; w.byteIndex < j.lev->dataCodewords; pad ^= 1) w.bits[w.byteIndex++] = pad ? 0x11 : 0xEC;
}

void errorCorrection(const Job& j) {
    const int ecLen = j.lev->ecPerBlock;
    // The generator is read as logarithms of its coefficients: each one is added to the factor's
    // logarithm and passed through kExp.
    const uint8_t* gen = tables::generator(ecLen);
    const uint8_t* data = w.bits;
    uint8_t* out = w.ec;
    for (const auto& g : j.lev->groups) {
        for (int b = 0; b < g.blocks; ++b) {
            std::memset(w.reg, 0, sizeof w.reg);
            for (int k = 0; k < g.dataCodewords; ++k) {
                // One step of polynomial division in GF(256). The new data byte plus the leading
                // register byte gives the factor, the register shifts left by one, and factor x
                // generator is added in. After all of the block's data codewords, the register
                // holds its error correction codewords.
                const uint8_t factor = data[k] ^ w.reg[0];
                std::memmove(w.reg, w.reg + 1, ecLen - 1);
                w.reg[ecLen - 1] = 0;
                if (factor) {
                    const int lf = tables::kLog[factor];
                    for (int t = 0; t < ecLen; ++t) {
                        const int e = gen[t] + lf;
                        // Exponents are taken modulo 255; the sum of two logarithms is below 510,
                        // so one subtraction suffices.
                        w.reg[t] ^= tables::kExp[e >= 255 ? e - 255 : e];
                    }
                }
            }
            std::memcpy(out, w.reg, ecLen);
            if (j.trace) j.trace->ecCodewords.emplace_back(w.reg, w.reg + ecLen);
            out += ecLen;
            // Blocks are consumed in group order, so both w.ec and the trace list the blocks as
            // group 0 blocks followed by group 1 blocks.
            data += g.dataCodewords;
        }
    }
}

void interleave(const Job& j) {
    const auto& g = j.lev->groups;
    const int blocks = g[0].blocks + g[1].blocks;
    // Group 1 blocks, when present, are taken to be the longer ones, so their length bounds the
    // column loop.
    const int maxData = g[1].blocks ? g[1].dataCodewords : g[0].dataCodewords;
    const int ecLen = j.lev->ecPerBlock;
    int n = 0;
    for (int i = 0; i < maxData; ++i) {
        int start = 0;
        for (int b = 0; b < blocks; ++b) {
            const int len = b < g[0].blocks ? g[0].dataCodewords : g[1].dataCodewords;
            // Data is read column by column across blocks. With two blocks of 15 and two of 16,
            // indexes 0 to 14 take four codewords each and index 15 takes two, from the longer
            // blocks only.
            if (i < len) w.interleaved[n++] = w.bits[start + i];
            start += len;
        }
    }
    // Error correction codewords follow, interleaved the same way; every block has ecLen of them,
    // so none drop out.
    for (int i = 0; i < ecLen; ++i)
        for (int b = 0; b < blocks; ++b) w.interleaved[n++] = w.ec[b * ecLen + i];
}

void setFunction(int size, int r, int c, bool dark) {
    w.matrix[r * size + c] = static_cast<uint8_t>(kFunction | (dark ? kDark : 0));
}

void functionPatterns(const Job& j, int size) {
    std::memset(w.matrix, 0, size * size);
    // Finder patterns have their top-left at these three corners. The loop runs one module beyond
    // each side to draw the light separator, and clips modules outside the symbol.
    const int corners[3][2] = {{0, 0}, {0, size - 7}, {size - 7, 0}};
    for (const auto& k : corners) {
        for (int dr = -1; dr <= 7; ++dr) {
            for (int dc = -1; dc <= 7; ++dc) {
                const int r = k[0] + dr, c = k[1] + dc;
                if (r < 0 || c < 0 || r >= size || c >= size) continue;
                const int d = std::max(std::abs(dr - 3), std::abs(dc - 3));
                // d is the ring distance from the finder's centre: 0 and 1 form the dark 3 x 3
                // core, 2 the light ring, 3 the dark outer ring and 4 the separator.
                setFunction(size, r, c, d != 2 && d != 4);  // d 4 is the separator
            }
        }
    }
    const int n = j.ver->alignCount;
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            const int cr = j.ver->align[a], cc = j.ver->align[b];
            // An alignment centre already taken by a finder is skipped. This depends on the
            // finders being drawn first; it removes the three positions that would overlap them.
            if (w.matrix[cr * size + cc] & kFunction) continue;
            for (int dr = -2; dr <= 2; ++dr)
                for (int dc = -2; dc <= 2; ++dc)
                    setFunction(size, cr + dr, cc + dc, std::max(std::abs(dr), std::abs(dc)) != 1);
        }
    }
    for (int i = 8; i < size - 8; ++i) {
        // The timing patterns run along row and column 6 between the finders and are dark on even
        // indexes. Modules already taken by alignment patterns keep their own colour.
        if (!(w.matrix[6 * size + i] & kFunction)) setFunction(size, 6, i, i % 2 == 0);
        if (!(w.matrix[i * size + 6] & kFunction)) setFunction(size, i, 6, i % 2 == 0);
    }
    // Format and version areas and the dark module: reserved, left light until the end.
    for (int i = 0; i <= 8; ++i) {
        // The reserved format strip around the top-left finder skips index 6, which belongs to the
        // timing pattern.
        if (i != 6) {
            setFunction(size, 8, i, false);
            setFunction(size, i, 8, false);
        }
    }
    for (int i = 0; i < 8; ++i) setFunction(size, 8, size - 1 - i, false);
    for (int i = 0; i < 8; ++i) setFunction(size, size - 1 - i, 8, false);
    if (j.ver->version >= 7) {
        for (int i = 0; i < 18; ++i) {
            // Version areas are 6 x 3 blocks above the bottom-left finder and left of the
            // top-right one, only from version 7 up.
            setFunction(size, i / 3, size - 11 + i % 3, false);
            setFunction(size, size - 11 + i % 3, i / 3, false);
        }
    }
}

// Lays the bit stream in two-column strips from the right edge, alternating up and down, right
// module before left. Function modules are skipped.
void placeData(const Job& j, int size) {
    const int totalBits = j.ver->totalCodewords * 8;
    int i = 0;
    for (int right = size - 1; right >= 1; right -= 2) {
        // Column 6 holds the vertical timing pattern, so the strip that would contain it moves one
        // column left.
        if (right == 6) right = 5;
        // The direction alternates with each strip. For size 21, right = 20 runs upward, 18
        // downward, and after the jump from 6 to 5 the sequence continues 5 down, 3 up and 1 down.
        const bool upward = ((right + 1) & 2) == 0;
        for (int v = 0; v < size; ++v) {
            const int r = upward ? size - 1 - v : v;
            for (int k = 0; k < 2; ++k) {
                uint8_t& m = w.matrix[r * size + right - k];
                if (m & kFunction) continue;
                // Modules left over after the last codeword keep kData clear, so they read as
                // light before masking.
                if (i < totalBits && ((w.interleaved[i >> 3] >> (7 - (i & 7))) & 1)) m |= kData;
                ++i;
            }
        }
    }
}

bool maskHolds(int mask, int i, int j) {
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}

// Every mask repeats with period 12 in rows and columns (lcm of 2, 3, 4 and 6).
struct MaskTables {
    // Entry [k][i][j] tells whether mask k flips the module in row i and column j; rows are taken
    // modulo 12 at lookup and columns are already reduced.
    uint8_t t[8][12][12 + kMaxSize];  // each row of the period, unrolled to the widest symbol
};
const MaskTables& maskTables() {
    // A function-local static is built once, on first use, even when several threads encode at
    // once.
    static const MaskTables tables = [] {
        MaskTables m{};
        for (int k = 0; k < 8; ++k)
            for (int i = 0; i < 12; ++i)
                for (int j = 0; j < 12 + kMaxSize; ++j) m.t[k][i][j] = maskHolds(k, i, j % 12) ? 1 : 0;
        return m;
    }();
    return tables;
}

// Colours (0/1) of the whole matrix under a mask, row-major and transposed; function modules
// keep their own colour.
void colour(int size, int mask, uint8_t* out, uint8_t* outT) {
    const auto& mt = maskTables().t[mask];
    for (int i = 0; i < size; ++i) {
        const uint8_t* row = w.matrix + i * size;
        const uint8_t* pat = mt[i % 12];
        uint8_t* o = out + i * size;
        for (int j = 0; j < size; ++j) {
            const uint8_t m = row[j];
            const uint8_t v = (m & kFunction) ? ((m & kDark) ? 1 : 0) : static_cast<uint8_t>((m & kData) ^ pat[j]);
            o[j] = v;
            // The transposed copy lets linePenalty scan columns as contiguous rows.
            outT[j * size + i] = v;
        }
    }
}

// Runs of five or more and finder-like patterns along one line. The edges count as light, so
// the finder test looks for light, 1011101, light in the line with a light module added at
// each end (the nine bits 010111010).
int linePenalty(const uint8_t* p, int size) {
    int score = 0;
    int run = 1;
    // The window holds the last nine colours. Seeding it with p[0] is the same as having light
    // modules before the line, so a pattern at the very start is still seen.
    unsigned window = p[0];
    for (int k = 1; k < size; ++k) {
        if (p[k] == p[k - 1]) {
            ++run;
        } else {
            // A run of five scores 3 and each further module adds 1, so a run of 7 scores 5.
            if (run >= 5) score += run - 2;
            run = 1;
        }
        window = ((window << 1) | p[k]) & 0x1FF;
        if (window == 0xBA) score += 40;
    }
    if (run >= 5) score += run - 2;
    // Shifts in one light module past the end, so a finder-like pattern at the line's far edge is
    // counted too.
    window = (window << 1) & 0x1FF;
    if (window == 0xBA) score += 40;
    return score;
}

int penalty(const uint8_t* m, const uint8_t* t, int size) {
    int score = 0;
    for (int i = 0; i < size; ++i) {
        score += linePenalty(m + i * size, size);
        score += linePenalty(t + i * size, size);
    }
    int dark = 0;
    for (int i = 0; i < size; ++i) {
        const uint8_t* a = m + i * size;
        for (int j = 0; j < size; ++j) dark += a[j];
        if (i + 1 == size) break;
        const uint8_t* b = a + size;
        int blocks = 0;
        for (int j = 0; j + 1 < size; ++j) {
            const unsigned s = a[j] + a[j + 1] + b[j] + b[j + 1];
            // Each 2 x 2 block of one colour, overlapping blocks included, adds 3.
            blocks += (s == 0) | (s == 4);
        }
        score += 3 * blocks;
    }
    // The dark share is rounded down to a whole percent, and each full 5 points away from 50 adds
    // 10. For example, 56% gives an offset of 6 and adds 10.
    const int p = dark * 100 / (size * size);
    const int off = p > 50 ? p - 50 : 50 - p;
    return score + 10 * (off / 5);
}

uint32_t formatBits(int level, int mask) {
    // Indexed by level, L M Q H, giving the two-bit level indicator that goes before the three
    // mask bits.
    static const int levelBits[4] = {1, 0, 3, 2};
    const uint32_t data = static_cast<uint32_t>(levelBits[level] << 3 | mask);
    uint32_t rem = data;
    // Computes the 10-bit remainder of data x 2^10 divided by 0x537. The 15 bits are then XORed
    // with 0x5412 as the format code requires.
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    return ((data << 10) | (rem & 0x3FF)) ^ 0x5412;
}

void drawFormatAndVersion(const Job& j, int size, int level, int mask) {
    // Only sets dark bits; the reserved modules were left light, so a zero bit needs no write.
    auto dark = [&](int r, int c, bool on) {
        if (on) w.matrix[r * size + c] |= kDark;
    };
    const uint32_t f = formatBits(level, mask);
    auto bit = [&](int i) { return ((f >> i) & 1u) != 0; };
    for (int i = 0; i <= 5; ++i) dark(i, 8, bit(i));
    dark(7, 8, bit(6));
    dark(8, 8, bit(7));
    dark(8, 7, bit(8));
    for (int i = 9; i < 15; ++i) dark(8, 14 - i, bit(i));
    for (int i = 0; i < 8; ++i) dark(8, size - 1 - i, bit(i));
    for (int i = 8; i < 15; ++i) dark(size - 15 + i, 8, bit(i));
    // The single always-dark module beside the bottom-left finder.
    dark(size - 8, 8, true);
    const uint32_t v = tables::kVersionBits[j.ver->version];
    // kVersionBits is zero for versions below 7, which have no version areas.
    if (v) {
        for (int i = 0; i < 18; ++i) {
            const bool on = ((v >> i) & 1u) != 0;
            dark(i / 3, size - 11 + i % 3, on);
            dark(size - 11 + i % 3, i / 3, on);
        }
    }
}

}  // namespace

int QrPenalty(const uint8_t* m, int size) {
    // Unlike the encoder, this allocates the transposed copy, because the caller's matrix is not
    // in the work buffers.
    std::vector<uint8_t> t(std::size_t(size) * size);
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) t[j * size + i] = m[i * size + j];
    return penalty(m, t.data(), size);
}

int QrEncodeEx(int version, int level, std::string_view text, int32_t* modules, int forcedMask, QrTrace* trace) {
    if (version < 1 || version > 40) return QrBadVersion;
    if (level < 1 || level > 4) return QrBadLevel;
    const int lv = level - 1;
    Job j;
    j.ver = &kVersions[version];
    j.lev = &j.ver->levels[lv];
    j.dataBits = j.lev->dataCodewords * 8;
    j.trace = trace;
    // The trace is reset first, so an early failure leaves it empty rather than holding an earlier
    // encoding's data.
    if (trace) *trace = QrTrace{};
    // Rejects text longer than the level's byte-mode capacity before packing. The bit-budget check
    // in pack catches texts that fit this limit but not the bits.
    if (text.size() > std::size_t(j.lev->capacity[2])) return QrTooLong;
    j.text = reinterpret_cast<const uint8_t*>(text.data());
    j.len = static_cast<int>(text.size());

    std::memset(w.bits, 0, j.lev->dataCodewords);
    w.byteIndex = 0;
    w.bitPos = 7;
    const int rc = segmentAndPack(j);
    if (rc != QrOk) return rc;
    terminateAndPad(j);
    if (trace) trace->dataCodewords.assign(w.bits, w.bits + j.lev->dataCodewords);
    errorCorrection(j);
    interleave(j);
    if (trace) trace->interleaved.assign(w.interleaved, w.interleaved + j.ver->totalCodewords);

    const int size = 4 * version + 17;
    functionPatterns(j, size);
    placeData(j, size);

    // A mask from 0 to 7 is used as given, and the penalties stay zero in the trace. Any other
    // value scores all eight masks.
    int best = forcedMask;
    if (forcedMask < 0 || forcedMask > 7) {
        int bestScore = 0;
        best = 0;
        for (int mask = 0; mask < 8; ++mask) {
            colour(size, mask, w.colours, w.transposed);
            const int score = penalty(w.colours, w.transposed, size);
            if (trace) trace->penalties[mask] = score;
            // A strict less-than keeps the lowest-numbered mask among equal scores.
            if (mask == 0 || score < bestScore) {
                bestScore = score;
                best = mask;
            }
        }
    }
    if (trace) trace->mask = best;
    for (int i = 0; i < size; ++i) {
        for (int jj = 0; jj < size; ++jj) {
            uint8_t& m = w.matrix[i * size + jj];
            if (m & kFunction) continue;
            // The chosen mask is applied to the matrix itself. Data modules get kDark set to the
            // data bit XOR the mask bit; function modules are skipped.
            const bool on = ((m & kData) != 0) != (maskTables().t[best][i % 12][jj] != 0);
            m = static_cast<uint8_t>(on ? (m | kDark) : (m & ~kDark));
        }
    }
    drawFormatAndVersion(j, size, lv, best);

    // Four light modules of border on each side, matching QrSymbolWidth; the memset clears the
    // border and the rows are copied inside it.
    const int width = size + 8;
    modules[0] = width;
    int32_t* out = modules + 1;
    std::memset(out, 0, sizeof(int32_t) * std::size_t(width) * width);
    for (int i = 0; i < size; ++i) {
        int32_t* row = out + std::size_t(i + 4) * width + 4;
        const uint8_t* src = w.matrix + i * size;
        for (int jj = 0; jj < size; ++jj) row[jj] = (src[jj] & kDark) ? 1 : 0;
    }
    return QrOk;
}

// Version 40 at level L has the largest byte capacity of any symbol.
int QrMostBytes() { return kVersions[40].levels[0].capacity[2]; }

int QrEncode(int version, int level, std::string_view text, int32_t* modules) {
    return QrEncodeEx(version, level, text, modules, -1, nullptr);
}

}  // namespace kd::qr
