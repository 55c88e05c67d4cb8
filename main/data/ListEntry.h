#pragma once
// An entry of a list or combo box as the screens show a department or a person: the code, "|"
// and the name. The code is the text before the first "|", the name the text after it.
#include <QString>

namespace kp {

QString ListEntry(const QString& code, const QString& name);
QString ListEntryCode(const QString& entry);
QString ListEntryName(const QString& entry);  // empty when the entry has no "|"

}  // namespace kp
