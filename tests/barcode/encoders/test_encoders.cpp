// Encoders: check characters, human-readable texts, pattern pieces and rejected input.
#include <gtest/gtest.h>

#include "barcode/encoders/encoders.h"

using namespace kd;

namespace {

struct Case {
    int type;
    std::string code;
    bool cd;
    char start, stop;
    std::string symbolText;  // "" = rejected
};

std::string encode(int type, const std::string& code, bool cd = false, char start = 'A', char stop = 'A',
                   std::string* text = nullptr) {
    EncodeContext c;
    c.Code = code;
    c.CD = cd;
    c.StartChar = start;
    c.StopChar = stop;
    c.SymbolText = "stale";
    c.Error = "stale";
    const std::string p = EncoderFor(type)(c);
    if (text) *text = c.SymbolText;
    EXPECT_EQ(p.empty(), c.SymbolText.empty()) << type << " " << code;
    // Every rejection says why; a drawn code has no reason.
    EXPECT_EQ(p.empty(), !c.Error.empty()) << type << " " << code;
    return p;
}

std::string reasonFor(int type, const std::string& code, bool cd = false, char start = 'A') {
    EncodeContext c;
    c.Code = code;
    c.CD = cd;
    c.StartChar = start;
    EncoderFor(type)(c);
    return c.Error;
}

// Counts the bar modules of a 7-module EAN digit: set A digits have an odd count, set B even.
char parityOf(const std::string& sevenModules) {
    int ones = 0;
    for (char m : sevenModules) ones += m == '1';
    return ones % 2 ? 'A' : 'B';
}

}  // namespace

