#pragma once
// The five text tables of Label.ini: every caption and message of the main program.
#include <QString>

namespace kp {

// The value of a key, "ERROR" when the key, the section or the file is missing; at most
// 2047 bytes of its CP932 form, as the profile function's buffer holds.
QString GetIniValue(const QString& key, const QString& section, const QString& fileName);
// Fills MsgText, ButtonText, AppNameText, MenuText and LabelText from Label.ini in the
// program folder.
void LoadLabelIni();

}  // namespace kp
