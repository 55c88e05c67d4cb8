// The uninstallation run, one function per step.
#include <QFileInfo>

#include "installer/core/Description.h"
#include "installer/core/Errors.h"
#include "installer/core/Run.h"
#include "installer/core/RunTexts.h"
#include "installer/core/StrOp.h"

namespace kv::setup {

RunOutcome Runs::uninstall() {
    un_ = UninstallRun{};
    outcome_ = RunOutcome::Finished;
    if (!beginUninstall()) return outcome_;
    dropPackageListEntry();
    chooseRoots();
    deleteFiles();
    deleteShortcuts();
    deleteFolders();
    deleteRegistryKeys();
    restoreAssociations();
    deleteUninstallEntry();
    deleteInstallFolder();
    offerUninstallDetails();
    finishUninstall();
    return RunOutcome::Finished;
}

bool Runs::beginUninstall() {
    const QString us = s_.unSetupString;
    errorLog.clear();
    failureCount = 0;
    restartNeeded = restartOffered = false;
    status_ = us + S("を行っています。") + kCrlf + kCrlf + S("【処理状況】") + kCrlf;
    step_.clear();
    un_.deleteAll = s_.deleteAll && s_.desktop.ticked;
    if (!s_.deleteAll && s_.desktop.ticked) un_.patterns += S("*.INI|");
    if (!s_.deleteAll && s_.startMenu.ticked) un_.patterns += S("*.GID|");
    v_.begin();
    show();
    un_.app = s_.folder;
    if (un_.app.isEmpty()) {
        c_.ask(us + S("フォルダが不明です。") + kCrlf + us + S("は続行できません。"), S("致命的エラー"), kMbIconStop);
        outcome_ = RunOutcome::Stopped;
        return false;
    }
    c_.folders.app = un_.app;
    return true;
}

void Runs::dropPackageListEntry() {
    if (s_.programId.isEmpty()) return;
    const QString pkgs = c_.folders.win + S("TAVPKGS.INI");
    kv::ini::IniFile list(pkgs);
    if (list.hasSection(s_.programId) && c_.guard.allows(pkgs, Guard::Op::Write)) {
        list.removeSection(s_.programId);
        list.save();
    }
}

// A record names what was installed: nothing outside the folders it installed to is touched.
void Runs::chooseRoots() {
    un_.folders = NumberedValues(s_.desc, S("DeleteFolder"), S("Folder"));
    const QStringList candidates = QStringList(un_.folders) << un_.app;
    for (const QString& f : candidates)
        if (c_.guard.allows(f, Guard::Op::Delete)) un_.fileRoots << f;  // never a user or system folder
    un_.fileRoots << c_.folders.sys;
    un_.linkRoots = un_.fileRoots;
    un_.linkRoots << c_.folders.smn << c_.folders.sta << c_.folders.dsk << c_.folders.sup << c_.folders.sen
                  << c_.folders.cSta << c_.folders.cDsk << c_.folders.cSup;
}

bool Runs::insideRecord(const QString& path, const QStringList& roots) const {
    const QString p = CleanPath(path);
    for (const QString& r : roots) {
        const QString root = AsFolder(r);
        if (root.size() > 1 && p.startsWith(root)) return true;
    }
    return false;
}

// [DeleteFile], then [AddDeleteFile] (whose failures are not reported).
void Runs::deleteFiles() {
    status_ += S("ファイルの") + s_.unSetupString + S("処理．．．");
    step_ = S("完了");
    for (int pass = 0; pass < 2; ++pass) {
        const bool reported = pass == 0;
        for (const QString& raw : NumberedValues(s_.desc, reported ? S("DeleteFile") : S("AddDeleteFile"), S("File"))) {
            const PathItem item = SplitPathItem(raw);
            if (!insideRecord(item.path, un_.fileRoots)) {
                if (reported) fail(S("<File> "), item.path, kAccessDenied);
                continue;
            }
            QString options = item.options;
            QString note;
            int r = deleteRecordedFile(item.path, options, &un_.answer);
            if (r < 0) { options += S("/L"); r = 0; }
            const QFileInfo fi(item.path);
            if ((fi.exists() || fi.isSymLink()) && !HasWildcard(item.path) && !HasOption(options, 'L')) {
                if (r == 0) r = kAccessDenied;
                if (HasOption(options, 'F') && DeleteAtRestart(c_, item.path)) {
                    un_.scheduled = true;
                    note = S("(追加情報)このファイルはWindowsの再起動後に削除が試行されます。") + kCrlf;
                }
            }
            if (r != 0 && reported) {
                errorLog += S("<File> ") + item.path + kCrlf + ErrorText(r) + note + kCrlf;
                step_ = S("一部失敗");
                ++failureCount;
            }
            show();
        }
    }
}

// 0 deleted (or nothing to do), -1 kept on purpose (the caller adds "/L"), else the code.
int Runs::deleteRecordedFile(const QString& file, QString options, QString* answer) {
    if (GetSharedCount(c_.registry, file) == 0) {
        if (HasOption(options, 'C')) {
            if (c_.ask(file + kCrlf + kCrlf + S("このファイルを削除してもよろしいですか？") + kCrlf + kCrlf + S("<<　注意　>>") + kCrlf +
                           S("DLL/OCXなどは他のプログラムでも使用される可能性があります。") + kCrlf +
                           S("確実に使用されないことがわかっている場合のみ削除してください。"),
                       S("ファイル削除の確認"), kMbYesNo | kMbIconQuestion) != kIdYes)
                return -1;
            return DeleteOneFile(c_, file);
        }
        if (HasOption(options, 'L')) return 0;
        if (IsComFile(file) && (file.contains(c_.folders.win, Qt::CaseInsensitive) || file.contains(c_.folders.sys, Qt::CaseInsensitive))) {
            if (c_.ask(file + kCrlf + kCrlf + S("このDLL/OCXファイルは、共有登録されていませんが、") + kCrlf +
                           S("今後、他のプログラムで使われる可能性があります。") + kCrlf + S("このファイルを削除してもよろしいですか？"),
                       S("ファイル削除の確認"), kMbYesNo | kMbIconQuestion) != kIdYes)
                return -1;
        }
        return DeleteOneFile(c_, file);
    }
    if (!HasOption(options, 'S')) return -1;
    // Other programs still count it: one count less, and the file stays without a word.
    if (ChangeSharedCount(c_.registry, file, false) != 0) return -1;
    if (*answer != S("Delete") && *answer != S("Save"))
        *answer = v_.askShared(file + kCrlf + kCrlf + S("この共有ファイルは、現在、他のどのプログラムからも使われていません。") + kCrlf +
                               S("しかし、今後、他のプログラムで使われる可能性があります。") + kCrlf + S("このファイルを削除してもよろしいですか？"));
    if (*answer == S("Delete") || *answer == S("Yes")) return DeleteOneFile(c_, file);
    const QString kept = *answer;
    if (kept != S("Save")) answer->clear();
    return -1;  // "Save", "No", or closed without an answer: the file stays
}

void Runs::deleteShortcuts() {
    nextStep(S("ショートカットの") + s_.unSetupString + S("処理．．．"));
    for (const QString& link : NumberedValues(s_.desc, S("DeleteShortCut"), S("File"))) {
        if (!insideRecord(link, un_.linkRoots) || !link.endsWith(S(".desktop"))) {
            fail(S("<ShortCut> "), link, kAccessDenied);
            continue;
        }
        const int r = DeleteOneFile(c_, link);
        if (r != 0) fail(S("<ShortCut> "), link, r);
        const QString folder = AsFolder(QFileInfo(link).path());
        if (!c_.folders.isShellFolder(folder)) ClearFolder(c_, folder, {});
    }
}

// Last to first; a folder inside the installation folder is cleared with the chosen patterns.
void Runs::deleteFolders() {
    nextStep(S("フォルダの") + s_.unSetupString + S("処理．．．"));
    for (qsizetype i = un_.folders.size() - 1; i >= 0; --i) {
        const QString folder = un_.folders[i];
        int r;
        if (folder.contains(un_.app, Qt::CaseInsensitive)) {
            r = ClearFolder(c_, folder, un_.deleteAll ? S("*|") : un_.patterns);
            if (un_.deleteAll) r = 0;
        } else {
            r = ClearFolder(c_, folder, {});
        }
        if (r == kFileNotFound) r = 0;  // already gone with an earlier one
        if (r != 0) fail(S("<Folder> "), folder, r);
    }
}

void Runs::deleteRegistryKeys() {
    nextStep(S("レジストリの") + s_.unSetupString + S("処理．．．"));
    for (const QString& k : NumberedValues(s_.desc, S("DeleteRegistry"), S("Key"))) {
        const RegKey key = SplitRegKey(k);
        c_.registry.deleteKey(key.root, key.key);
    }
}

void Runs::restoreAssociations() {
    nextStep(S("関連付けの") + s_.unSetupString + S("処理．．．"));
    for (int n = 1; n <= 20; ++n) {
        const QString v = s_.desc.readString(S("RestoreRelate"), S("Key%1").arg(n), {});
        if (v.isEmpty()) break;
        const QString ext = v.section(',', 0, 0);
        QString previous = v.section(',', 1);
        if (!previous.isEmpty() && c_.registry.keyExists(Root::ClassesRoot, '.' + ext)) {
            c_.registry.setValue(Root::ClassesRoot, '.' + ext, {}, RegValue::str(previous));
        } else {
            previous.clear();
            c_.registry.deleteKey(Root::ClassesRoot, '.' + ext);
        }
        if (previous.compare(ext + S("_auto_file"), Qt::CaseInsensitive) != 0)
            c_.registry.deleteKey(Root::ClassesRoot, ext + S("_auto_file"));
    }
}

void Runs::deleteUninstallEntry() {
    nextStep(S("「プログラム(アプリケーション)の追加と削除」の処理．．．"));
    const QString entry = s_.desc.readString(S("UnSetupRegistryKey"), S("Key"), {});
    if (!entry.isEmpty()) c_.registry.deleteKey(Root::LocalMachine, entry);
}

void Runs::deleteInstallFolder() {
    const QString& app = un_.app;
    nextStep(s_.setupString + S("フォルダの") + s_.unSetupString + S("処理．．．"));
    const bool isProtected = c_.folders.isShellFolder(app) || !c_.guard.allows(app, Guard::Op::Delete);
    if (!isProtected) {
        const int r = ClearFolder(c_, app, un_.deleteAll ? S("*|") : un_.patterns);
        if (r != 0) {
            errorLog += S("<SetupFolder> ") + app + kCrlf;
            if (r == kDirNotEmpty || r == kAccessDenied)
                errorLog += (un_.deleteAll ? S("全ファイル・フォルダの削除を試みましたが、エラーが発生したため、") : S("ファイル・フォルダが残っているため、")) +
                            s_.setupString + S("フォルダを削除できませんでした。エクスプローラなどから、直接削除してください。") + kCrlf + kCrlf;
            else
                errorLog += ErrorText(r) + kCrlf;
            step_ = S("一部失敗");
            ++failureCount;
        }
    }
    closeStep();
}

// Failures and the completion text.
void Runs::offerUninstallDetails() {
    const QString us = s_.unSetupString;
    if (failureCount > 0) {
        status_ += S("《情報》") + us + S("の過程で、一部の処理が失敗しました。") + kCrlf;
        show();
        if (c_.ask(us + S("の過程で、一部の処理が失敗しました。") + kCrlf + S("詳細を表示しますか？"), S("情報"), kMbYesNo | kMbIconExclamation) == kIdYes)
            v_.showDetails(S("削除処理失敗　詳細表示"), errorLog);
    }
    status_ += kCrlf + S("【処理完了】") + kCrlf + S("　「次へ(N)」をクリックして、") + us + S("を完了してください。") + kCrlf;
    show();
    v_.waitForNext();
}

// The final page, then the restart. A scheduled delete (a flag, not a search of the log) asks
// for the restart.
void Runs::finishUninstall() {
    const QString us = s_.unSetupString;
    const bool scheduled = un_.scheduled;
    restartNeeded = restartOffered = scheduled;
    const QString message = scheduled ? S("　") + us + RestartMessage() : us + S("を完了しました。");
    const QString opt1 = scheduled ? S("はい、Windowsを再起動します。(&Y)") : S("アンインストーラを終了します。(&Y)");
    const QString opt2 = scheduled ? S("いいえ、Windowsは再起動せずに、アンインストーラーを終了します。(&N)") : QString();
    const int choice = v_.finalPage(message, opt1, opt2, us + S("完了(&E)"));
    if (restartNeeded && choice == 2) restartNeeded = false;
    if (restartNeeded) restarter_.reboot();
}

}  // namespace kv::setup
