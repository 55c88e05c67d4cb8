// The encoder on its own: result codes, codewords, segmentation, layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barcode/qr/qrencode.h"
#include "barcode/qr/qrtables.h"

using namespace kd::qr;

namespace {

std::vector<int32_t> sentinelArray() { return std::vector<int32_t>(QrArraySize(40) + 1, -7); }

int encode(int version, int level, const std::string& text, QrTrace* trace = nullptr, int mask = -1) {
    auto a = sentinelArray();
    return QrEncodeEx(version, level, text, a.data(), mask, trace);
}

std::vector<QrSegment> segmentsOf(const std::string& text, int version = 10) {
    QrTrace t;
    EXPECT_EQ(encode(version, 1, text, &t), QrOk) << text;
    return t.segments;
}

}  // namespace

TEST(QrEncode, ResultCodesAndUntouchedOutput) {
    struct Case {
        int version, level;
        std::string text;
        int expected;
    } cases[] = {
        {0, 1, "A", QrBadVersion},  {41, 1, "A", QrBadVersion}, {0, 5, "A", QrBadVersion},
        {-3, 0, "A", QrBadVersion}, {1, 0, "A", QrBadLevel},    {1, 5, "A", QrBadLevel},
        {1, 1, std::string(17, '7'), QrOk},
        {1, 1, std::string(18, '7'), QrTooLong},  // digits are held to the byte capacity too
        {1, 4, std::string(7, 'a'), QrOk},
        {1, 4, std::string(8, 'a'), QrTooLong},
        {40, 1, std::string(2953, 'x'), QrOk},
        {40, 1, std::string(2954, 'x'), QrTooLong},
        {40, 4, std::string(1273, 'x'), QrOk},
        {40, 4, std::string(1274, 'x'), QrTooLong},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> a(QrArraySize(40), -7);
        EXPECT_EQ(QrEncode(c.version, c.level, c.text.c_str(), a.data()), c.expected)
            << c.version << "/" << c.level << " len " << c.text.size();
        if (c.expected != QrOk) {
            for (int32_t v : a) ASSERT_EQ(v, -7) << "output written on failure";
        } else {
            EXPECT_EQ(a[0], QrSymbolWidth(c.version));
        }
    }
}

// A zero byte is part of the text: the symbol holds every byte after it too.
TEST(QrEncode, ZeroByteIsEncodedWithTheRest) {
    const std::string withZero("A\0B", 3);
    QrTrace t;
    auto whole = sentinelArray(), first = sentinelArray();
    ASSERT_EQ(QrEncodeEx(1, 1, withZero, whole.data(), -1, &t), QrOk);
    int covered = 0;
    for (const QrSegment& s : t.segments) covered += s.length;
    EXPECT_EQ(covered, 3);
    ASSERT_EQ(QrEncodeEx(1, 1, "A", first.data(), -1, nullptr), QrOk);
    EXPECT_NE(whole, first);
    EXPECT_EQ(QrEncode(40, 1, std::string(2954, '\0'), sentinelArray().data()), QrTooLong);
}

TEST(QrEncode, SegmentsThatNeedMoreBitsThanTheSymbolHoldAreTooLong) {
    // 17 bytes pass the byte-capacity test of 1-L, but one-character segments cost far
    // more than 8 bits each; nothing may be written past the data codewords.
    std::vector<int32_t> a(QrArraySize(1) + 64, -7);
    EXPECT_EQ(QrEncode(1, 1, "A1B2C3D4E5F6G7H8I", a.data()), QrTooLong);
    for (int32_t v : a) ASSERT_EQ(v, -7);
    // Exactly full: 1-M holds 128 data bits; 4+10+4*10+4 = 58 bits for 13 digits fit easily.
    EXPECT_EQ(encode(1, 2, "1234567890123"), QrOk);
}

