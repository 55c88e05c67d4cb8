#pragma once
// Texts and record layout shared by the two runs.
#include <QHash>
#include <QString>

#include "platform/ini/inifile.h"

namespace kv::setup {

inline const QString kCrlf = QStringLiteral("\r\n");
inline QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The sections of the deletion lists in a record and the base of their keys.
inline const char* const kListSections[] = {"DeleteFolder", "DeleteFile", "DeleteShortCut", "DeleteRegistry", "AddDeleteFile"};
inline const char* const kListBases[] = {"Folder", "File", "File", "Key", "File"};
// The checksums of the launchers the installation wrote: "Sum<n>=<sha-256>,<path>".
inline const char* const kSumSection = "LauncherSum";

// The SHA-256 of a file's bytes (hex), empty when it cannot be read.
QString FileSum(const QString& path);
QHash<QString, QString> ReadSums(const kv::ini::IniFile& record);

inline QString RestartMessage() {
    return S("を完了するには、Windowsを再起動する必要があります。") + kCrlf + kCrlf +
           S("　Windowsの再起動を選択した場合、現在稼動している他のプログラムは強制的に終了され、") +
           S("かつ、終了後プログラムは実行されませんので、十分にご注意ください。");
}

}  // namespace kv::setup
