#include "main/data/ListEntry.h"

namespace kp {

QString ListEntry(const QString& code, const QString& name) { return code + QLatin1Char('|') + name; }

QString ListEntryCode(const QString& entry) { return entry.section(QLatin1Char('|'), 0, 0); }

QString ListEntryName(const QString& entry) {
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : entry.mid(bar + 1);
}

}  // namespace kp