TEST(Encoders1D, SymbolTextsAndRejections) {
    const std::vector<Case> cases = {
        // JAN and UPC: the check digit is always added; a code entered with it is rejected.
        {cbarJAN, "123456789012", false, 'A', 'A', "1234567890128"},
        {cbarJAN, "1234567", false, 'A', 'A', "12345670"},
        {cbarJAN, "4901234567894", false, 'A', 'A', ""},
        {cbarJAN, "1234567890128", false, 'A', 'A', ""},
        {cbarJAN, "12345678901A", false, 'A', 'A', ""},
        {cbarJAN, "", false, 'A', 'A', ""},
        {cbarUPC, "03600029145", false, 'A', 'A', "036000291452"},
        {cbarUPC, "0123456", false, 'A', 'A', "01234565"},
        {cbarUPC, "0123400", false, 'A', 'A', "01234000"},
        {cbarUPC, "1234567", false, 'A', 'A', ""},
        {cbarUPC, "0123409", false, 'A', 'A', ""},
        {cbarUPC, "0100009", false, 'A', 'A', ""},
        {cbarUPC, "036000291452", false, 'A', 'A', ""},
        // Code 39
        {cbarCODE39, "ABC", true, 'A', 'A', "*ABCX*"},
        {cbarCODE39, "ABC", false, 'A', 'A', "*ABC*"},
        {cbarCODE39, "A B", false, 'A', 'A', "*A B*"},
        {cbarCODE39, "abc", false, 'A', 'A', ""},
        {cbarCODE39, "A*B", false, 'A', 'A', ""},
        {cbarCODE39, "", true, 'A', 'A', ""},
        // NW-7
        {cbarNW7, "1234", true, 'A', 'B', "A12345B"},
        {cbarNW7, "1234", false, 'A', 'B', "A1234B"},
        {cbarNW7, "12C4", false, 'A', 'A', "A12C4A"},
        {cbarNW7, "12E4", false, 'A', 'A', ""},
        {cbarNW7, "", false, 'A', 'A', ""},
        // Code 93
        {cbarCODE93, "TEST93", false, 'A', 'A', "(TEST93+6)"},
        {cbarCODE93, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", false, 'A', 'A', "(ABCDEFGHIJKLMNOPQRSTUVWXYZ00)"},
        {cbarCODE93, "<$>A", false, 'A', 'A', "(<$>A2A)"},  // values 43, 10: C 2, K 10
        {cbarCODE93, "<$", false, 'A', 'A', ""},
        {cbarCODE93, "A<$", false, 'A', 'A', ""},
        {cbarCODE93, "<X>", false, 'A', 'A', ""},
        {cbarCODE93, "a", false, 'A', 'A', ""},
        {cbarCODE93, "A!", false, 'A', 'A', ""},
        // Two of five
        {cbarITF, "12", false, 'A', 'A', "12"},
        {cbarITF, "123", false, 'A', 'A', "0123"},
        {cbarITF, "123", true, 'A', 'A', "1236"},
        {cbarITF, "1234", true, 'A', 'A', "012348"},
        {cbarITF, "12a", false, 'A', 'A', ""},
        {cbarIATA, "1234", true, 'A', 'A', "12348"},
        {cbarIATA, "1234", false, 'A', 'A', "12348"},
        {cbarCTF, "1234", true, 'A', 'A', "12348"},
        {cbarCTF, "1234", false, 'A', 'A', "1234"},
        {cbarMATRIX, "12a", false, 'A', 'A', ""},
        {cbarMATRIX, "1234", true, 'A', 'A', "12348"},
        {cbarNEC, "12a", false, 'A', 'A', ""},
        {cbarNEC, "", false, 'A', 'A', ""},
        {cbarNEC, "1234", false, 'A', 'A', "1234"},
        // Code 128
        {cbarCODE128, "ABC", false, 'B', 'A', "BABC!"},
        {cbarCODE128, "<12><34>", false, 'C', 'A', "C<12><34><82>"},
        {cbarCODE128, "1234", false, 'C', 'A', ""},
        {cbarCODE128, "ab", false, 'A', 'A', ""},
        {cbarCODE128, "AB>", false, 'A', 'A', ""},
        {cbarCODE128, "<NOPE>", false, 'B', 'A', ""},
    };
    for (const Case& c : cases) {
        std::string text;
        const std::string p = encode(c.type, c.code, c.cd, c.start, c.stop, &text);
        EXPECT_EQ(text, c.symbolText) << "type " << c.type << " code " << c.code;
        EXPECT_EQ(p.empty(), c.symbolText.empty()) << "type " << c.type << " code " << c.code;
    }
}

TEST(Encoders1D, EanAndUpcStructure) {
    std::string p = encode(cbarJAN, "123456789012");
    ASSERT_EQ(p.size(), 96u);
    EXPECT_EQ(p.substr(0, 3), "101");
    std::string parity;
    for (int i = 0; i < 6; ++i) parity += parityOf(p.substr(3 + 7 * i, 7));
    EXPECT_EQ(parity, "AABABB");  // leading digit 1
    EXPECT_EQ(p.substr(45, 5), "01010");
    EXPECT_EQ(p.substr(92), "1010");

    EXPECT_EQ(encode(cbarJAN, "1234567").size(), 68u);
    EXPECT_EQ(encode(cbarUPC, "03600029145").size(), 96u);

    p = encode(cbarUPC, "0123400");
    ASSERT_EQ(p.size(), 52u);
    parity.clear();
    for (int i = 0; i < 6; ++i) parity += parityOf(p.substr(3 + 7 * i, 7));
    EXPECT_EQ(parity, "BBBAAA");  // check digit 0: even, even, even, odd, odd, odd
    EXPECT_EQ(p.substr(45), "0101010");
}

TEST(Encoders1D, UpcConversions) {
    EXPECT_EQ(UPCEToA("0123456"), "01234500006");
    EXPECT_EQ(UPCEToA("0123400"), "01200000340");
    EXPECT_EQ(UPCAToE("01234500006"), "0123456");
    EXPECT_EQ(UPCAToE("01200000345"), "0123450");
    EXPECT_EQ(UPCAToE("01234567890"), "");
    EXPECT_EQ(UPCEToA("0425r61"), "");  // gave "042100005r6"
    EXPECT_EQ(UPCAToE("0123x000005"), "");
    EXPECT_EQ(UPCEToA("1234567"), "");
    EXPECT_EQ(UPCEToA("012345"), "");
    // Every UPC-E form that expands comes back from its UPC-A form.
    int accepted = 0;
    for (int n = 0; n < 1000000; n += 7) {
        char buf[8];
        snprintf(buf, sizeof buf, "0%06d", n);
        const std::string a = UPCEToA(buf);
        if (a.empty()) continue;
        ++accepted;
        ASSERT_EQ(UPCAToE(a), buf) << a;
    }
    EXPECT_GT(accepted, 100000);
}

TEST(Encoders1D, TablePiecesInElementNotation) {
    // Code 39: "*" then "0" then "*", ten elements each, gap included.
    EXPECT_EQ(encode(cbarCODE39, "0"), "1210303010" "1012303010" "1210303010");
    // NW-7 "0" between start A and stop A.
    EXPECT_EQ(encode(cbarNW7, "0"), "10321210" "10101230" "10321210");
    // Code 93: start, "0", checks, stop with termination bar.
    const std::string c93 = encode(cbarCODE93, "0");
    EXPECT_EQ(c93.substr(0, 12), "101070" "141012");
    EXPECT_EQ(c93.substr(c93.size() - 7), "1010701");
    EXPECT_EQ(c93.size(), 6u * 4 + 7);
    // Code 128: start B, value 0 (space), check, stop.
    const std::string c128 = encode(cbarCODE128, " ", false, 'B');
    EXPECT_EQ(c128.substr(0, 12), "301216" "303232");
    EXPECT_EQ(c128.substr(c128.size() - 7), "3450103");
    EXPECT_EQ(encode(cbarCODE128, "<00>", false, 'C').substr(0, 6), "301252");
    EXPECT_EQ(encode(cbarCODE128, "<NUL>", false, 'A').substr(0, 6), "301612");
    // Interleaved 2 of 5 "12".
    EXPECT_EQ(encode(cbarITF, "12"), "1010" "3012101032" "301");
    // Industrial and IATA share the bars-only digit table.
    EXPECT_EQ(encode(cbarCTF, "0"), "303010" "1010303010" "30103");
    EXPECT_EQ(encode(cbarIATA, "0").substr(0, 14), "1010" "1010303010");
    EXPECT_EQ(encode(cbarMATRIX, "01"), "301010" "103210" "301030" "30101");
    EXPECT_EQ(encode(cbarNEC, "0123456789"),
              "3030" "321010" "101230" "103030" "103210" "121030" "121210" "123010" "301030" "301210" "303010" "123");
}

TEST(Encoders1D, Code128SymbolsAndShifts) {
    EXPECT_EQ(FindCode128Value(0, "ENO"), 69);
    EXPECT_EQ(FindCode128Value(0, "CR"), 77);
    EXPECT_EQ(FindCode128Value(1, "`"), 64);
    EXPECT_EQ(FindCode128Value(1, "DEL"), 95);
    EXPECT_EQ(FindCode128Value(2, "99"), 99);
    EXPECT_EQ(FindCode128Value(2, "7"), -1);
    EXPECT_EQ(FindCode128Value(0, "a"), -1);
    EXPECT_EQ(FindCode128Value(3, "A"), -1);
    for (int set = 0; set < 3; ++set) EXPECT_EQ(FindCode128Value(set, "FNC1"), 102);

    // The check character in SymbolText shows which values the symbols took.
    struct C128 { std::string code; char start; std::string text; };
    const std::vector<C128> cases = {
        {"<fnc1>", 'B', "B<fnc1> "},            // (104 + 102) % 103 = 0, a space in set B
        {"<FNC1>", 'B', "B<FNC1> "},
        {"<<", 'B', "B<<="},                    // "<" is 28: (104 + 28) % 103 = 29 "="
        {">>", 'B', "B>>?"},                    // ">" is 30
        {"<<", 'A', "A<<<<"},                   // check value 28 is "<", written "<<"
        {"=", 'B', "B=>>"},                     // check value 30 is ">", written ">>"
        {"<SHIFT>a", 'A', "A<SHIFT>a6"},        // 98, then "a" from set B (65); back in A: 22 "6"
        {"<SHIFT>aa", 'A', ""},                 // the second "a" is read in set A again
        {"<SHIFT><CR>x", 'B', "B<SHIFT><CR>x\""},  // 98, CR 77 from set A, "x" 88 from B
        {"`", 'B', "B`a"},                      // grave accent is value 64
        {"<FNC1>", 'C', "C<FNC1><01>"},
        {"<CODEB>a", 'C', "C<CODEB>a:"},        // 105 + 100 + 65*2 = 335 % 103 = 26 ":" in B
    };
    for (const C128& c : cases) {
        std::string text;
        encode(cbarCODE128, c.code, false, c.start, 'A', &text);
        EXPECT_EQ(text, c.text) << c.code;
    }
    // A start set outside A..C is put back to A.
    EncodeContext c;
    c.Code = "A";
    c.StartChar = 'D';
    EXPECT_FALSE(EncodeCODE128(c).empty());
    EXPECT_EQ(c.StartChar, 'A');
    EXPECT_EQ(c.SymbolText, "AAA");
}

TEST(Encoders1D, PostalCustomerCode) {
    struct P { std::string code; std::string text; int positions; };
    const std::vector<P> cases = {
        {"2630023", "2630023" + std::string(14, ' ') + " ", 20},                 // check CC1
        {"1234567ABC", "1234567ABC" + std::string(11, ' ') + "9", 20},
        {"1234567890123456789A", "1234567890123456789A -", 20},
    };
    for (const P& c : cases) {
        std::string text;
        const std::string p = encode(cbarCUSTOMER, c.code, false, 'A', 'A', &text);
        EXPECT_EQ(text.substr(0, text.size() - 1), c.text.substr(0, c.text.size() - 1)) << c.code;
        EXPECT_EQ(p.size(), size_t(6 * (c.positions + 3))) << c.code;
        EXPECT_EQ(p.substr(0, 6), "007030");
        EXPECT_EQ(p.substr(p.size() - 6), "307000");
    }
    // Check characters: 2630023 -> CC1 (a space in the text), the letter-replaced case -> "-".
    std::string text;
    std::string p = encode(cbarCUSTOMER, "2630023", false, 'A', 'A', &text);
    EXPECT_EQ(text.back(), ' ');
    EXPECT_EQ(p.substr(p.size() - 12, 6), "306020");  // CC1: lower semi-long, upper, timing
    encode(cbarCUSTOMER, "1234567890123456789A", false, 'A', 'A', &text);
    EXPECT_EQ(text.back(), '-');
    // Symbols of the table in the three-thirds notation.
    p = encode(cbarCUSTOMER, "01");
    EXPECT_EQ(p.substr(6, 12), "702020" "707020");
    EXPECT_EQ(p.substr(18, 6), "203060");  // CC4 pads
    // A full pattern: 138 elements, bars from element 2 to 134 -> 134 pixels at Scale 1.
    p = encode(cbarCUSTOMER, "12345678901234567890");
    EXPECT_EQ(p.size(), 138u);
    EXPECT_EQ(CustomerBarsWidth(p, 1), 134);
    EXPECT_EQ(CustomerBarsWidth(p, 2), 268);
    EXPECT_EQ(CustomerBarsWidth("000", 1), 0);
}

TEST(Encoders1D, PostalCustomerCodeTakesFullWidthAndRefusesTheRest) {
    // What a Japanese input method types by default is the same address in full width.
    struct Same { std::string fullWidth, halfWidth; };
    for (const Same& c : std::vector<Same>{{"２６３００２３", "2630023"},
                                           {"１５４００２３３－１６－４－２０５", "15400233-16-4-205"},
                                           {"０７５００８２\u3000ＡＢ", "0750082 AB"}}) {
        std::string full, half;
        const std::string p = encode(cbarCUSTOMER, c.fullWidth, false, 'A', 'A', &full);
        ASSERT_FALSE(p.empty()) << c.fullWidth;
        EXPECT_EQ(p, encode(cbarCUSTOMER, c.halfWidth, false, 'A', 'A', &half)) << c.fullWidth;
        EXPECT_EQ(full, half);  // the human-readable text in half width
    }
    // Skipped characters would print another address with a good status: refused, naming
    // the character and its place (a double-byte character counts as one).
    struct Refused { std::string code, named, place; };
    for (const Refused& c : std::vector<Refused>{{"abc", "「a」", "1文字目"},
                                                 {"12\u30A234", "「\u30A2」", "3文字目"},
                                                 {"２６３ａ", "「ａ」", "4文字目"},
                                                 {"263_0023", "「_」", "4文字目"}}) {
        EXPECT_TRUE(encode(cbarCUSTOMER, c.code).empty()) << c.code;
        const std::string why = reasonFor(cbarCUSTOMER, c.code);
        EXPECT_NE(why.find(c.named), std::string::npos) << why;
        EXPECT_NE(why.find(c.place), std::string::npos) << why;
    }
}

TEST(Encoders1D, RejectionsNameTheirReason) {
    struct R { int type; std::string code; std::string says; };
    const std::vector<R> cases = {
        {cbarJAN, "12345", "5桁"},                       // wrong length, with the count
        {cbarJAN, "12345678901A", "「A」"},               // the character, and where
        {cbarJAN, "12345678901A", "12文字目"},
        {cbarUPC, "1234567", "UPC-E"},
        {cbarCODE39, "AB\x01", "U+0001"},               // control characters by their code
        {cbarCODE39, "abc", "「a」"},
        {cbarCODE39, "", "空"},
        {cbarNW7, "12E4", "「E」"},
        {cbarCODE93, "A<$", "「<」"},
        {cbarITF, "12 34", "3文字目"},
        {cbarNEC, "x", "「x」"},
        {cbarCODE128, "<XYZ>", "<XYZ>"},
        {cbarCODE128, "\u00E9", "「\u00E9」"},
    };
    for (const R& r : cases) {
        const std::string why = reasonFor(r.type, r.code);
        EXPECT_NE(why.find(r.says), std::string::npos) << r.type << " " << r.code << ": " << why;
    }
}

TEST(Encoders1D, ElementWidths) {
    // Narrow = Scale, wide = 2 * Scale * ratio / 20, truncated; others exact multiples.
    EXPECT_EQ(ElementWidth(cbarCODE39, '3', 1, 25), 2);
    EXPECT_EQ(ElementWidth(cbarCODE39, '3', 2, 25), 5);
    EXPECT_EQ(ElementWidth(cbarCODE39, '2', 1, 30), 3);
    EXPECT_EQ(ElementWidth(cbarCODE39, '1', 3, 30), 3);
    EXPECT_EQ(ElementWidth(cbarCODE128, '7', 2, 30), 8);
    EXPECT_EQ(ElementWidth(cbarCODE93, '5', 1, 25), 3);
    EXPECT_EQ(PatternWidth(cbarCODE39, encode(cbarCODE39, "ABC"), 1, 20), 65);
    EXPECT_EQ(PatternWidth(cbarCODE39, encode(cbarCODE39, "ABC"), 2, 25), 145);
    EXPECT_EQ(PatternWidth(cbarJAN, encode(cbarJAN, "123456789012"), 3, 20), 288);
}