TEST(QrEncode, OutputArrayShape) {
    for (int version : {1, 4, 40}) {
        const int width = 4 * version + 25;
        std::vector<int32_t> a(QrArraySize(version) + 1, -7);
        ASSERT_EQ(QrEncode(version, 2, "HELLO", a.data()), QrOk);
        EXPECT_EQ(a[0], width);
        EXPECT_EQ(a[QrArraySize(version)], -7) << "wrote past 1 + W*W";
        const int32_t* m = a.data() + 1;
        for (int r = 0; r < width; ++r)
            for (int c = 0; c < width; ++c) {
                const int32_t v = m[r * width + c];
                ASSERT_TRUE(v == 0 || v == 1);
                if (r < 4 || c < 4 || r >= width - 4 || c >= width - 4) {
                    ASSERT_EQ(v, 0) << "quiet zone";
                }
            }
        // top-left finder's corner is dark; the dark module is dark
        EXPECT_EQ(m[4 * width + 4], 1);
        const int size = width - 8;
        EXPECT_EQ(m[(4 + size - 8) * width + 4 + 8], 1);
    }
    EXPECT_EQ(QrArraySize(1), 1u + 29u * 29u);
    EXPECT_EQ(QrArraySize(40), 1u + 185u * 185u);
}

TEST(QrEncode, WorkedExample01234567At1M) {
    QrTrace t;
    ASSERT_EQ(encode(1, 2, "01234567", &t), QrOk);
    const std::vector<uint8_t> data = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                                       0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    const std::vector<uint8_t> ec = {0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55};
    EXPECT_EQ(t.dataCodewords, data);
    ASSERT_EQ(t.ecCodewords.size(), 1u);
    EXPECT_EQ(t.ecCodewords[0], ec);
    std::vector<uint8_t> all = data;
    all.insert(all.end(), ec.begin(), ec.end());
    EXPECT_EQ(t.interleaved, all);
}

TEST(QrEncode, EmptyTextIsTerminatorAndPadding) {
    QrTrace t;
    ASSERT_EQ(encode(1, 1, "", &t), QrOk);
    EXPECT_TRUE(t.segments.empty());
    ASSERT_EQ(t.dataCodewords.size(), 19u);
    EXPECT_EQ(t.dataCodewords[0], 0x00);
    for (size_t i = 1; i < t.dataCodewords.size(); ++i) EXPECT_EQ(t.dataCodewords[i], i % 2 ? 0xEC : 0x11) << i;
}

TEST(QrEncode, Segmentation) {
    using M = QrMode;
    struct Case {
        std::string text;
        std::vector<QrSegment> segs;
    } cases[] = {
        {"A1B2", {{M::Alphanumeric, 0, 1}, {M::Numeric, 1, 1}, {M::Alphanumeric, 2, 1}, {M::Numeric, 3, 1}}},
        {"abc123", {{M::Byte, 0, 3}, {M::Numeric, 3, 3}}},
        {"ABC def", {{M::Alphanumeric, 0, 4}, {M::Byte, 4, 3}}},
        // kanji pairs, then a lone lead byte at the end goes to an 8-bit segment
        {"\x8A\xBF\x8E\x9A\x8A", {{M::Kanji, 0, 4}, {M::Byte, 4, 1}}},
        // half-width katakana (0xB1) is a byte; a lead byte with a bad trail is a byte too
        {"\xB1\x81\x20X", {{M::Byte, 0, 2}, {M::Alphanumeric, 2, 2}}},
        // 0xEB 0xC0 lies beyond the kanji range: two bytes
        {"\xEB\xC0\xEB\xBF", {{M::Byte, 0, 2}, {M::Kanji, 2, 2}}},
        // user-defined area (0xF0..) is not kanji mode
        {"\xF0\x40", {{M::Byte, 0, 2}}},
        {"a\x93\x5F" "b9", {{M::Byte, 0, 1}, {M::Kanji, 1, 2}, {M::Byte, 3, 1}, {M::Numeric, 4, 1}}},
        {"HTTP://X.JP/A+B", {{M::Alphanumeric, 0, 15}}},
    };
    for (const auto& c : cases) EXPECT_EQ(segmentsOf(c.text), c.segs) << c.text;
}

