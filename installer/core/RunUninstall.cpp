// The uninstallation run, one function per step.
#include <unistd.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "installer/core/Description.h"
#include "installer/core/Errors.h"
#include "installer/core/Pending.h"
#include "installer/core/Run.h"
#include "installer/core/RunTexts.h"
#include "installer/core/StrOp.h"
#include "platform/odbc/dsn.h"

namespace kv::setup {

RunOutcome Runs::uninstall() {
    un_ = UninstallRun{};
    outcome_ = RunOutcome::Finished;
    if (!beginUninstall()) return outcome_;
    dropPackageListEntry();
    readFolders();
    deleteFiles();
    deleteShortcuts();
    deleteFolders();
    deleteRegistryKeys();
    restoreAssociations();
    deleteUninstallEntry();
    removeDataSourcesAndBus();
    deleteInstallFolder();
    removeFoldersAbove();
    tidyAfterwards();
    s_.finishWork();
    offerUninstallDetails();
    finishUninstall();
    return RunOutcome::Finished;
}

bool Runs::beginUninstall() {
    const QString us = s_.unSetupString;
    errorLog.clear();
    failureCount = 0;
    failedSteps.clear();
    incomplete = false;
    restartNeeded = restartOffered = false;
    status_ = us + S("を行っています。") + kCrlf + kCrlf + S("【処理状況】") + kCrlf;
    step_.clear();
    un_.deleteAll = s_.deleteAll && s_.desktop.ticked;
    if (!s_.deleteAll && s_.desktop.ticked) un_.patterns += S("*.INI|");
    if (!s_.deleteAll && s_.startMenu.ticked) un_.patterns += S("*.GID|");
    v_.begin();
    show();
    un_.app = s_.folder;
    QString problem = un_.app.isEmpty() ? us + S("フォルダが不明です。") : s_.recordProblem();
    if (problem.isEmpty() && !c_.setInstallFolder(un_.app)) problem = ErrorText(kProtectedFolder);
    if (!problem.isEmpty()) {
        c_.ask(problem + kCrlf + us + S("は続行できません。"), S("致命的エラー"), kMbIconStop);
        outcome_ = RunOutcome::Stopped;
        return false;
    }
    // The record goes last, after everything it names. Until then its copy, kept in the
    // installer's folder, lets the same command finish a run killed after the record went.
    un_.record = Guard::resolve(s_.argPath, true);
    un_.kept = KeptRecordFile(c_.folders, s_.argPath);
    const kv::file::ReadResult kept = ReadOwnFile(un_.kept);
    const auto copy = ReadPrivateFile(s_.descriptionCopy);
    if (!kept.ok() && !kept.missing()) {
        // Something else in the copy's place (a pipe, a file too large or not the installer's) is
        // neither read nor replaced.
        c_.ask(kv::file::UnreadableFileText(un_.kept, kept.reason) + kCrlf + us + S("情報の控えを読めないため、何も削除せずに") + us + S("を中止します。"),
               S("致命的エラー"), kMbIconStop);
        outcome_ = RunOutcome::Stopped;
        return false;
    }
    if (copy && (!kept.ok() || kept.bytes != *copy)) {
        errno = 0;
        int r = MakeFolders(c_, c_.folders.win) ? kOk : writeFailure();
        if (r == kOk) r = WriteNotedFile(c_, un_.kept, *copy, 0600);
        if (r != kOk) {
            // Without the copy a run killed after the record went could not be finished.
            c_.ask(un_.kept + kCrlf + ErrorText(r) + kCrlf + us + S("情報の控えを書き込めないため、何も削除せずに") + us +
                       S("を中止します。"), S("致命的エラー"), kMbIconStop);
            outcome_ = RunOutcome::Stopped;
            return false;
        }
    }
    return true;
}

void Runs::dropPackageListEntry() {
    if (s_.programId.isEmpty()) return;
    const QString pkgs = c_.folders.win + S("TAVPKGS.INI");
    kv::ini::IniFile list(pkgs);
    if (!list.hasSection(s_.programId)) return;
    list.removeSection(s_.programId);
    errno = 0;
    if (const int g = c_.guard.check(pkgs, Guard::Op::Write)) fail(S("<SetupFile> "), pkgs, g);
    else if (!list.save()) fail(S("<SetupFile> "), pkgs, writeFailure());
}

// What the installation made: its folder unless the record says it was there before, and the
// folders it created inside it.
void Runs::readFolders() {
    un_.folders = NumberedValues(s_.desc, S("DeleteFolder"), S("Folder"));
    un_.sums = ReadSums(s_.desc);
    for (const QString& f : NumberedValues(s_.desc, S("FoundFolder"), S("Folder"))) un_.found << Guard::resolve(f, true);
    const QString app = Guard::resolve(un_.app, true);
    un_.appCreated = !un_.found.contains(app);
    if (un_.appCreated) un_.created << app;
    for (const QString& f : un_.folders) {
        const QString p = Guard::resolve(f, true);
        if (Guard::isSameOrBelow(p, app) && !un_.found.contains(p)) un_.created << p;
    }
}

// [DeleteFile], then [AddDeleteFile] (whose failures are not reported, its refusals are).
void Runs::deleteFiles() {
    status_ += S("ファイルの") + s_.unSetupString + S("処理．．．");
    step_ = S("完了");
    for (const QString& raw : NumberedValues(s_.desc, S("DeleteFile"), S("File"))) deleteFile(raw, true);
    for (const QString& raw : NumberedValues(s_.desc, S("AddDeleteFile"), S("File"))) deleteFile(raw, false);
}

void Runs::deleteFile(const QString& raw, bool reported) {
    const PathItem item = SplitPathItem(raw);
    const QString& path = item.path;
    if (!HasWildcard(path) && Guard::resolve(path, true) == un_.record) {
        un_.recordListed = true;  // it goes last (deleteInstallFolder)
        return;
    }
    int refusal = c_.guard.checkForPackage(path, Guard::Op::Delete);
    if (refusal == kOk) refusal = launcherRefusal(path);
    if (refusal == kOk && HasWildcard(path) && !insideCreated(QFileInfo(path).path(), un_.created, un_.found))
        refusal = kNotCreated;
    if (refusal != kOk) {
        fail(S("<File> "), path, refusal);
        return;
    }
    QString options = item.options;
    QString note;
    // A line names files: a folder in its place (or a line cut short to a folder's name) keeps what is in it.
    const QFileInfo named(path);
    if (!HasWildcard(path) && named.isDir() && !named.isSymLink()) {
        fail(S("<File> "), path, kFolderInList);
        return;
    }
    int r = deleteRecordedFile(path, options, &un_.answer);
    if (r < 0) { options += S("/L"); r = 0; }
    if (r == kFileNotFound) r = kOk;  // gone already (a run killed on the way)
    const QFileInfo fi(path);
    const bool remains = HasWildcard(path) ? r != kOk : fi.exists() || fi.isSymLink();
    if (remains && !HasOption(options, 'L')) {
        if (r == kOk) r = kAccessDenied;
        // In use (a running program's file) or marked /F: it goes at the next start.
        if ((r == kSharingViolation || HasOption(options, 'F')) && DeleteAtRestart(c_, path)) {
            un_.scheduled = true;
            un_.waiting << Guard::resolve(path);
            note = S("(追加情報)このファイルは次のログイン時に削除が試行されます。") + kCrlf;
        }
    }
    // What waits for the next start is said, of the extra files too (a running station's database);
    // only what neither went nor waits leaves the uninstallation unfinished.
    if (r != 0 && (reported || !note.isEmpty())) {
        errorLog += S("<File> ") + path + kCrlf + ErrorText(r) + note + kCrlf;
        step_ = S("一部失敗");
        ++failureCount;
        if (note.isEmpty()) failedSteps << S("ファイルの削除");
        un_.retry = un_.retry || (note.isEmpty() && !IsRefusal(r));
    }
    show();
}

// A registered program unregisters itself before it goes (the barcode maker's bus service); a
// link in its place is removed as a link, never started.
int Runs::deleteOne(const QString& file, const QString& options) {
    const QFileInfo fi(file);
    if (HasOption(options, 'R') && !IsComFile(file) && fi.isFile() && !fi.isSymLink() && fi.isExecutable())
        RegisterComFile(c_, file, false);
    return DeleteOneFile(c_, file, true);
}

bool Runs::scheduleFolder(const QString& folder, bool everything) {
    const QString p = Guard::resolve(folder, true);
    bool waits = IsInUse(folder);
    for (const QString& w : un_.waiting) waits = waits || Guard::isSameOrBelow(w, p);
    if (!waits) return false;
    if (everything) DeleteAtRestart(c_, AsFolder(folder) + S("*"));
    if (!RemoveAtRestart(c_, folder)) return false;
    un_.scheduled = true;
    un_.waiting << p;
    return true;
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
            return deleteOne(file, options);
        }
        if (HasOption(options, 'L')) return 0;
        if (IsComFile(file) && (file.contains(c_.folders.win, Qt::CaseInsensitive) || file.contains(c_.folders.sys, Qt::CaseInsensitive))) {
            if (c_.ask(file + kCrlf + kCrlf + S("このDLL/OCXファイルは、共有登録されていませんが、") + kCrlf +
                           S("今後、他のプログラムで使われる可能性があります。") + kCrlf + S("このファイルを削除してもよろしいですか？"),
                       S("ファイル削除の確認"), kMbYesNo | kMbIconQuestion) != kIdYes)
                return -1;
        }
        return deleteOne(file, options);
    }
    if (!HasOption(options, 'S')) return -1;
    // Other programs still count it: one count less, and the file stays without a word.
    if (ChangeSharedCount(c_.registry, file, false) != 0) return -1;
    if (*answer != S("Delete") && *answer != S("Save"))
        *answer = v_.askShared(file + kCrlf + kCrlf + S("この共有ファイルは、現在、他のどのプログラムからも使われていません。") + kCrlf +
                               S("しかし、今後、他のプログラムで使われる可能性があります。") + kCrlf + S("このファイルを削除してもよろしいですか？"));
    if (*answer == S("Delete") || *answer == S("Yes")) return deleteOne(file, options);
    const QString kept = *answer;
    if (kept != S("Save")) answer->clear();
    return -1;  // "Save", "No", or closed without an answer: the file stays
}

