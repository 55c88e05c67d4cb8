#pragma once
// Values typed or imported into stored fields (IDs, codes, names, addresses, messages, notice
// texts): what no field takes, how long each may be, and the stored form of IDs and codes. The
// register, the import, the department, operator, message and notice screens share these, so a
// value refused on one path is refused on all.
#include <QString>
#include <optional>

namespace kp {

// The first character no stored field takes: C0 and C1 control characters, DEL, zero-width
// characters (and the byte-order mark) and the bidirectional controls, which hide or reorder
// what follows them in every list. `lineBreaks` lets CR and LF through, for a box of lines;
// `tabs` lets TAB through, for a box where the Tab key types one.
std::optional<char32_t> UnusableCharacter(const QString& text, bool lineBreaks = false, bool tabs = false);

// Characters as a person counts them: a character outside the basic plane (𠮷) is one, not the
// two UTF-16 units QString::size() counts. Every field's limit is a count of these.
qsizetype CharacterCount(const QString& text);

// Why a field is refused, naming it by its caption:
// 「氏名」に使えない文字（U+0007）が含まれています。
QString UnusableCharacterText(const QString& field, char32_t c);
// 「住所」は255文字までです（300文字あります）。
QString TooLongText(const QString& field, int limit, qsizetype length);

// The refusal of a field's text (either of the two above), or the empty text when it may be
// stored: at most `limit` characters (0: no limit), no unusable character.
QString FieldProblem(const QString& field, const QString& text, int limit, bool lineBreaks = false,
                     bool tabs = false);

// A code as stored: blanks (full-width ones too) at both ends removed. A code that is empty
// afterwards is no code.
QString StoredCode(const QString& typed);
// Full-width letters and digits (Ａ-Ｚ, ａ-ｚ, ０-９) turned into their ordinary forms.
QString HalfWidthLettersAndDigits(const QString& text);
// An ID as stored: a code with full-width letters and digits turned into their ordinary forms,
// then upper-cased, so that one person has one ID however it was typed.
QString StoredIdText(const QString& typed);

}  // namespace kp
