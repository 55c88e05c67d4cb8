/*
 * Checks and shapes typed field text. FieldProblem tests the length first, then unusable
 * characters, and returns the first refusal text, or the empty text when the value may be stored.
 * The ID helpers trim, then fold full-width letters and digits, then upper-case.
 */
#include "main/data/FieldText.h"

namespace kp {

std::optional<char32_t> UnusableCharacter(const QString& text, bool lineBreaks, bool tabs) {
    // Every such character lies in the basic plane: the text is walked by its UTF-16 units.
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (lineBreaks && (c == u'\r' || c == u'\n')) continue;
        if (tabs && c == u'\t') continue;
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        const bool zeroWidth = (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF;
        const bool bidi = c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                          (c >= 0x2066 && c <= 0x2069);
        if (control || zeroWidth || bidi) return c;
    }
    return std::nullopt;
}

QString UnusableCharacterText(const QString& field, char32_t c) {
    // The code point is shown as upper-case hex padded to four digits: 0x7 gives 0007, and 0x200B
    // gives 200B.
    return QString::fromUtf8("「%1」に使えない文字（U+%2）が含まれています。")
        .arg(field, QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QString TooLongText(const QString& field, int limit, qsizetype length) {
    return QString::fromUtf8("「%1」は%2文字までです（%3文字あります）。").arg(field).arg(limit).arg(length);
}

qsizetype CharacterCount(const QString& text) {
    qsizetype n = 0;
    // A surrogate pair moves i forward twice but n only once: "a𠮷" has size 3 and count 2. A lone
    // surrogate counts as one.
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    return n;
}

QString FieldProblem(const QString& field, const QString& text, int limit, bool lineBreaks, bool tabs) {
    // size() is never below the character count, so a text whose UTF-16 size is within the limit
    // skips the count. A limit of 0 turns the check off.
    if (limit > 0 && text.size() > limit) {
        if (const qsizetype length = CharacterCount(text); length > limit) return TooLongText(field, limit, length);
    }
    if (const auto c = UnusableCharacter(text, lineBreaks, tabs)) return UnusableCharacterText(field, *c);
    return {};
}

QString StoredCode(const QString& typed) { return typed.trimmed(); }

QString HalfWidthLettersAndDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Subtracting 0xFEE0 moves each full-width range onto ASCII: ０ (0xFF10) becomes 0 (0x30),
        // and Ａ (0xFF21) becomes A (0x41).
        if ((u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A))
            c = QChar(char16_t(u - 0xFEE0));
    }
    return out;
}

// Folded before upper-casing: "ａ" becomes "a", then "A" (upper-casing first would give "Ａ").
QString StoredIdText(const QString& typed) { return HalfWidthLettersAndDigits(StoredCode(typed)).toUpper(); }

}  // namespace kp