void Runs::deleteShortcuts() {
    nextStep(S("ショートカットの") + s_.unSetupString + S("処理．．．"));
    for (const QString& link : NumberedValues(s_.desc, S("DeleteShortCut"), S("File"))) {
        const bool launcher = link.endsWith(S(".desktop")) || link.endsWith(S(".directory")) || link.endsWith(S(".menu"));
        int refusal = launcher ? c_.guard.checkForPackage(link, Guard::Op::Delete) : kNotAnEntry;
        if (refusal == kOk) refusal = launcherRefusal(link);
        if (refusal != kOk) {
            fail(S("<ShortCut> "), link, refusal);
            continue;
        }
        const int r = DeleteOneFile(c_, link);
        if (r != 0 && r != kFileNotFound) fail(S("<ShortCut> "), link, r);
        // The menu's own places go only when the installation made them (removeFoldersAbove).
        const QString folder = AsFolder(QFileInfo(link).path());
        if (!c_.folders.isShellFolder(folder) && !c_.folders.launcherPlaces().contains(folder)) ClearFolder(c_, folder, {});
    }
}

// Last to first. A folder the installation made inside its folder is cleared with the chosen
// patterns; any other is removed only when empty; one that was there before stays as it is.
void Runs::deleteFolders() {
    nextStep(S("フォルダの") + s_.unSetupString + S("処理．．．"));
    for (qsizetype i = un_.folders.size() - 1; i >= 0; --i) {
        const QString folder = un_.folders[i];
        const QString p = Guard::resolve(folder, true);
        if (un_.found.contains(p)) continue;
        int r = c_.guard.checkForPackage(folder, Guard::Op::RemoveEmpty);
        const bool clear = r == kOk && un_.created.contains(p);
        if (r == kOk) r = ClearFolder(c_, folder, clear ? (un_.deleteAll ? S("*|") : un_.patterns) : QString());
        if (r == kDirNotEmpty && scheduleFolder(folder, clear && un_.deleteAll)) r = kOk;
        if (clear && un_.deleteAll) r = kOk;
        if (r == kFileNotFound) r = kOk;  // already gone with an earlier one
        if (r != kOk) fail(S("<Folder> "), folder, r);
    }
}

