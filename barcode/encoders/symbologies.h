#pragma once
// The symbologies the barcode maker draws, as one table that every list of them reads: the
// window's code-type list and its status line, the option lines, the macro's CODE values, the
// automation object's CodeType and the stored CodeType of Kodrixcd.ini.
//
// A symbology's number is what Kodrixcd.ini and the automation object hold; its place in the
// table is its place in the window's list. The numbers are kept as they were first given, so a
// new symbology is a new row (anywhere in the list) with a new number and its encoder.
#include <array>
#include <cstddef>
#include <string_view>

#include "barcode/encoders/encoders.h"

namespace kd {

// What a symbology's drawing takes besides the code text and the common sizes.
enum SymbologyOption : unsigned {
    kNoOptions = 0,
    kCheckDigit = 1,    // the check-digit box changes the symbol
    kStartStop = 2,     // start and stop characters (also shown in the status line's mode)
    kStartCodeSet = 4,  // the start field chooses the first code set
    kTwoWidth = 8,      // wide elements take the wide-to-narrow ratio
};

struct Symbology {
    int number;                             // stored and automation number
    const char* listName;                   // the window's code-type list (UTF-8)
    const char* modeName;                   // the status line's mode
    const char* option;                     // option line choosing it
    std::array<const char*, 3> macroNames;  // the macro's CODE values (upper case)
    Encoder encoder;                        // null: the QR code, drawn by barcode/qr
    unsigned options;
};

inline constexpr Symbology kSymbologies[] = {
    {cbarJAN, "JAN", "JAN", "/JAN", {"JAN"}, EncodeJAN, kNoOptions},
    {cbarUPC, "UPC", "UPC", "/UPC", {"UPC"}, EncodeUPC, kNoOptions},
    {cbarCODE39, "CODE39", "CODE39", "/C39", {"CODE39", "CODE-39", "39"}, EncodeCODE39, kCheckDigit | kTwoWidth},
    {cbarNW7, "NW-7", "NW-7", "/NW7", {"NW7", "NW-7", "7"}, EncodeNW7, kCheckDigit | kStartStop | kTwoWidth},
    {cbarITF, "ITF", "ITF", "/ITF", {"ITF"}, EncodeITF, kCheckDigit | kTwoWidth},
    {cbarCTF, "CTF", "CTF", "/CTF", {"CTF"}, EncodeCTF, kCheckDigit | kTwoWidth},
    {cbarIATA, "IATA", "IATA", "/IATA", {"IATA"}, EncodeIATA, kTwoWidth},
    {cbarMATRIX, "MATRIX", "MATRIX", "/MAT", {"MATRIX"}, EncodeMATRIX, kCheckDigit | kTwoWidth},
    {cbarNEC, "NEC", "NEC", "/NEC", {"NEC"}, EncodeNEC, kCheckDigit | kTwoWidth},
    {cbarCUSTOMER, "CUSTOMER", "CUSTOMER", "/CST", {"CST", "CUSTOMER"}, EncodeCUSTOMER, kNoOptions},
    // The misspelt macro forms are accepted as the service has always accepted them.
    {cbarCODE128, "CODE128", "CODE128", "/C128", {"CODE128", "OCDE-128", "128"}, EncodeCODE128, kStartCodeSet},
    {cbarCODE93, "CODE93", "CODE93", "/C93", {"CODE93", "OCDE-93", "93"}, EncodeCODE93, kNoOptions},
    {cbarQR, "QRｺｰﾄﾞ2", "QR2", "/QR2", {"QR2"}, nullptr, kNoOptions},
};

inline constexpr int kSymbologyCount = int(std::size(kSymbologies));

// The number each symbology is stored and automated under, by its option line, written out as
// first given: settings files and automation clients hold them, so a number is never changed nor
// given to another symbology. A new symbology takes a new number here too.
struct StoredNumber {
    std::string_view option;
    int number;
};
inline constexpr StoredNumber kStoredNumbers[] = {
    {"/JAN", 0}, {"/UPC", 1}, {"/C39", 2},  {"/NW7", 3},   {"/ITF", 4},  {"/CTF", 5},  {"/IATA", 6},
    {"/MAT", 7}, {"/NEC", 8}, {"/CST", 9}, {"/C128", 10}, {"/C93", 11}, {"/QR2", 12},
};

// The place in the list of the symbology with that number; -1 for none.
constexpr int SymbologyPosition(int number) {
    for (int i = 0; i < kSymbologyCount; ++i)
        if (kSymbologies[i].number == number) return i;
    return -1;
}

// The number of the symbology at that place in the list; -1 for none.
constexpr int SymbologyNumberAt(int position) {
    return position >= 0 && position < kSymbologyCount ? kSymbologies[position].number : -1;
}

// The row of that number; null for none.
constexpr const Symbology* SymbologyOf(int number) {
    const int at = SymbologyPosition(number);
    return at < 0 ? nullptr : &kSymbologies[at];
}

constexpr bool SymbologyTakes(int number, SymbologyOption option) {
    const Symbology* s = SymbologyOf(number);
    return s && (s->options & option) != 0;
}

// The number of the symbology whose macro CODE value or option line this is; -1 for none.
constexpr int SymbologyOfMacroName(std::string_view name) {
    for (const Symbology& s : kSymbologies)
        for (const char* n : s.macroNames)
            if (n && name == n) return s.number;
    return -1;
}
constexpr int SymbologyOfOption(std::string_view option) {
    for (const Symbology& s : kSymbologies)
        if (option == s.option) return s.number;
    return -1;
}

namespace detail {
// Over a table, so that a table of its own can show the check refuses what it must.
template <std::size_t N>
constexpr bool NumbersAndNamesUnique(const Symbology (&table)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        for (std::size_t j = i + 1; j < N; ++j) {
            const Symbology &a = table[i], &b = table[j];
            if (a.number == b.number || std::string_view(a.listName) == b.listName ||
                std::string_view(a.modeName) == b.modeName || std::string_view(a.option) == b.option)
                return false;
            for (const char* x : a.macroNames)
                for (const char* y : b.macroNames)
                    if (x && y && std::string_view(x) == y) return false;
        }
    return true;
}
constexpr bool OnlyTheQrCodeHasNoEncoder() {
    for (const Symbology& s : kSymbologies)
        if ((s.encoder == nullptr) != (s.number == cbarQR)) return false;
    return true;
}
// Each row stands under its stored number (kStoredNumbers) and each stored number has its row.
template <std::size_t N>
constexpr bool KeepsTheStoredNumbers(const Symbology (&table)[N]) {
    for (const StoredNumber& kept : kStoredNumbers) {
        int rows = 0;
        for (const Symbology& s : table)
            if (kept.option == s.option) rows += s.number == kept.number ? 1 : 100;
        if (rows != 1) return false;
    }
    for (const Symbology& s : table) {
        bool kept = false;
        for (const StoredNumber& k : kStoredNumbers) kept = kept || k.option == s.option;
        if (!kept) return false;
    }
    return true;
}
}  // namespace detail

static_assert(detail::NumbersAndNamesUnique(kSymbologies),
              "a symbology's number, list name, status-line name, option or macro name is taken twice");
static_assert(detail::OnlyTheQrCodeHasNoEncoder(), "a one-dimensional symbology needs its encoder");
// Stored files and automation clients hold these numbers.
static_assert(detail::KeepsTheStoredNumbers(kSymbologies), "a stored symbology number was dropped or changed");

}  // namespace kd
