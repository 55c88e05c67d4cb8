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
    return S("を完了するには、いったんログアウトして、もう一度ログインする必要があります。") + kCrlf + kCrlf +
           S("　ログアウトを選択すると、デスクトップのログアウトの確認が表示されます。作業中のプログラムは、そこで保存してから終了できます。") +
           S("ログアウトした場合、終了後プログラムは実行されません。");
}

inline QString LogoutOption(bool yes, const QString& otherwise) {
    return yes ? S("はい、今すぐログアウトします。(&Y)") : S("いいえ、ログアウトせずに、") + otherwise + S("。(&N)");
}

}  // namespace kv::setup