void Runs::deleteRegistryKeys() {
    nextStep(S("レジストリの") + s_.unSetupString + S("処理．．．"));
    for (const QString& k : NumberedValues(s_.desc, S("DeleteRegistry"), S("Key"))) {
        const RegKey key = SplitRegKey(k);
        removeKey(key.root, key.key, k);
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
            errno = 0;
            if (!c_.registry.setValue(Root::ClassesRoot, '.' + ext, {}, RegValue::str(previous)))
                fail(S("<Registry> "), S("(Class)") + '.' + ext, writeFailure(), c_.registry.refusalText());
        } else {
            previous.clear();
            removeKey(Root::ClassesRoot, '.' + ext, S("(Class)") + '.' + ext);
        }
        if (previous.compare(ext + S("_auto_file"), Qt::CaseInsensitive) != 0)
            removeKey(Root::ClassesRoot, ext + S("_auto_file"), S("(Class)") + ext + S("_auto_file"));
    }
}

void Runs::deleteUninstallEntry() {
    nextStep(s_.unSetupString + S("情報の処理．．．"));
    const QString entry = s_.desc.readString(S("UnSetupRegistryKey"), S("Key"), {});
    if (!entry.isEmpty()) removeKey(Root::LocalMachine, entry, S("(Local)") + entry);
}