TEST(QrEncode, PackedValues) {
    QrTrace t;
    // "+" has the value 40: one alphanumeric char packed in 6 bits: 0010 000000001 101000
    ASSERT_EQ(encode(1, 1, "+", &t), QrOk);
    EXPECT_EQ(t.dataCodewords[0], 0x20);  // 0010 0000
    EXPECT_EQ(t.dataCodewords[1], 0x0D);  // 0000 1101: count 1, then 101000
    EXPECT_EQ(t.dataCodewords[2], 0x00);  // 000 + terminator
    // kanji 0x935F packs as 3487: 1000 00000001 0110110011111 0000
    ASSERT_EQ(encode(1, 1, "\x93\x5F", &t), QrOk);
    EXPECT_EQ(t.dataCodewords[0], 0x80);
    EXPECT_EQ(t.dataCodewords[1], 0x16);
    EXPECT_EQ(t.dataCodewords[2], 0xCF);
    EXPECT_EQ(t.dataCodewords[3], 0x80);
    // count fields widen at versions 10 and 27: byte mode 8 -> 16 bits
    ASSERT_EQ(encode(9, 1, "a", &t), QrOk);
    EXPECT_EQ(t.dataCodewords[0], 0x40);
    EXPECT_EQ(t.dataCodewords[1], 0x16);
    ASSERT_EQ(encode(10, 1, "a", &t), QrOk);
    EXPECT_EQ(t.dataCodewords[0], 0x40);
    EXPECT_EQ(t.dataCodewords[1], 0x00);
    EXPECT_EQ(t.dataCodewords[2], 0x16);
}

TEST(QrEncode, BlocksFollowTheStandard) {
    // 5-Q: two blocks of 15 and two of 16 data codewords, 18 EC codewords each
    QrTrace t;
    ASSERT_EQ(encode(5, 3, "HELLO WORLD", &t), QrOk);
    ASSERT_EQ(t.ecCodewords.size(), 4u);
    ASSERT_EQ(t.dataCodewords.size(), 62u);
    ASSERT_EQ(t.interleaved.size(), 134u);
    // interleaving: first column of the four blocks, then their second codewords
    EXPECT_EQ(t.interleaved[0], t.dataCodewords[0]);
    EXPECT_EQ(t.interleaved[1], t.dataCodewords[15]);
    EXPECT_EQ(t.interleaved[2], t.dataCodewords[30]);
    EXPECT_EQ(t.interleaved[3], t.dataCodewords[46]);
    EXPECT_EQ(t.interleaved[60], t.dataCodewords[45]);  // 16th codeword only in blocks 3 and 4
    EXPECT_EQ(t.interleaved[61], t.dataCodewords[61]);
    EXPECT_EQ(t.interleaved[62], t.ecCodewords[0][0]);
    EXPECT_EQ(t.interleaved[133], t.ecCodewords[3][17]);
}

TEST(QrTables, AgreeWithTheStandardsCapacities) {
    using kd::qr::tables::kVersions;
    for (int v = 1; v <= 40; ++v) {
        const auto& ver = kVersions[v];
        const int size = 4 * v + 17;
        // data modules = size^2 - function modules; total codewords and remainder follow
        int raw = (16 * v + 128) * v + 64;
        if (v >= 2) {
            const int n = v / 7 + 2;
            raw -= (25 * n - 10) * n - 55;
            if (v >= 7) raw -= 36;
        }
        EXPECT_EQ(ver.totalCodewords, raw / 8) << v;
        EXPECT_EQ(ver.remainderBits, raw % 8) << v;
        EXPECT_EQ(ver.alignCount, v == 1 ? 0 : v / 7 + 2) << v;
        if (v > 1) {
            EXPECT_EQ(ver.align[ver.alignCount - 1], size - 7) << v;
        }
        for (const auto& lev : ver.levels) {
            const auto& g = lev.groups;
            EXPECT_EQ(g[0].blocks * g[0].codewords + g[1].blocks * g[1].codewords, ver.totalCodewords) << v;
            EXPECT_EQ(g[0].blocks * g[0].dataCodewords + g[1].blocks * g[1].dataCodewords, lev.dataCodewords) << v;
            EXPECT_EQ(g[0].codewords - g[0].dataCodewords, lev.ecPerBlock);
            EXPECT_NE(kd::qr::tables::generator(lev.ecPerBlock), nullptr);
        }
    }
    // published figures
    EXPECT_EQ(kVersions[1].levels[0].capacity[0], 41);
    EXPECT_EQ(kVersions[1].levels[0].capacity[1], 25);
    EXPECT_EQ(kVersions[10].levels[1].capacity[2], 213);
    EXPECT_EQ(kVersions[26].levels[2].capacity[2], 751);
    EXPECT_EQ(kVersions[40].levels[0].capacity[0], 7089);
    EXPECT_EQ(kVersions[40].levels[3].capacity[3], 784);
    EXPECT_EQ(kd::qr::tables::kVersionBits[7], 0x07C94u);
    EXPECT_EQ(kd::qr::tables::kVersionBits[40], 0x28C69u);
}

