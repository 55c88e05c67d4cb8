/*
 * Translates errno values into the Windows-style codes of Errors.h and turns any code into a
 * Japanese message. ErrorFromErrno folds related errno values into one code and sends anything
 * unlisted to kGenFailure. ErrorText gives system codes a sentence that passes through
 * ToFullWidth, while the installer's refusal codes and kProgramFailed return fixed sentences as
 * written. Every message except that of kOk ends in "\r\n".
 */
#include "installer/core/Errors.h"

#include <cerrno>

#include "installer/core/StrOp.h"

namespace kv::setup {

// Several errno values share one code: EACCES and EPERM both give kAccessDenied, and a busy file
// (EBUSY, ETXTBSY, EWOULDBLOCK) is reported as a sharing violation.
int ErrorFromErrno(int err) {
    switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES: case EPERM: return kAccessDenied;
    case EBUSY: case ETXTBSY: case EWOULDBLOCK: return kSharingViolation;
    case EEXIST: return kAlreadyExists;
    case ENOTEMPTY: return kDirNotEmpty;
    case ENOSPC: case EDQUOT: return kDiskFull;
    case EROFS: return kWriteProtect;
    case ENAMETOOLONG: return kFilenameExcedRange;
    case EMFILE: case ENFILE: return kTooManyOpenFiles;
    case ENOMEM: return kNotEnoughMemory;
    case EXDEV: return kNotSameDevice;
    case EINVAL: return kInvalidParameter;
    case EISDIR: return kDirectory;
    case ELOOP: return kCantResolveFilename;
    // Any errno not listed, such as EIO, becomes kGenFailure (31), whose text ErrorText builds in
    // its default branch as a system error carrying that number.
    default: return kGenFailure;
    }
}

QString ErrorText(int code) {
    QString t;
    switch (code) {
    // Success has no message: the empty string is returned without the line break that the other
    // codes get.
    case kOk: return {};
    case kFileNotFound: t = QStringLiteral("指定されたファイルが見つかりません。"); break;
    case kPathNotFound: t = QStringLiteral("指定されたパスが見つかりません。"); break;
    case kTooManyOpenFiles: t = QStringLiteral("開いているファイルが多すぎるため、ファイルを開けません。"); break;
    case kAccessDenied: t = QStringLiteral("アクセスが拒否されました。"); break;
    case kNotEnoughMemory: t = QStringLiteral("このコマンドを実行するのに十分な記憶域がありません。"); break;
    case kInvalidData: t = QStringLiteral("データが無効です。"); break;
    case kNotSameDevice: t = QStringLiteral("別のディスク ドライブにファイルを移動できません。"); break;
    case kWriteProtect: t = QStringLiteral("メディアは書き込み禁止になっています。"); break;
    case kSharingViolation: t = QStringLiteral("プロセスはファイルにアクセスできません。別のプロセスが使用中です。"); break;
    // Both disk-full codes share one sentence.
    case kHandleDiskFull: case kDiskFull: t = QStringLiteral("ディスクに十分な空き領域がありません。"); break;
    case kInvalidParameter: t = QStringLiteral("パラメータが間違っています。"); break;
    case kDirNotEmpty: t = QStringLiteral("ディレクトリが空ではありません。"); break;
    case kBadPathName: t = QStringLiteral("指定されたパスは無効です。"); break;
    case kAlreadyExists: t = QStringLiteral("既に存在するファイルを作成することはできません。"); break;
    case kFilenameExcedRange: t = QStringLiteral("ファイル名または拡張子が長すぎます。"); break;
    case kDirectory: t = QStringLiteral("ディレクトリ名が無効です。"); break;
    case kCantResolveFilename: t = QStringLiteral("ファイル名を解決できません。"); break;
    // Refusal texts and kProgramFailed return at once, already ending in "\r\n", so they skip the
    // ToFullWidth step at the end.
    case kOutsidePlaces:
        return QStringLiteral("インストールフォルダと、メニュー・デスクトップ・自動起動・インストーラの記録の各フォルダの外は変更しません。\r\n");
    case kProtectedFolder:
        return QStringLiteral("ホームやシステムのフォルダなど、保護されたフォルダとそれを含むフォルダは変更しません。\r\n");
    case kFoundFile: return QStringLiteral("インストールの前からあったファイルのため、上書きしません。\r\n");
    case kNotAnEntry:
        return QStringLiteral("メニュー・デスクトップ・自動起動のフォルダでは、ランチャー(.desktop)のほかは作成・削除しません。\r\n");
    case kNotCreated: return QStringLiteral("このインストールが作成したフォルダの中ではないため、削除しません。\r\n");
    case kBadFolderName: return QStringLiteral("フォルダ名に「,」や「\"」、改行などの制御文字を含むフォルダは使えません。\r\n");
    case kUnsafeFolder:
        return QStringLiteral("ほかのユーザーが所有するフォルダや、ほかのユーザーも書き込めるフォルダの中は使えません。\r\n");
    case kOwnFolder: return QStringLiteral("インストーラ自身の記録のフォルダは変更しません。\r\n");
    case kChangedEntry:
        return QStringLiteral("このインストールが作成したランチャーではないか、作成後に書き換えられているため、削除しません。\r\n");
    case kNotText:
        return QStringLiteral("文字として読めないバイト(CP932 でも UTF-8 でもないもの)があるファイルのため、書き換えません。\r\n");
    case kForeignLink:
        return QStringLiteral("ほかのユーザーのシンボリックリンクを通るフォルダは使えません。\r\n");
    case kHomeShorthand: return QStringLiteral("「~」で始まるフォルダ名は、「~/」のほかは使えません。\r\n");
    case kFolderInList:
        return QStringLiteral("ファイルの代わりにフォルダがあるため、削除しません。フォルダとその中のものは、ファイルの削除では消しません。\r\n");
    case kProgramFailed: return QStringLiteral("プログラムが失敗しました(0 以外の終了コードで終了したか、強制終了されました)。\r\n");
    // Unknown codes show their number: kGenFailure gives the sentence with 31 inserted, which then
    // goes through ToFullWidth with the rest of the text.
    default: t = QStringLiteral("システムエラー %1 が発生しました。").arg(code); break;
    }
    // Only the system-error sentences reach here; they are made full-width before the line break
    // is appended.
    return ToFullWidth(t) + QStringLiteral("\r\n");
}

}  // namespace kv::setup