// A key already gone, or one never deleted (a shallow key), is no failure; a key left is.
void Runs::removeKey(Root root, const QString& key, const QString& shown) {
    errno = 0;
    if (!c_.registry.mayDelete(root, key) || !c_.registry.keyExists(root, key) || c_.registry.deleteKey(root, key)) return;
    fail(S("<Registry> "), shown, writeFailure(), c_.registry.refusalText());
}

void Runs::deleteInstallFolder() {
    const QString& app = un_.app;
    nextStep(s_.setupString + S("フォルダの") + s_.unSetupString + S("処理．．．"));
    // After a failed step the record stays, and with it the folder: once the cause is gone, the
    // same command finishes the uninstallation. (What the guard refused, it would refuse again.)
    if (un_.retry) {
        closeStep();
        return;
    }
    if (un_.recordListed) {
        const int r = DeleteOneFile(c_, s_.argPath);
        if (r != kOk && r != kFileNotFound) fail(S("<File> "), s_.argPath, r);
    }
    // A folder that was there before keeps what the installation did not make.
    const bool isProtected = !un_.appCreated || c_.folders.isShellFolder(app) || !c_.guard.allows(app, Guard::Op::Delete);
    if (!isProtected) {
        int r = ClearFolder(c_, app, un_.deleteAll ? S("*|") : un_.patterns);
        if (r == kFileNotFound) r = kOk;  // gone with the folders the installation made
        if (r == kDirNotEmpty && scheduleFolder(app, un_.deleteAll)) {
            errorLog += S("<SetupFolder> ") + app + kCrlf + S("(追加情報)このフォルダは使用中のファイルが削除された後、次のログイン時に削除が試行されます。") +
                        kCrlf + kCrlf;
            step_ = S("一部失敗");
            ++failureCount;
        } else if (r != 0) {
            errorLog += S("<SetupFolder> ") + app + kCrlf;
            if (r == kDirNotEmpty || r == kAccessDenied)
                errorLog += (un_.deleteAll ? S("全ファイル・フォルダの削除を試みましたが、エラーが発生したため、") : S("ファイル・フォルダが残っているため、")) +
                            s_.setupString + S("フォルダを削除できませんでした。ファイルマネージャなどから、直接削除してください。") + kCrlf + kCrlf;
            else
                errorLog += ErrorText(r) + kCrlf;
            step_ = S("一部失敗");
            ++failureCount;
            failedSteps << S("インストールフォルダの削除");
            un_.retry = true;
        }
    }
    closeStep();
}

// The folders made to hold the installation folder or the menu files go when empty; while what is
// below them waits for the next login, they wait with it.
void Runs::removeFoldersAbove() {
    QStringList above = NumberedValues(s_.desc, S("MadeAbove"), S("Folder"));
    std::sort(above.begin(), above.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& f : above)
        if (RemoveFolderAbove(c_, f) == kDirNotEmpty && un_.scheduled) Pending(c_).addRemoveAbove(CleanPath(f));
}