TEST(QrEncode, MaskChoiceTakesTheLowestPenaltyLowerNumberOnTies) {
    for (const char* text : {"", "01234567", "HELLO WORLD", "abc", "\x93\x5F\x93\x5F"}) {
        for (int version : {1, 2, 7}) {
            QrTrace t;
            ASSERT_EQ(encode(version, 2, text, &t), QrOk);
            int best = 0;
            for (int m = 1; m < 8; ++m)
                if (t.penalties[m] < t.penalties[best]) best = m;
            EXPECT_EQ(t.mask, best) << text << " v" << version;
        }
    }
}

TEST(QrEncode, TiedPenaltiesGoToTheLowerMaskAndTheFormatSaysSo) {
    // "9" at 1-Q: masks 4 and 6 score the same lowest penalty
    QrTrace t;
    std::vector<int32_t> a(QrArraySize(1));
    ASSERT_EQ(QrEncodeEx(1, 3, "9", a.data(), -1, &t), QrOk);
    ASSERT_EQ(t.penalties[4], t.penalties[6]);
    for (int m = 0; m < 8; ++m) EXPECT_GE(t.penalties[m], t.penalties[4]);
    EXPECT_EQ(t.mask, 4);
    // read the first copy of the format information back from the symbol
    const int w = a[0];
    auto at = [&](int r, int c) { return a[1 + (r + 4) * w + c + 4]; };
    uint32_t bits = 0;
    for (int i = 0; i <= 5; ++i) bits |= uint32_t(at(i, 8)) << i;
    bits |= uint32_t(at(7, 8)) << 6 | uint32_t(at(8, 8)) << 7 | uint32_t(at(8, 7)) << 8;
    for (int i = 9; i < 15; ++i) bits |= uint32_t(at(8, 14 - i)) << i;
    bits ^= 0x5412;
    EXPECT_EQ((bits >> 10) & 7, 4u);       // mask
    EXPECT_EQ((bits >> 13) & 3, 3u);       // level Q
}

TEST(QrPenalty, Rules) {
    auto rows = [](std::vector<uint8_t> row) {
        std::vector<uint8_t> m;
        for (size_t i = 0; i < row.size(); ++i) m.insert(m.end(), row.begin(), row.end());
        return m;
    };
    // 5x5 light: runs 10 x (5-2), 2x2 squares 16 x 3, balance p=0 -> 100
    std::vector<uint8_t> light(25, 0);
    EXPECT_EQ(QrPenalty(light.data(), 5), 30 + 48 + 100);
    // every row 1011101 between the edges: 7 x 40, columns 7 x (7-2), 2x2 12 x 3, p=71 -> 40
    auto f = rows({1, 0, 1, 1, 1, 0, 1});
    EXPECT_EQ(QrPenalty(f.data(), 7), 280 + 35 + 36 + 40);
    // a dark module before the pattern: no finder penalty
    auto g = rows({1, 1, 0, 1, 1, 1, 0, 1});
    EXPECT_EQ(QrPenalty(g.data(), 8), 48 + 63 + 50);
    // edge before, light after
    auto h = rows({1, 0, 1, 1, 1, 0, 1, 0});
    EXPECT_EQ(QrPenalty(h.data(), 8), 320 + 48 + 42 + 20);
}
