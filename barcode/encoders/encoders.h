#pragma once
// One-dimensional barcode encoders. No user interface and no Qt: each encoder turns a code text
// into an element pattern and a human-readable text, or rejects it with an empty pattern.
//
// Element pattern: one digit "0".."7" per bar or space, left to right; odd digits are bars,
// even digits spaces; the nominal width is (digit / 2 + 1) modules. In the two-width
// symbologies (Code 39 .. NEC 2 of 5) "0"/"1" are narrow and "2"/"3" wide. The postal customer
// code uses each digit as a set of bar thirds instead (4 top, 2 middle, 1 bottom), one module
// column per digit.
#include <string>

namespace kd {

// Symbology numbers, as Kodrixcd.ini and the automation object's CodeType hold them; the table
// of symbologies (symbologies.h) gives each its name, encoder and options (12, the QR code, is
// drawn elsewhere).
enum TBarTypes : int {
    cbarJAN = 0,
    cbarUPC = 1,
    cbarCODE39 = 2,
    cbarNW7 = 3,
    cbarITF = 4,
    cbarCTF = 5,
    cbarIATA = 6,
    cbarMATRIX = 7,
    cbarNEC = 8,
    cbarCUSTOMER = 9,
    cbarCODE128 = 10,
    cbarCODE93 = 11,
    cbarQR = 12,
};

// What an encoder reads and writes. Code is UTF-8; everything but the postal customer code
// accepts ASCII only. Encoders empty SymbolText and Error first; SymbolText is filled only on
// success, Error only on a rejection.
struct EncodeContext {
    std::string Code;
    bool CD = false;        // optional check character where the symbology has one
    char StartChar = 'A';   // NW-7 start character, Code 128 start code set
    char StopChar = 'A';    // NW-7 stop character
    std::string SymbolText; // out: human-readable text
    std::string Error;      // out: why Code was rejected, in the user's words (UTF-8)
};

// Each returns the element pattern, or "" with Error set when Code is not valid for the
// symbology.
// EncodeCODE128 also puts a StartChar outside "A".."C" back to "A".
std::string EncodeJAN(EncodeContext& c);
std::string EncodeUPC(EncodeContext& c);
std::string EncodeCODE39(EncodeContext& c);
std::string EncodeNW7(EncodeContext& c);
std::string EncodeCODE93(EncodeContext& c);
std::string EncodeITF(EncodeContext& c);
std::string EncodeCTF(EncodeContext& c);
std::string EncodeIATA(EncodeContext& c);
std::string EncodeMATRIX(EncodeContext& c);
std::string EncodeNEC(EncodeContext& c);
std::string EncodeCODE128(EncodeContext& c);
std::string EncodeCUSTOMER(EncodeContext& c);

using Encoder = std::string (*)(EncodeContext&);
// The encoder of a symbology; null for a number without one.
Encoder EncoderFor(int barType);

// UPC-A (11 digits, no check digit) <-> UPC-E (7 digits, no check digit); "" when the
// code has no such form.
std::string UPCAToE(const std::string& t);
std::string UPCEToA(const std::string& t);

// Code 128 symbol lookup by exact name in set 0 (A), 1 (B) or 2 (C); -1 when not found.
int FindCode128Value(int set, const std::string& name);

// The reason an empty code is not drawn, worded for the user (UTF-8).
std::string EmptyCodeReason();

// Modulo-10 check digit of a digit string (weights 3, 1, 3, ... from the right).
int Mod10CheckDigit(const std::string& digits);

// True for the two-width symbologies whose wide elements take the wide-to-narrow ratio.
bool IsTwoWidth(int barType);

// Pixel width of one element digit: (d / 2 + 1) * scale, and for the two-width symbologies a
// wide element times ratio / 20 (ratio in tenths, 20..30), truncated.
int ElementWidth(int barType, char digit, int scale, int ratio);
// Sum of the element widths of a pattern (not for the postal customer code).
int PatternWidth(int barType, const std::string& pattern, int scale, int ratio);
// Width of the postal customer-code bars: from one module before the first bar to the end of
// the last bar; 0 when the pattern has no bar.
int CustomerBarsWidth(const std::string& pattern, int scale);

}  // namespace kd