// What the installation leaves outside its folder, while its record still says so: the user's
// data sources of its database and the bus services folder it made (when empty).
void Runs::removeDataSourcesAndBus() {
    // The user's data source file goes when the installation's data sources were all it held;
    // where the user has none, none is read (unixODBC would make an empty one).
    const QString odbcIni = qEnvironmentVariableIsSet("ODBCINI") ? qEnvironmentVariable("ODBCINI") : c_.folders.home + S("/.odbc.ini");
    const QFileInfo odbc(odbcIni);
    const bool held = odbc.isFile() && !odbc.isSymLink() && odbc.size() > 0;
    if (held && !kv::odbc::removeUserDataSourcesIn(Guard::resolve(un_.app, true)).isEmpty() && QFileInfo(odbcIni).size() == 0 &&
        c_.guard.allows(odbcIni, Guard::Op::Delete))
        QFile::remove(odbcIni);
    const QString bus = c_.folders.dataHome + S("/dbus-1");
    const int made = s_.desc.readInteger(S("Extend"), S("MadeBusFolders"), 0);
    for (const QString& folder : {bus + S("/services"), bus})
        if ((folder == bus ? made >= 2 : made >= 1) && c_.guard.allows(folder, Guard::Op::RemoveEmpty))
            rmdir(QFile::encodeName(folder).constData());
}

// The installer's own folders once no installation, pending work, shared component or registry
// value is left; the kept copy of the record goes with them (or alone, when work waits), and
// last the folders made to hold them.
void Runs::tidyAfterwards() {
    // A run with a failed step keeps the copy too: the same command finishes it by the copy when
    // the record went (the installation folder that could not be removed).
    if (un_.retry) return;
    if (!TidyInstallerFolder(c_, un_.kept) && QFileInfo::exists(un_.kept)) DeleteOneFile(c_, un_.kept);
    removeFoldersAbove();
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
    incomplete = !failedSteps.isEmpty();
    if (incomplete)
        status_ += kCrlf + S("【処理終了】") + kCrlf + S("　") + us + S("は完了していません。") + kCrlf + S("　「次へ(N)」をクリックして、") + us +
                   S("を終了してください。") + kCrlf;
    else
        status_ += kCrlf + S("【処理完了】") + kCrlf + S("　「次へ(N)」をクリックして、") + us + S("を完了してください。") + kCrlf;
    show();
    v_.waitForNext();
}

// What was not removed, and what to do about it: it stays until the user removes it.
QString Runs::unfinishedUninstallMessage() const {
    if (un_.retry)
        return failedStepsText(s_.unSetupString) + kCrlf + S("失敗の詳細を確かめ、原因(フォルダの書き込み権限など)を取り除いてから、もう一度次のコマンドを実行すると、残りの処理を行って") +
               s_.unSetupString + S("を完了します。") + kCrlf + UninstallCommand(c_.folders, s_.argPath);
    return failedStepsText(s_.unSetupString) + kCrlf + S("失敗の詳細を確かめてください。残ったファイルやフォルダは、不要であればファイルマネージャなどから直接削除してください。");
}

// The final page, then the restart. A scheduled delete (a flag, not a search of the log) asks
// for the restart.
void Runs::finishUninstall() {
    const QString us = s_.unSetupString;
    const bool scheduled = un_.scheduled;
    restartNeeded = restartOffered = scheduled;
    QString message = scheduled ? S("　") + us + RestartMessage() : us + S("を完了しました。");
    if (incomplete) message = unfinishedUninstallMessage() + (scheduled ? kCrlf + kCrlf + S("　") + us + RestartMessage() : QString());
    const QString opt1 = scheduled ? LogoutOption(true, {}) : S("アンインストーラを終了します。(&Y)");
    const QString opt2 = scheduled ? LogoutOption(false, S("アンインストーラーを終了します")) : QString();
    const int choice = v_.finalPage(message, opt1, opt2, us + (incomplete ? S("終了(&E)") : S("完了(&E)")));
    if (restartNeeded && choice == 2) restartNeeded = false;
    if (restartNeeded) restart();
}

}  // namespace kv::setup
