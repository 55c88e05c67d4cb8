#pragma once
// One character of each kind that no stored text takes, for the tables of the screens that refuse
// them; a refusal names the code point.
#include <QString>

namespace kptest {

struct UnusableCharacter {
    const char* kind;
    char16_t c;
    QString in(const char* around = "ab") const {
        return QString::fromUtf8(around).left(1) + QChar(c) + QString::fromUtf8(around).mid(1);
    }
    QString codePoint() const { return QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')); }
};

inline constexpr UnusableCharacter kUnusableCharacters[] = {
    {"NUL", 0x0000},         {"BEL", 0x0007},       {"ESC", 0x001B},
    {"DEL", 0x007F},         {"C1 NEL", 0x0085},    {"zero-width space", 0x200B},
    {"byte-order mark", 0xFEFF}, {"right-to-left override", 0x202E}, {"first-strong isolate", 0x2068},
};

}  // namespace kptest
