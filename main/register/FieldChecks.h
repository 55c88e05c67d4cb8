#pragma once
// Checks of a typed or imported field that also rewrite it into its normal form. A function that
// takes the value by reference writes the normalised text back whether or not the check passes.
// No function throws: a failed check is the result false (0 for GetDayOfWeek).
#include <QString>

namespace kp {

// Conversion modes: 0 case left alone, 1 lower case, 2 upper case; StrCheck also knows 9
// (trim only, no other conversion).
// Character classes of StrCheck: 1 A-Z a-z 0-9 only, 2 single-byte only, 3 double-byte only.

// Blanks removed at both ends, full-width ASCII forms (digits, letters, "　，：．／－ー")
// turned into their ordinary forms, then the case set by the mode.
QString ZenToHan(const QString& value, int mode);

// Bytes of the text in CP932: 2 for a character CP932 writes in two bytes, else 1.
int LenByte(const QString& value);

// The leading number of the text (its integer part padded with zeros to the "0"s of the format);
// false when the text does not start with a number (a run of "0"s, even empty, is zero), is
// longer than the format, or is zero / negative where that is refused.
bool NumFormatCheck(QString& value, const QString& format, bool noZero, bool noNegative);

// A number field: an empty value takes the default, a number is written plainly (".5", "-3"),
// anything else is judged by its leading number. An empty value passes as "0".
bool NumCheck(QString& value, const QString& format, const QString& defaultText, bool noZero,
              bool noNegative);

// A text field: never an apostrophe, a double quote, a comma or "”"; the character class; at
// most `limitBytes` CP932 bytes (or exactly as many characters as `mask` has, when the mask is
// not empty); not empty when required.
bool StrCheck(QString& value, int limitBytes, int mode, int charClass, bool required);
bool StrCheck(QString& value, const QString& mask, int mode, int charClass, bool required);

// A value split by the separator of a mask such as "0000.00.00" (any of , space . / : - ｰ
// in the value counts as that separator; digits written together are split by the mask) and
// each of its first four fields checked: "0" fields as numbers padded to their width, "@" fields
// as letters and digits. noZeroN refuses a zero in field N.
bool FormatCheck(QString& value, const QString& mask, int mode, bool noZero1, bool noZero2,
                 bool noZero3, bool noZero4);

// Day number since 0001-01-01 (day 1) of a "yyyy?mm?dd" text, its weekday (0 = Sunday) and the
// weekday's English and Japanese names; 0 when the text is no date. A day past the month's end
// is clamped to the last day and the text rewritten.
long GetDayOfWeek(QString& text, int& weekday, QString& englishName, QString& japaneseName);

}  // namespace kp
