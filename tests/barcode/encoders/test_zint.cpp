// Against an encoder we did not write: zint's module dump matches our patterns.
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "barcode/encoders/encoders.h"
#include "tests/support/ToolRun.h"

using namespace kd;

namespace {

// zint --dump rows: hexadecimal module bits, one line per row.
std::vector<std::string> zintRows(const QString& zint, int type, const QString& data, const QStringList& extra = {}) {
    const auto r = testsupport::run(zint, QStringList{"-b", QString::number(type), "--dump", "-d", data} + extra);
    std::vector<std::string> rows;
    for (const QByteArray& line : r.out.split('\n')) {
        std::string bits;
        for (char ch : line) {
            if (ch == ' ' || ch == '\r') continue;
            const int v = QByteArray(1, ch).toInt(nullptr, 16);
            for (int b = 3; b >= 0; --b) bits += (v >> b) & 1 ? '1' : '0';
        }
        if (!bits.empty()) rows.push_back(bits);
    }
    return rows;
}

std::string trimSpaces(std::string s) {
    const auto a = s.find('1');
    const auto b = s.rfind('1');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Our pattern at one module per narrow element, wide elements two modules.
std::string modules(int type, const std::string& pattern) {
    std::string out;
    for (char d : pattern) out += std::string(ElementWidth(type, d, 1, 20), (d - '0') % 2 ? '1' : '0');
    return trimSpaces(out);
}

// Bars and spaces as narrow/wide: zint draws some wide elements 3 modules, the ratio we draw
// is the user's choice.
std::string narrowWide(const std::string& bits) {
    std::vector<int> runs;
    for (size_t i = 0; i < bits.size(); ++i) {
        if (i == 0 || bits[i] != bits[i - 1]) runs.push_back(0);
        ++runs.back();
    }
    int narrow = 1 << 30;
    for (int r : runs) narrow = std::min(narrow, r);
    std::string out;
    for (int r : runs) out += r > narrow ? 'W' : 'n';
    return out;
}

std::string encode(int type, const std::string& code, bool cd = false, char start = 'A') {
    EncodeContext c;
    c.Code = code;
    c.CD = cd;
    c.StartChar = start;
    return EncoderFor(type)(c);
}

}  // namespace

TEST(Barcode1DTools, ModulePatternsMatchZint) {
    const QString zint = testsupport::tool("zint");
    if (zint.isEmpty()) GTEST_SKIP() << "zint not installed";
    // zint symbology numbers: 13 EAN, 34 UPC-A, 37 UPC-E, 8 Code 39, 25 Code 93, 60 Code 128
    // set B, 20 Code 128 automatic, 3 Interleaved, 7 Industrial, 4 IATA, 2 Matrix ("standard").
    struct Exact { int type; std::string code; int zintType; QString data; char start; };
    const std::vector<Exact> exact = {
        {cbarJAN, "123456789012", 13, "123456789012", 'A'},
        {cbarJAN, "590123412345", 13, "590123412345", 'A'},
        {cbarJAN, "9638507", 13, "9638507", 'A'},
        {cbarUPC, "03600029145", 34, "03600029145", 'A'},
        {cbarUPC, "0123456", 37, "0123456", 'A'},
        {cbarUPC, "0654321", 37, "0654321", 'A'},
        {cbarUPC, "0123400", 37, "0123400", 'A'},
        {cbarCODE39, "ABC-123 $/+%.", 8, "ABC-123 $/+%.", 'A'},
        {cbarCODE39, "0123456789", 8, "0123456789", 'A'},
        {cbarCODE39, "KLMNOPQRSTUVWXYZ", 8, "KLMNOPQRSTUVWXYZ", 'A'},
        {cbarCODE39, "ABCDEFGHIJ", 8, "ABCDEFGHIJ", 'A'},
        {cbarCODE93, "TEST93", 25, "TEST93", 'A'},
        {cbarCODE93, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 25, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 'A'},
        {cbarCODE93, "0123456789-. $/+%", 25, "0123456789-. $/+%", 'A'},
        {cbarCODE93, "<+>A<+>B</>A</>C", 25, "ab!#", 'A'},
        {cbarCODE128, "Kelvara 128 {|}~!\"#", 60, "Kelvara 128 {|}~!\"#", 'B'},
        {cbarCODE128, " !\"#$%&'()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRS", 60,
         " !\"#$%&'()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRS", 'B'},
        {cbarCODE128, "TUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz", 60, "TUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz", 'B'},
        {cbarCODE128, "<12><34><56><78><90>", 20, "1234567890", 'C'},
        {cbarCODE128, "<00><11><22><33><44><55><66><77><88><99>", 20, "00112233445566778899", 'C'},
    };
    for (const Exact& e : exact) {
        const auto rows = zintRows(zint, e.zintType, e.data);
        ASSERT_EQ(rows.size(), 1u) << e.code;
        // zint leaves a printable "a" of Code 93 as (+)A; ours is written as <+>A.
        const std::string ours = modules(e.type, encode(e.type, e.code, false, e.start));
        ASSERT_FALSE(ours.empty()) << e.code;
        EXPECT_EQ(ours, trimSpaces(rows[0])) << e.code;
    }

    // Two-width symbologies: the same sequence of narrow and wide bars and spaces.
    struct TwoWidth { int type; std::string code; bool cd; int zintType; QString data; QStringList extra; };
    const std::vector<TwoWidth> twoWidth = {
        {cbarITF, "1234567890", false, 3, "1234567890", {}},
        {cbarITF, "12345", true, 3, "12345", {"--vers=1"}},
        {cbarCTF, "0123456789", false, 7, "0123456789", {}},
        {cbarCTF, "1234", true, 7, "1234", {"--vers=1"}},
        {cbarIATA, "0123456789", true, 4, "0123456789", {"--vers=1"}},
        {cbarMATRIX, "0123456789", false, 2, "0123456789", {}},
        {cbarNW7, "0123456789", false, 18, "A0123456789A", {}},
        {cbarNW7, "-$:/.+", false, 18, "A-$:/.+A", {}},
    };
    for (const TwoWidth& t : twoWidth) {
        const auto rows = zintRows(zint, t.zintType, t.data, t.extra);
        ASSERT_EQ(rows.size(), 1u) << t.code;
        const std::string ours = modules(t.type, encode(t.type, t.code, t.cd));
        ASSERT_FALSE(ours.empty()) << t.code;
        EXPECT_EQ(narrowWide(ours), narrowWide(trimSpaces(rows[0]))) << t.code;
    }
}

TEST(Barcode1DTools, PostalCustomerCodeMatchesZint) {
    const QString zint = testsupport::tool("zint");
    if (zint.isEmpty()) GTEST_SKIP() << "zint not installed";
    // Ours, and the same address as zint is given it: full-width digits (what an input method
    // types) make the symbol of their half-width digits.
    const std::vector<std::pair<std::string, std::string>> codes = {
        {"2630023", "2630023"}, {"1234567ABC", "1234567ABC"}, {"15400233-16-4-205", "15400233-16-4-205"},
        {"10000131-3-2-503", "10000131-3-2-503"}, {"0750082-8-6-A104", "0750082-8-6-A104"},
        {"UVWXYZ-KLM", "UVWXYZ-KLM"}, {"NOPQRST-0", "NOPQRST-0"}, {"ABCDEFGHIJ", "ABCDEFGHIJ"},
        {"２６３００２３", "2630023"}, {"１５４００２３３－１６－４－２０５", "15400233-16-4-205"},
    };
    for (const auto& [code, zintCode] : codes) {
        const auto rows = zintRows(zint, 76, QString::fromStdString(zintCode));
        ASSERT_EQ(rows.size(), 3u) << code;
        const std::string p = encode(cbarCUSTOMER, code);
        ASSERT_FALSE(p.empty()) << code;
        std::string ours[3];
        for (char d : p)
            for (int k = 0; k < 3; ++k) ours[k] += ((d - '0') & (4 >> k)) ? '1' : '0';
        // Drop the columns before the first and after the last bar in all rows together.
        const auto first = p.find_first_not_of('0');
        const auto last = p.find_last_not_of('0');
        for (int k = 0; k < 3; ++k) {
            std::string z = rows[k];
            z.resize(last - first + 1, '0');
            EXPECT_EQ(ours[k].substr(first, last - first + 1), z) << code << " row " << k;
        }
    }
}
