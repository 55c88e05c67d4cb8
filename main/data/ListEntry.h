#pragma once
// An entry of a list or combo box as the screens show a department or a person: the code, "|"
// and the name. The code is the text before the first "|", the name the text after it.
#include <QString>
#include <QStringList>

namespace kp {

QString ListEntry(const QString& code, const QString& name);
QString ListEntryCode(const QString& entry);
QString ListEntryName(const QString& entry);  // empty when the entry has no "|"

// Two codes (departments, people) compared as the database compares them: the letters A-Z
// without their case, everything else exactly ("1a" is "1A"; "ａ" is not "Ａ").
bool SameCode(const QString& a, const QString& b);
bool HasCode(const QStringList& codes, const QString& code);

}  // namespace kp
