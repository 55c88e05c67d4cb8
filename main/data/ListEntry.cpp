/*
 * Builds and splits the "code|name" entries of lists and combo boxes, and compares codes by
 * folding only the ASCII lowercase letters to upper case.
 */
#include "main/data/ListEntry.h"

namespace kp {

QString ListEntry(const QString& code, const QString& name) { return code + QLatin1Char('|') + name; }

// With no "|" in the entry, section returns the whole text, so the entire entry counts as the
// code.
QString ListEntryCode(const QString& entry) { return entry.section(QLatin1Char('|'), 0, 0); }

QString ListEntryName(const QString& entry) {
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : entry.mid(bar + 1);
}

bool SameCode(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // Subtracting 32 maps a-z onto A-Z; every other code unit is compared unchanged.
        if (x >= u'a' && x <= u'z') x -= 32;
        if (y >= u'a' && y <= u'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

bool HasCode(const QStringList& codes, const QString& code) {
    for (const QString& c : codes)
        if (SameCode(c, code)) return true;
    return false;
}

}  // namespace kp
