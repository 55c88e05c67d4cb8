#include "installer/core/Run.h"

#include <QDir>
#include <QFileInfo>

#include "installer/core/Description.h"
#include "installer/core/Errors.h"
#include "installer/core/StrOp.h"

namespace kv::setup {
namespace {

const QString kCrlf = QStringLiteral("\r\n");
const QString S(const char* utf8) { return QString::fromUtf8(utf8); }

enum List { kFolders, kFiles, kShortCuts, kRegistry, kAddFiles };
const char* kSections[] = {"DeleteFolder", "DeleteFile", "DeleteShortCut", "DeleteRegistry", "AddDeleteFile"};
const char* kBases[] = {"Folder", "File", "File", "Key", "File"};

const QString kRestartMessage =
    S("を完了するには、Windowsを再起動する必要があります。") + kCrlf + kCrlf +
    S("　Windowsの再起動を選択した場合、現在稼動している他のプログラムは強制的に終了され、") +
    S("かつ、終了後プログラムは実行されませんので、十分にご注意ください。");

}  // namespace

Runs::Runs(Session& session, RunView& view, Restarter& restarter)
    : s_(session), v_(view), restarter_(restarter), c_(*session.ctx) {}

void Runs::show(const QString& detail) {
    v_.showStatus(detail.isEmpty() ? status_ : status_ + kCrlf + detail);
}

void Runs::closeStep() {
    status_ += step_ + kCrlf;
    step_ = S("完了");
    show();
}

QString Runs::expand(const QString& s) const { return c_.folders.expand(s); }

RunOutcome Runs::install(const InstallChoices& choices) {
    const QString ss = s_.setupString, us = s_.unSetupString;
    const kv::ini::IniFile& d = s_.desc;
    auto stop = [&] {
        c_.ask(ss + S("を続行できませんでした。"), ss + S("中止"), kMbIconStop);
        return RunOutcome::Stopped;
    };
    errorLog.clear();
    failureCount = 0;
    restartNeeded = restartOffered = false;
    bool lockedReplaced = false;
    v_.begin();
    status_ = ss + S("を開始します．．．") + kCrlf + kCrlf;
    show();
    v_.pause(1000);
    status_ = ss + S("の情報を作成しています．．．");
    step_ = S("完了");
    show();

    // Associations to make.
    QList<QPair<QString, QString>> relations;
    for (int n = 1; n <= 20; ++n) {
        const QString name = d.readString(S("Relate"), S("Name%1").arg(n), {});
        const QString file = d.readString(S("Relate"), S("File%1").arg(n), {});
        if (!name.isEmpty() && !file.isEmpty()) relations.push_back({name, file});
    }
    closeStep();
    v_.pause(s_.setupSpeed);

    // Sizes of the sources (64-bit).
    status_ += ss + S("に必要な容量を調べています．．．");
    show();
    if (v_.aborted()) return RunOutcome::Aborted;
    v_.pause(s_.setupSpeed);
    const QStringList copyEntries = NumberedValues(d, S("CopyFile"), S("File"));
    qint64 totalBytes = 0;
    bool sizesKnown = true;
    for (const QString& raw : copyEntries) {
        const CopyEntry e = ParseCopyEntry(expand(raw), c_.folders.source);
        const QFileInfo fi(e.source);
        if (fi.isFile()) totalBytes += std::max<qint64>(fi.size(), 1);
        else sizesKnown = false;
    }
    closeStep();

    if (sizesKnown) {
        status_ += S("ディスクの空き容量をチェックしています．．．");
        show();
        const qint64 free = GetFreeSpace(choices.folder);
        if (free <= totalBytes) {
            QString text;
            if (free >= 0) {
                text = S("ディスクの空き容量が不足しているため、エラーになる可能性があります。") + kCrlf + S("このまま") + ss + S("を続行しますか？");
                step_ = S("不足の可能性あり");
            } else {
                text = S("ディスクの空き容量取得関数が失敗しました。") + kCrlf + ss + S("に必要なディスク容量は ") + QString::number(totalBytes) +
                       S("Byteです。") + kCrlf + S("空き容量があるようであれば、") + ss + S("を続行してください。") + kCrlf + kCrlf + ss + S("を続行しますか？");
                step_ = S("関数失敗");
            }
            if (c_.ask(text, S("空き容量チェックエラー"), kMbYesNo | kMbIconExclamation) != kIdYes) return stop();
        }
        closeStep();
        v_.pause(s_.setupSpeed);
    }

    // The installation folder.
    status_ += ss + S("フォルダをチェックしています．．．");
    show();
    if (v_.aborted()) return RunOutcome::Aborted;
    const QString app = AsFolder(choices.folder);
    if (!FolderExists(app)) {
        if (c_.ask(app + kCrlf + kCrlf + S("このフォルダは存在しません。作成してもよろしいですか？"), S("フォルダ作成"),
                   kMbYesNo | kMbIconQuestion) != kIdYes)
            return stop();
        if (!MakeFolders(c_, app)) {
            c_.ask(ss + S("フォルダの作成に失敗しました。") + kCrlf + kCrlf + S("プログラム作者へご報告ください。"), S("致命的エラー"), kMbIconStop);
            step_ = S("作成失敗");
            return stop();
        }
    }
    c_.folders.app = app;
    c_.folders.set = c_.folders.boo;
    closeStep();

    // An earlier installation in the same folder: its lists and saved associations carry over.
    const QString prevRecord = app + S("UNSETUP.INI");
    const QString oldCopy = c_.workFolder + S("UNSETUPB.INI");
    QStringList lists[5];
    QStringList restore;
    if (QFileInfo::exists(prevRecord)) {
        CopyOneFile(c_, prevRecord, oldCopy);
        const kv::ini::IniFile prev(prevRecord);
        for (int n = 1; n <= 20; ++n) {
            const QString v = prev.readString(S("RestoreRelate"), S("Key%1").arg(n), {});
            if (v.isEmpty()) continue;
            bool present = false;
            for (const QString& r : restore) present = present || r.compare(v, Qt::CaseInsensitive) == 0;
            if (!present && restore.size() < 20) restore << v;
        }
        const kv::ini::IniFile old(oldCopy);
        for (int l = 0; l < 5; ++l) lists[l] = NumberedValues(old, S(kSections[l]), S(kBases[l]));
    }

    // Folders.
    v_.setAbortEnabled(true);
    status_ += S("フォルダを作成しています．．．");
    show();
    for (const QString& raw : NumberedValues(d, S("MakeFolder"), S("Folder"))) {
        const QString folder = AsFolder(expand(AddPathDelim(raw, 'B')));
        show(S("【作成中】 -> ") + folder);
        if (v_.aborted()) return RunOutcome::Aborted;
        const int r = MakeOneFolder(c_, folder);
        if (r == kOk || r == kAlreadyExists) {
            lists[kFolders] << folder;
        } else {
            errorLog += S("<Folder> ") + folder + kCrlf + ErrorText(r) + kCrlf;
            ++failureCount;
            step_ = S("一部失敗");
        }
        v_.pause(s_.setupSpeed);
    }
    closeStep();

    // Files.
    status_ += S("ファイルをコピーしています．．．");
    v_.showProgress(true, 0, S("0%(0/0)"));
    show();
    int diskNo = 1, done = 0, n = 0;
    qint64 doneBytes = 0;
    const int fileCount = int(copyEntries.size());
    for (const QString& raw : copyEntries) {
        ++n;
        CopyEntry e = ParseCopyEntry(expand(raw), c_.folders.source);
        const QString optionText = e.options.isEmpty() ? QString() : ',' + e.options;
        if (e.diskChange) {
            ++diskNo;
            do {
                if (c_.ask(S("%1枚目のディスクに交換してください。").arg(diskNo), S("ディスク交換"), kMbOkCancel | kMbIconInformation) != kIdOk) {
                    c_.ask(ss + S("を続行できませんでした。"), S("致命的エラー"), kMbIconStop);
                    return RunOutcome::Stopped;
                }
            } while (!QFileInfo::exists(e.source));
        }
        const QString compressedSource = e.source;
        QString source = e.source;
        if (!QFileInfo(source).isFile()) {
            show(S("【コピー元】") + source + kCrlf + S("【コピー先】") + e.target + kCrlf + S("ファイルが存在しないためコピーをスキップしています．．．"));
            if (v_.aborted()) return RunOutcome::Aborted;
            errorLog += S("<File> ") + source + kCrlf + S("コピー元のファイルが見つかりません。") + kCrlf + kCrlf;
            step_ = S("一部失敗");
            ++failureCount;
            ++done;
        } else {
            int result = kOk;
            bool expanded = true;
            if (e.compressed) {
                int err = 0;
                const auto lz = ExpandLzFile(c_, source, e.target, &err);
                if (lz) {
                    e.target = lz->target;
                    source = lz->tempFile;
                } else {
                    expanded = false;
                    result = err;  // a cut-short file is a failed copy
                }
            }
            show(S("【コピー元】") + QFileInfo(compressedSource).fileName() + kCrlf + S("【コピー先】") + e.target + kCrlf);
            if (v_.aborted()) return RunOutcome::Aborted;
            if (expanded) {
                bool copy = true;
                const QFileInfo target(e.target);
                if (target.exists() && !choices.overwrite)
                    copy = c_.ask(e.target + kCrlf + kCrlf + S("このファイルは既に存在します。") + kCrlf + S("上書きしてもよろしいですか？"),
                                  S("上書き確認"), kMbYesNo | kMbIconQuestion) == kIdYes;
                else if (target.exists())
                    copy = QFileInfo(source).lastModified() > target.lastModified();
                if (HasOption(e.options, 'S')) ChangeSharedCount(c_.registry, e.target, true);
                if (HasOption(e.options, 'W')) copy = true;
                // The system's own folders always exist on Windows; here they may not yet.
                const QString parent = AsFolder(QFileInfo(e.target).path());
                if (copy && !FolderExists(parent) && c_.folders.isShellFolder(parent)) MakeFolders(c_, parent);
                result = copy ? CopyOneFile(c_, source, e.target) : kOk;
            }
            ++done;
            if (HasOption(e.options, 'R') && QFileInfo::exists(e.target)) RegisterComFile(c_, e.target, true);
            if (result == kSharingViolation) {
                lockedReplaced = true;
                ReplaceAtRestart(c_, source, e.target);
                lists[kFiles] << e.target + optionText;
            } else if (result == kOk) {
                lists[kFiles] << e.target + optionText;
            } else {
                errorLog += S("<File> ") + e.target + kCrlf + ErrorText(result) + kCrlf;
                step_ = S("一部失敗");
                ++failureCount;
            }
            if (e.compressed && expanded) DeleteOneFile(c_, source);
            doneBytes += std::max<qint64>(QFileInfo(compressedSource).size(), 1);
        }
        const int percent = sizesKnown && totalBytes > 0 ? int(doneBytes * 100 / totalBytes) : n * 100 / std::max(1, fileCount);
        v_.showProgress(true, percent, S("%1%(%2/%3)").arg(percent).arg(done).arg(fileCount));
        show();
        if (v_.aborted()) return RunOutcome::Aborted;
        v_.pause(s_.setupSpeed);
    }
    if (lockedReplaced) step_ = step_.contains(S("一部失敗")) ? S("一部失敗・ロックファイルあり") : S("ロックファイルあり");
    closeStep();
    v_.showProgress(false, 0, {});
    lists[kFiles] << prevRecord;  // the record removes itself

    // Shortcuts.
    status_ += S("ショートカットを作成しています．．．");
    step_ = S("なし");
    show();
    for (int k = 1;; ++k) {
        const QString make = d.readString(S("ShortCut"), S("Make%1").arg(k), {});
        if (make.isEmpty()) break;
        const QString name = d.readString(S("ShortCut"), S("Name%1").arg(k), S("Default"));
        bool wanted = true;
        if (name.contains(S("Dsk)"), Qt::CaseInsensitive)) wanted = choices.desktop;
        else if (name.contains(S("Sta)"), Qt::CaseInsensitive) || name == S("Default")) wanted = choices.startMenu;
        else if (name.contains(S("Sup)"), Qt::CaseInsensitive)) wanted = choices.startUp;
        else if (name.contains(S("Sen)"), Qt::CaseInsensitive)) wanted = choices.sendTo;
        if (!wanted) continue;
        const QString m = expand(make);
        const QString args = GetField(m, ',', 2), target = GetField(m, ',', 1);
        QString link = name == S("Default") ? QFileInfo(target).fileName() : name;
        if (!link.contains('(') && !link.contains(')')) link = S("(Sta)") + link;
        link = expand(link);
        const QString work = GetField(link, ',', 2);
        link = GetField(link, ',', 1);
        show(S("【作成元】") + target + kCrlf + S("【作成先】") + RemovePathDelim(link, 'T') + kCrlf);
        if (v_.aborted()) return RunOutcome::Aborted;
        const QString written = MakeShortCut(c_, target, link, work, args);
        v_.pause(s_.setupSpeed);
        if (!written.isEmpty()) lists[kShortCuts] << written;  // a failed shortcut records nothing
        step_ = S("完了");
    }
    closeStep();

    // Registry values.
    status_ += S("レジストリキーを作成しています．．．");
    step_ = S("なし");
    show();
    for (int k = 1;; ++k) {
        const QString keyText = d.readString(S("Registry"), S("Key%1").arg(k), {});
        if (keyText.isEmpty()) break;
        show();
        if (v_.aborted()) return RunOutcome::Aborted;
        const RegKey key = SplitRegKey(keyText);
        bool keyOnly = false;
        const auto value = ParseRegistryValue(d.readString(S("Registry"), S("Value%1").arg(k), {}), c_.folders, &keyOnly);
        c_.registry.createKey(key.root, key.key);
        if (value) c_.registry.setValue(key.root, key.key, d.readString(S("Registry"), S("Name%1").arg(k), {}), *value);
        step_ = S("完了");
    }
    closeStep();

    // INI values.
    status_ += S("INIファイルを設定しています．．．");
    step_ = S("なし");
    show();
    for (const QString& raw : NumberedValues(d, S("IniFile"), S("Data"))) {
        show();
        if (v_.aborted()) return RunOutcome::Aborted;
        const QString data = expand(raw);
        const QString file = GetField(data, ',', 4);
        if (c_.guard.allows(file, Guard::Op::Write))
            kv::ini::WritePrivateProfileString(GetField(data, ',', 1), GetField(data, ',', 2), GetField(data, ',', 3), file);
        step_ = S("完了");
    }
    closeStep();

    lists[kRegistry] += NumberedValues(d, S("DeleteRegistry"), S("Key"));
    for (const QString& f : NumberedValues(d, S("AddDeleteFile"), S("File"))) lists[kAddFiles] << expand(f);

    // Associations.
    status_ += S("関連付けを設定しています．．．");
    step_ = S("なし");
    show();
    for (const auto& [name, file] : relations) {
        show();
        if (v_.aborted()) return RunOutcome::Aborted;
        const Relation r = ParseRelation(name, file, c_.folders);
        if (c_.ask(S("拡張子 *.") + r.extension + S(" を") + kCrlf + r.program + kCrlf + S("に関連付けします。よろしいですか？"),
                   S("関連付けの確認"), kMbYesNo | kMbIconQuestion) != kIdYes)
            continue;
        const QString dotKey = '.' + r.extension;
        c_.registry.createKey(Root::ClassesRoot, dotKey);
        bool saved = false;
        for (const QString& item : restore)
            saved = saved || GetField(item, ',', 1).compare(r.extension, Qt::CaseInsensitive) == 0;
        if (!saved && restore.size() < 20) {
            const auto previous = c_.registry.value(Root::ClassesRoot, dotKey, {});
            restore << r.extension + ',' + (previous ? previous->text : QString());
        }
        const QString cls = r.extension + S("_auto_file");
        c_.registry.setValue(Root::ClassesRoot, dotKey, {}, RegValue::str(cls));
        c_.registry.setValue(Root::ClassesRoot, cls, {}, RegValue::str(r.description));
        c_.registry.setValue(Root::ClassesRoot, cls + S("\\DefaultIcon"), {}, RegValue::str(r.icon));
        c_.registry.setValue(Root::ClassesRoot, cls + S("\\shell\\") + r.verb + S("\\command"), {}, RegValue::str(r.command));
        step_ = S("完了");
    }
    closeStep();

    // Records: from here the run is no longer aborted.
    status_ += us + S("情報を更新しています");
    step_ = S("．．．完了");
    show();
    v_.setAbortEnabled(false);
    const QString uninstaller = c_.folders.win + S("UNTAVSET.EXE");
    const QString ownCopy = c_.workFolder + S("SETUPB.EXE");
    if (!QFileInfo::exists(uninstaller) || QFileInfo(ownCopy).lastModified() > QFileInfo(uninstaller).lastModified()) {
        MakeFolders(c_, c_.folders.win);
        const int r = CopyOneFile(c_, ownCopy, uninstaller);
        if (r != kOk) {
            errorLog += S("<SetupFile> ") + uninstaller + kCrlf + ErrorText(r) + kCrlf;
            ++failureCount;
        }
    }
    if (!s_.programId.isEmpty() && c_.guard.allows(c_.folders.win + S("TAVPKGS.INI"), Guard::Op::Write))
        kv::ini::WritePrivateProfileString(s_.programId, S("Folder"), app, c_.folders.win + S("TAVPKGS.INI"));
    if (!s_.titleUnSetup.contains(S("Setup Only."), Qt::CaseInsensitive)) writeRecords(app, prevRecord, lists, restore);
    closeStep();

    // Failures, completion and the final page.
    if (failureCount > 0 &&
        c_.ask(S("フォルダの作成・ファイルのコピーで、一部の処理が失敗しました。") + kCrlf + S("詳細を表示しますか？"), S("警告"),
               kMbYesNo | kMbIconExclamation) == kIdYes)
        v_.showDetails(S("作成・コピー処理失敗　詳細表示"), errorLog);
    status_ += kCrlf + S("【処理完了】") + kCrlf;
    if (!s_.titleUnSetup.contains(S("Setup Only."), Qt::CaseInsensitive))
        status_ += S("　プログラムの") + us + S("は、「プログラム(アプリケーション)の追加と削除」から行うことができます。") + kCrlf;
    status_ += S("　「次へ(N)」をクリックして、") + ss + S("を完了してください。") + kCrlf;
    show();
    v_.waitForNext();

    QString file = d.readString(S("ExecuteFile"), S("File"), {});
    QString message;
    restartNeeded = lockedReplaced || file == S("WINDOWS_REBOOT");
    message = restartNeeded ? S("　") + ss + kRestartMessage : ss + S("を完了しました。");
    if (file == S("WINDOWS_REBOOT")) file.clear();
    file = expand(file);
    QString mode, parameters;
    if (file.contains(',')) {
        mode = GetField(file, ',', 3);
        parameters = GetField(file, ',', 2);
        file = GetField(file, ',', 1);
    }
    if (!file.isEmpty())
        message += kCrlf + kCrlf + S("【インストーラ終了後、以下のプログラムが実行されます。】") + kCrlf + file + parameters;
    QString opt1, opt2;
    if (restartNeeded) {
        opt1 = S("はい、Windowsを再起動します。(&Y)");
        opt2 = file.isEmpty() ? S("いいえ、Windowsは再起動せずに、インストーラーを終了します。(&N)")
                              : S("いいえ、Windowsは再起動せずに、プログラムを実行します。(&N)");
    } else {
        opt1 = file.isEmpty() ? S("インストーラを終了します。(&Y)") : S("インストーラを終了して、プログラムを実行します。(&Y)");
    }
    restartOffered = restartNeeded;
    const int choice = v_.finalPage(message, opt1, opt2, ss + S("完了(&E)"));
    if (restartNeeded && choice == 2) restartNeeded = false;
    if (restartNeeded) {
        restarter_.reboot();
    } else if (!file.isEmpty()) {
        const int r = mode == S("CreateProcess") ? RunProgram(c_, file, parameters, false) : OpenProgram(c_, file, parameters);
        if (r != 0)
            c_.ask(S("終了後プログラムの起動に失敗しました。") + kCrlf + S("iniファイルの記述ミスの可能性があります。") + kCrlf +
                       S("プログラム提供者へご報告ください。"), S("警告"), kMbIconExclamation);
    }
    return RunOutcome::Finished;
}

bool Runs::writeRecords(const QString& app, const QString& prevRecord, const QStringList lists[5], const QStringList& restore) {
    if (QFileInfo::exists(prevRecord)) DeleteOneFile(c_, prevRecord);
    kv::ini::IniFile rec;
    rec.writeString(S("Information"), S("Message1"), S("Tavsetplus UnSetup(UnInstall) Initialize File"));
    rec.writeString(S("Information"), S("Message2"), S("！！！　警告　！！！"));
    rec.writeString(S("Information"), S("Message3"), S("このファイルをエディタなどで書き換えたり、削除しないでください。"));
    rec.writeString(S("Information"), S("Message4"), S("書き換えた場合、") + s_.unSetupString + S("動作の保証はできません。"));
    rec.writeString(S("Title"), S("UnSetup"), s_.titleUnSetup);
    rec.writeString(S("SetupFolder"), S("Folder"), app);
    for (int l = 0; l < 5; ++l) {
        for (QString item : lists[l]) {
            const int slot = FindSlot(rec, item, S(kSections[l]), S(kBases[l]));
            const QString key = S(kBases[l]) + QString::number(slot);
            if (l == kFiles) {
                const QString existing = rec.readString(S(kSections[l]), key, {});
                if (HasOption(SplitPathItem(existing).options, 'S') && !HasOption(SplitPathItem(item).options, 'S'))
                    item += SplitPathItem(item).options.isEmpty() ? S(",/S") : S("/S");
            }
            rec.writeString(S(kSections[l]), key, item);
        }
    }
    for (int i = 0; i < restore.size(); ++i) rec.writeString(S("RestoreRelate"), S("Key%1").arg(i + 1), restore[i]);
    const QString option = s_.desc.readString(S("Extend"), S("UnSetupOption"), {});
    if (!option.isEmpty()) rec.writeString(S("UnSetupOption"), S("CheckBox"), option);
    rec.writeString(S("Extend"), S("SetupString"), s_.setupString);
    rec.writeString(S("Extend"), S("UnSetupString"), s_.unSetupString);
    // An empty UnSetupKey falls back to the title, never to the uninstall list itself.
    QString keyName = s_.desc.readString(S("Title"), S("UnSetupKey"), {});
    if (keyName.trimmed().isEmpty()) keyName = s_.titleUnSetup;
    QString display = s_.desc.readString(S("Title"), S("UnSetupDisplay"), {});
    if (display.isEmpty()) display = keyName;
    const QString path = kUninstallRoot + '\\' + keyName;
    rec.writeString(S("UnSetupRegistryKey"), S("Key"), path);
    const QString uninstaller = c_.folders.win + S("UNTAVSET.EXE");
    c_.registry.createKey(Root::LocalMachine, path);
    c_.registry.setValue(Root::LocalMachine, path, S("DisplayName"), RegValue::str(display));
    c_.registry.setValue(Root::LocalMachine, path, S("UninstallString"), RegValue::str(uninstaller + S(" \"") + prevRecord + '"'));
    c_.registry.setValue(Root::LocalMachine, path, S("DisplayIcon"), RegValue::str(uninstaller));
    rec.writeString(S("ProgramID"), S("ID"), s_.programId);
    if (!c_.guard.allows(prevRecord, Guard::Op::Write)) return false;
    return rec.save(prevRecord, kv::ini::IniFile::Encoding::Cp932OrUtf8);
}

bool Runs::insideRecord(const QString& path, const QStringList& roots) const {
    const QString p = CleanPath(path);
    for (const QString& r : roots) {
        const QString root = AsFolder(r);
        if (root.size() > 1 && p.startsWith(root)) return true;
    }
    return false;
}

RunOutcome Runs::uninstall() {
    const QString us = s_.unSetupString, ss = s_.setupString;
    const kv::ini::IniFile& d = s_.desc;
    errorLog.clear();
    failureCount = 0;
    restartNeeded = restartOffered = false;
    bool scheduled = false;
    QString step;
    status_ = us + S("を行っています。") + kCrlf + kCrlf + S("【処理状況】") + kCrlf;
    step_.clear();
    QString patterns;
    const bool deleteAll = s_.deleteAll && s_.desktop.ticked;
    if (!s_.deleteAll && s_.desktop.ticked) patterns += S("*.INI|");
    if (!s_.deleteAll && s_.startMenu.ticked) patterns += S("*.GID|");
    v_.begin();
    show();
    const QString app = s_.folder;
    if (app.isEmpty()) {
        c_.ask(us + S("フォルダが不明です。") + kCrlf + us + S("は続行できません。"), S("致命的エラー"), kMbIconStop);
        return RunOutcome::Stopped;
    }
    c_.folders.app = app;
    if (!s_.programId.isEmpty()) {
        const QString pkgs = c_.folders.win + S("TAVPKGS.INI");
        kv::ini::IniFile list(pkgs);
        if (list.hasSection(s_.programId) && c_.guard.allows(pkgs, Guard::Op::Write)) {
            list.removeSection(s_.programId);
            list.save();
        }
    }
    // A record names what was installed: nothing outside the folders it installed to is touched.
    const QStringList folders = NumberedValues(d, S("DeleteFolder"), S("Folder"));
    QStringList fileRoots;
    const QStringList candidates = QStringList(folders) << app;
    for (const QString& f : candidates)
        if (c_.guard.allows(f, Guard::Op::Delete)) fileRoots << f;  // never a user or system folder
    fileRoots << c_.folders.sys;
    QStringList linkRoots = fileRoots;
    linkRoots << c_.folders.smn << c_.folders.sta << c_.folders.dsk << c_.folders.sup << c_.folders.sen
              << c_.folders.cSta << c_.folders.cDsk << c_.folders.cSup;
    auto refuse = [&](const char* tag, const QString& item) {
        errorLog += S(tag) + item + kCrlf + ErrorText(kAccessDenied) + kCrlf;
        step_ = S("一部失敗");
        ++failureCount;
    };

    status_ += S("ファイルの") + us + S("処理．．．");
    step_ = S("完了");
    QString answer;
    for (int pass = 0; pass < 2; ++pass) {
        const bool reported = pass == 0;
        for (const QString& raw : NumberedValues(d, reported ? S("DeleteFile") : S("AddDeleteFile"), S("File"))) {
            const PathItem item = SplitPathItem(raw);
            if (!insideRecord(item.path, fileRoots)) {
                if (reported) refuse("<File> ", item.path);
                continue;
            }
            QString options = item.options;
            QString note;
            int r = deleteRecordedFile(item.path, options, reported, &answer);
            if (r < 0) { options += S("/L"); r = 0; }
            const QFileInfo fi(item.path);
            if ((fi.exists() || fi.isSymLink()) && !HasWildcard(item.path) && !HasOption(options, 'L')) {
                if (r == 0) r = kAccessDenied;
                if (HasOption(options, 'F') && DeleteAtRestart(c_, item.path)) {
                    scheduled = true;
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

    status_ += step_ + kCrlf + S("ショートカットの") + us + S("処理．．．");
    step_ = S("完了");
    show();
    for (const QString& link : NumberedValues(d, S("DeleteShortCut"), S("File"))) {
        if (!insideRecord(link, linkRoots) || !link.endsWith(S(".desktop"))) {
            refuse("<ShortCut> ", link);
            continue;
        }
        const int r = DeleteOneFile(c_, link);
        if (r != 0) {
            errorLog += S("<ShortCut> ") + link + kCrlf + ErrorText(r) + kCrlf;
            step_ = S("一部失敗");
            ++failureCount;
        }
        const QString folder = AsFolder(QFileInfo(link).path());
        if (!c_.folders.isShellFolder(folder)) ClearFolder(c_, folder, {});
    }

    status_ += step_ + kCrlf + S("フォルダの") + us + S("処理．．．");
    step_ = S("完了");
    show();
    for (qsizetype i = folders.size() - 1; i >= 0; --i) {
        const QString folder = folders[i];
        int r;
        if (folder.contains(app, Qt::CaseInsensitive)) {
            r = ClearFolder(c_, folder, deleteAll ? S("*|") : patterns);
            if (deleteAll) r = 0;
        } else {
            r = ClearFolder(c_, folder, {});
        }
        if (r == kFileNotFound) r = 0;  // already gone with an earlier one
        if (r != 0) {
            errorLog += S("<Folder> ") + folder + kCrlf + ErrorText(r) + kCrlf;
            step_ = S("一部失敗");
            ++failureCount;
        }
    }

    status_ += step_ + kCrlf + S("レジストリの") + us + S("処理．．．");
    step_ = S("完了");
    show();
    for (const QString& k : NumberedValues(d, S("DeleteRegistry"), S("Key"))) {
        const RegKey key = SplitRegKey(k);
        c_.registry.deleteKey(key.root, key.key);
    }

    status_ += step_ + kCrlf + S("関連付けの") + us + S("処理．．．");
    step_ = S("完了");
    show();
    for (int n = 1; n <= 20; ++n) {
        const QString v = d.readString(S("RestoreRelate"), S("Key%1").arg(n), {});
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

    status_ += step_ + kCrlf + S("「プログラム(アプリケーション)の追加と削除」の処理．．．");
    step_ = S("完了");
    show();
    const QString entry = d.readString(S("UnSetupRegistryKey"), S("Key"), {});
    if (!entry.isEmpty()) c_.registry.deleteKey(Root::LocalMachine, entry);

    status_ += step_ + kCrlf + ss + S("フォルダの") + us + S("処理．．．");
    step_ = S("完了");
    show();
    const bool isProtected = c_.folders.isShellFolder(app) || !c_.guard.allows(app, Guard::Op::Delete);
    if (!isProtected) {
        const int r = ClearFolder(c_, app, deleteAll ? S("*|") : patterns);
        if (r != 0) {
            errorLog += S("<SetupFolder> ") + app + kCrlf;
            if (r == kDirNotEmpty || r == kAccessDenied)
                errorLog += (deleteAll ? S("全ファイル・フォルダの削除を試みましたが、エラーが発生したため、") : S("ファイル・フォルダが残っているため、")) + ss +
                            S("フォルダを削除できませんでした。エクスプローラなどから、直接削除してください。") + kCrlf + kCrlf;
            else
                errorLog += ErrorText(r) + kCrlf;
            step_ = S("一部失敗");
            ++failureCount;
        }
    }
    closeStep();

    if (failureCount > 0) {
        status_ += S("《情報》") + us + S("の過程で、一部の処理が失敗しました。") + kCrlf;
        show();
        if (c_.ask(us + S("の過程で、一部の処理が失敗しました。") + kCrlf + S("詳細を表示しますか？"), S("情報"), kMbYesNo | kMbIconExclamation) == kIdYes)
            v_.showDetails(S("削除処理失敗　詳細表示"), errorLog);
    }
    status_ += kCrlf + S("【処理完了】") + kCrlf + S("　「次へ(N)」をクリックして、") + us + S("を完了してください。") + kCrlf;
    show();
    v_.waitForNext();

    // A scheduled delete (a flag, not a search of the log) asks for the restart.
    restartNeeded = restartOffered = scheduled;
    const QString message = scheduled ? S("　") + us + kRestartMessage : us + S("を完了しました。");
    const QString opt1 = scheduled ? S("はい、Windowsを再起動します。(&Y)") : S("アンインストーラを終了します。(&Y)");
    const QString opt2 = scheduled ? S("いいえ、Windowsは再起動せずに、アンインストーラーを終了します。(&N)") : QString();
    const int choice = v_.finalPage(message, opt1, opt2, us + S("完了(&E)"));
    if (restartNeeded && choice == 2) restartNeeded = false;
    if (restartNeeded) restarter_.reboot();
    return RunOutcome::Finished;
}

// 0 deleted (or nothing to do), -1 kept on purpose (the caller adds "/L"), else the code.
int Runs::deleteRecordedFile(const QString& file, QString options, bool reported, QString* answer) {
    const QString us = s_.unSetupString;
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

}  // namespace kv::setup
