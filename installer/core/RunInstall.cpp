// The installation run, one function per step.
#include <algorithm>
#include <cerrno>

#include <QFile>
#include <QFileInfo>

#include "installer/core/Description.h"
#include "installer/core/Errors.h"
#include "installer/core/IniValue.h"
#include "installer/core/Process.h"
#include "installer/core/Run.h"
#include "installer/core/RunTexts.h"
#include "installer/core/StrOp.h"

namespace kv::setup {

// Resets the run state, then runs each step in order. A step that returns false ends the run at
// once with the outcome it left in outcome_, either through stop() or the disk-change cancel in
// copyOne. Later steps do not run then. Failures inside a step are only recorded, and the run goes
// on.
RunOutcome Runs::install(const InstallChoices& choices) {
    in_ = InstallRun{};
    in_.choices = choices;
    outcome_ = RunOutcome::Finished;
    // The destructor clears the context's note pointer on every way out of install, including the
    // early returns. The context never keeps pointing at in_.note after the run is over.
    struct NoteOff {
        OpsContext& c;
        ~NoteOff() { c.note = nullptr; }
    } noteOff{c_};
    beginInstall();
    readRelations();
    // The || chains short-circuit. A failed size, space or folder check skips the rest, and
    // nothing has been noted yet at that point.
    if (!measureSources() || !checkFreeSpace() || !checkInstallFolder()) return outcome_;
    // The note is attached to the context only once the checks have passed. It stays attached
    // until NoteOff clears it.
    c_.note = &in_.note;
    if (!carryEarlierRecord()) return outcome_;
    takeOverUnfinishedRuns();
    // Folders come before files so that copy targets can be placed in them. Shortcuts come after
    // the files they point at.
    if (!makeFolders() || !copyFiles() || !makeShortcuts() || !writeRegistry() || !writeIniFiles()) return outcome_;
    addDeletionsOfDescription();
    const QString services = c_.folders.dataHome + S("/dbus-1/services");
    // If the services folder exists by now, busFoldersMade is raised to at least busMissing.
    // std::max keeps a larger count that is already there.
    if (in_.busMissing && QFileInfo::exists(services)) in_.busFoldersMade = std::max(in_.busFoldersMade, in_.busMissing);
    if (!makeAssociations()) return outcome_;
    updateRecords();
    runPrograms();
    offerInstallDetails();
    finishInstall();
    // Finished is returned even when steps failed. An incomplete run is reported through
    // incomplete and the final page instead.
    return RunOutcome::Finished;
}

// Clears the error log, the failure counters and the restart flags. offerInstallDetails,
// failedStepsText and finishInstall read them later, so each run starts from zero.
void Runs::beginInstall() {
    errorLog.clear();
    failureCount = 0;
    failedSteps.clear();
    diskFull = incomplete = false;
    restartNeeded = restartOffered = false;
    v_.begin();
    status_ = s_.setupString + S("を開始します．．．") + kCrlf + kCrlf;
    show();
    v_.pause(1000);
    status_ = s_.setupString + S("の情報を作成しています．．．");
    step_ = S("完了");
    show();
}

// Associations to make.
void Runs::readRelations() {
    // Pairs are read for numbers 1 to 20. A number with an empty Name or File is skipped, but the
    // loop goes on. The ShortCut, Registry and RunProgram loops instead stop at the first empty
    // key.
    for (int n = 1; n <= 20; ++n) {
        const QString name = s_.desc.readString(S("Relate"), S("Name%1").arg(n), {});
        const QString file = s_.desc.readString(S("Relate"), S("File%1").arg(n), {});
        if (!name.isEmpty() && !file.isEmpty()) in_.relations.push_back({name, file});
    }
    closeStep();
    v_.pause(s_.setupSpeed);
}

// Sizes of the sources (64-bit).
bool Runs::measureSources() {
    status_ += s_.setupString + S("に必要な容量を調べています．．．");
    show();
    if (abortedNow()) return false;
    v_.pause(s_.setupSpeed);
    // The entries are kept in in_.copyEntries so that copyFiles walks exactly the list that was
    // measured.
    in_.copyEntries = NumberedValues(s_.desc, S("CopyFile"), S("File"));
    for (const QString& raw : in_.copyEntries) {
        const CopyEntry e = ParseCopyEntry(expand(raw), c_.folders.source);
        const QFileInfo fi(e.source);
        // Each file counts at least 1 byte, so three empty files give totalBytes 3 and the
        // byte-based progress still moves. One missing source clears sizesKnown, which skips the
        // space check and switches the progress to file counts.
        if (fi.isFile()) in_.totalBytes += std::max<qint64>(fi.size(), 1);
        else in_.sizesKnown = false;
    }
    closeStep();
    return true;
}

bool Runs::checkFreeSpace() {
    // Without known sizes there is nothing to compare, so the check passes.
    if (!in_.sizesKnown) return true;
    const QString ss = s_.setupString;
    status_ += S("ディスクの空き容量をチェックしています．．．");
    show();
    const qint64 free = GetFreeSpace(in_.choices.folder);
    // A negative free value means the query failed, which gets its own text. A free value equal to
    // the total also counts as too little. Either way the user may choose to go on; declining ends
    // the run through stop().
    if (free <= in_.totalBytes) {
        QString text;
        if (free >= 0) {
            text = S("ディスクの空き容量が不足しているため、エラーになる可能性があります。") + kCrlf + S("このまま") + ss + S("を続行しますか？");
            step_ = S("不足の可能性あり");
        } else {
            text = S("ディスクの空き容量取得関数が失敗しました。") + kCrlf + ss + S("に必要なディスク容量は ") + QString::number(in_.totalBytes) +
                   S("Byteです。") + kCrlf + S("空き容量があるようであれば、") + ss + S("を続行してください。") + kCrlf + kCrlf + ss + S("を続行しますか？");
            step_ = S("関数失敗");
        }
        if (c_.ask(text, S("空き容量チェックエラー"), kMbYesNo | kMbIconExclamation) != kIdYes) return stop();
    }
    closeStep();
    v_.pause(s_.setupSpeed);
    return true;
}

bool Runs::makeFolders() {
    // Aborting is allowed from folder creation on. updateRecords turns it off again.
    v_.setAbortEnabled(true);
    status_ += S("フォルダを作成しています．．．");
    show();
    for (const QString& raw : NumberedValues(s_.desc, S("MakeFolder"), S("Folder"))) {
        const QString folder = AsFolder(expand(AddPathDelim(raw, 'B')));
        show(S("【作成中】 -> ") + folder);
        if (abortedNow()) return false;
        // A guard refusal skips both the note and the folder creation, and falls through to fail
        // below.
        int r = c_.guard.checkForPackage(folder, Guard::Op::Create);
        // Noted before it is made (one that is there already is not this run's to note).
        const QFileInfo there(folder);
        // Only a folder that does not yet exist, and is not a symlink, is noted. If the note
        // cannot be written, the folder is not made. When the note succeeds, the else-if makes the
        // folder.
        if (r == kOk && !there.exists() && !there.isSymLink() && !in_.note.add(MadeNote::Kind::Folder, folder)) r = ErrorFromErrno(errno);
        else if (r == kOk) r = MakeOneFolder(c_, folder);
        // A folder counts as this run's when it was made now. It also counts when it was already
        // there but lies inside what insideCreated accepts from the created and found lists.
        const bool ours = r == kOk || (r == kAlreadyExists && insideCreated(folder, in_.created, in_.found));
        if (ours) {
            in_.lists[kFolders] << folder;
            // The resolved path goes into in_.created. insideCreated reads it here and again in
            // addDeletionsOfDescription.
            in_.created << Guard::resolve(folder, true);
        } else if (r == kAlreadyExists) {
            // There before: recorded as found, never emptied or removed.
            if (!in_.found.contains(folder, Qt::CaseInsensitive)) in_.found << folder;
        } else {
            // The failure is recorded and the loop goes on with the next folder.
            fail(S("<Folder> "), folder, r);
        }
        v_.pause(s_.setupSpeed);
    }
    closeStep();
    return true;
}

bool Runs::copyFiles() {
    status_ += S("ファイルをコピーしています．．．");
    v_.showProgress(true, 0, S("0%(0/0)"));
    show();
    // diskNo starts at 1, so the first disk change asks for disk 2.
    int diskNo = 1, done = 0, n = 0;
    qint64 doneBytes = 0;
    const int fileCount = int(in_.copyEntries.size());
    for (const QString& raw : in_.copyEntries) {
        ++n;
        if (!copyOne(raw, diskNo, done, doneBytes)) return false;
        // Progress is by bytes when every size was known, otherwise by count. For example, 100 of
        // 400 bytes gives 25%. With unknown sizes, the first of 3 files gives 1*100/3 = 33%.
        // std::max guards against a list of zero files.
        const int percent = in_.sizesKnown && in_.totalBytes > 0 ? int(doneBytes * 100 / in_.totalBytes) : n * 100 / std::max(1, fileCount);
        v_.showProgress(true, percent, S("%1%(%2/%3)").arg(percent).arg(done).arg(fileCount));
        show();
        if (abortedNow()) return false;
        v_.pause(s_.setupSpeed);
    }
    // A file left for replacement at the next login adds to the step text and keeps any
    // partial-failure mark already in it.
    if (in_.lockedReplaced) step_ = step_.contains(S("一部失敗")) ? S("一部失敗・ロックファイルあり") : S("ロックファイルあり");
    closeStep();
    v_.showProgress(false, 0, {});
    in_.lists[kFiles] << in_.prevRecord;  // the record removes itself
    return true;
}

// Returns false only on an abort or a cancelled disk change. Any other problem is recorded in the
// log and counters, and the function returns true so copying continues.
bool Runs::copyOne(const QString& raw, int& diskNo, int& done, qint64& doneBytes) {
    CopyEntry e = ParseCopyEntry(expand(raw), c_.folders.source);
    e.target = CleanPath(e.target);
    const QString optionText = e.options.isEmpty() ? QString() : ',' + e.options;
    // The prompt repeats until the source path exists. Cancel shows the fatal message, sets
    // outcome_ to Stopped, and ends the run.
    if (e.diskChange) {
        ++diskNo;
        do {
            if (c_.ask(S("%1枚目のディスクに交換してください。").arg(diskNo), S("ディスク交換"), kMbOkCancel | kMbIconInformation) != kIdOk) {
                c_.ask(s_.setupString + S("を続行できませんでした。"), S("致命的エラー"), kMbIconStop);
                outcome_ = RunOutcome::Stopped;
                return false;
            }
        } while (!QFileInfo::exists(e.source));
    }
    // The path on the medium is kept apart because source may become a temporary expanded file.
    // The display and the byte count use the original, which matches what measureSources added up.
    const QString compressedSource = e.source;
    QString source = e.source;
    // A missing source is logged and counted as a failure. done still advances so the count shown
    // stays right. Nothing is added to the lists, so the uninstallation never deletes it.
    if (!QFileInfo(source).isFile()) {
        show(S("【コピー元】") + source + kCrlf + S("【コピー先】") + e.target + kCrlf + S("ファイルが存在しないためコピーをスキップしています．．．"));
        if (abortedNow()) return false;
        errorLog += S("<File> ") + source + kCrlf + S("コピー元のファイルが見つかりません。") + kCrlf + kCrlf;
        step_ = S("一部失敗");
        ++failureCount;
        failedSteps << S("ファイルのコピー");
        ++done;
        return true;
    }
    int result = kOk;
    bool expanded = true;
    // An expanded file may get a new target name from lz->target and is copied from its temporary
    // file. If expansion fails, expanded is false, so the guard, note and copy below are all
    // skipped and err is reported.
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
    if (abortedNow()) return false;
    // The guard must allow the write, and mayReplace must accept any file already there. Otherwise
    // the result is kFoundFile.
    if (expanded && (result = c_.guard.checkForPackage(e.target, Guard::Op::Write)) == kOk && !mayReplace(e.target)) result = kFoundFile;
    // Noted before it is written: a run killed right after the copy left it the next run's.
    if (expanded && result == kOk && !in_.note.add(MadeNote::Kind::File, e.target + optionText)) result = ErrorFromErrno(errno);
    if (expanded && result == kOk) {
        bool copy = true;
        const QFileInfo target(e.target);
        // If the target exists and overwrite was not chosen, the user decides. If overwrite was
        // chosen, only a newer source replaces it. A missing target is always copied.
        if (target.exists() && !in_.choices.overwrite)
            copy = c_.ask(e.target + kCrlf + kCrlf + S("このファイルは既に存在します。") + kCrlf + S("上書きしてもよろしいですか？"),
                          S("上書き確認"), kMbYesNo | kMbIconQuestion) == kIdYes;
        else if (target.exists())
            copy = QFileInfo(source).lastModified() > target.lastModified();
        // The shared count goes up for option S even when the copy is declined. Option W then
        // forces the copy whatever the answer was.
        if (HasOption(e.options, 'S')) ChangeSharedCount(c_.registry, e.target, true);
        if (HasOption(e.options, 'W')) copy = true;
        // The system's own folders always exist on Windows; here they may not yet.
        const QString parent = AsFolder(QFileInfo(e.target).path());
        // Only a missing parent that is one of the shell folders is created here.
        if (copy && !FolderExists(parent) && c_.folders.isShellFolder(parent)) MakeFolders(c_, parent);
        // A skipped copy counts as kOk. The existing file is still listed and owned by this
        // installation.
        result = copy ? CopyOneFile(c_, source, e.target) : kOk;
    }
    ++done;
    // A file in use is replaced at the next login; one that cannot wait for it is not copied.
    const bool waits = result == kSharingViolation && ReplaceAtRestart(c_, source, e.target);
    in_.lockedReplaced = in_.lockedReplaced || waits;
    if (result == kOk || waits) {
        in_.lists[kFiles] << e.target + optionText;
        in_.owned << Guard::resolve(e.target);
        // Only a file copied now is summed. One waiting for the next login still has its old
        // content at e.target.
        if (result == kOk) noteLauncher(e.target);
        if (HasOption(e.options, 'R') && QFileInfo::exists(e.target)) RegisterComFile(c_, e.target, true);
    } else {
        fail(S("<File> "), e.target, result,
             result == kSharingViolation ? ErrorText(result) + S("次のログインで置き換える登録もできませんでした。") : QString());
    }
    // The temporary expanded file is deleted once the copy is done.
    if (e.compressed && expanded) DeleteOneFile(c_, source);
    // The same at-least-1 rule as measureSources, so doneBytes reaches totalBytes when every file
    // is done.
    doneBytes += std::max<qint64>(QFileInfo(compressedSource).size(), 1);
    return true;
}

bool Runs::makeShortcuts() {
    status_ += S("ショートカットを作成しています．．．");
    step_ = S("なし");
    show();
    QStringList submenus;
    // The loop stops at the first empty Make<k>. A missing Name<k> reads as Default.
    for (int k = 1;; ++k) {
        const QString make = s_.desc.readString(S("ShortCut"), S("Make%1").arg(k), {});
        if (make.isEmpty()) break;
        const QString name = s_.desc.readString(S("ShortCut"), S("Name%1").arg(k), S("Default"));
        const InstallChoices& ch = in_.choices;
        bool wanted = true;
        // The tag in the name decides which user choice applies. A name with none of these tags,
        // other than Default, is always made.
        if (name.contains(S("Dsk)"), Qt::CaseInsensitive)) wanted = ch.desktop;
        else if (name.contains(S("Sta)"), Qt::CaseInsensitive) || name == S("Default")) wanted = ch.startMenu;
        else if (name.contains(S("Sup)"), Qt::CaseInsensitive)) wanted = ch.startUp;
        else if (name.contains(S("Sen)"), Qt::CaseInsensitive)) wanted = ch.sendTo;
        if (!wanted) continue;
        const QString m = expand(make);
        // Field 1 of the Make value is the target and field 2 is its arguments.
        const QString args = GetField(m, ',', 2), target = GetField(m, ',', 1);
        QString link = name == S("Default") ? QFileInfo(target).fileName() : name;
        // A name with neither parenthesis gets the (Sta) tag. Field 2 of the expanded link is the
        // working folder, and field 1 is the link itself.
        if (!link.contains('(') && !link.contains(')')) link = S("(Sta)") + link;
        link = expand(link);
        const QString work = GetField(link, ',', 2);
        link = GetField(link, ',', 1);
        show(S("【作成元】") + target + kCrlf + S("【作成先】") + link + kCrlf);
        if (abortedNow()) return false;
        const QString file = ShortcutFile(link);
        // A launcher in a folder of the menu shows in a submenu of that name.
        const QFileInfo folder(QFileInfo(file).path());
        const QString sub = folder.fileName();
        // Only a file directly inside a folder one level below c_.folders.sta counts. For example,
        // sta/Games/x gives the submenu "Games"; a file in sta itself or deeper gets none.
        const bool inSubmenu = AsFolder(folder.filePath()) != c_.folders.sta && AsFolder(folder.path()) == c_.folders.sta;
        int error = c_.guard.checkForPackage(file, Guard::Op::Write);
        if (error == kOk && !mayReplace(file)) error = kFoundFile;
        // Missing folders above the file are noted before the link itself, so an interrupted run
        // still knows about them.
        if (error == kOk) error = noteMadeFolders(QFileInfo(file).path());
        if (error == kOk && !in_.note.add(MadeNote::Kind::Link, file)) error = ErrorFromErrno(errno);  // before it is written
        // Any earlier error skips MakeShortCut and leaves written empty. A submenu launcher gets
        // the "X-<id>;" category that makeSubmenu's menu file includes.
        const QString written = error ? QString() : MakeShortCut(c_, target, link, work, args, &error, inSubmenu ? S("X-") + MenuId(sub) + ';' : QString());
        v_.pause(s_.setupSpeed);
        if (written.isEmpty()) {  // a failed shortcut records nothing
            fail(S("<ShortCut> "), file, error);
            continue;
        }
        keepLauncher(written);
        // Each submenu is made once, after all the launchers, however many launchers it holds.
        if (inSubmenu && !submenus.contains(sub)) submenus << sub;
        // The step text changes from its initial none value to done on the first shortcut made.
        if (step_ == S("なし")) step_ = S("完了");
    }
    for (const QString& sub : submenus) makeSubmenu(sub);
    closeStep();
    return true;
}

// The launcher and menu places about to be made for path, and the folders made to hold them
// (~/.config, ~/.local/share), which the uninstallation removes again when empty (a launcher's
// own folder goes with its last launcher). The code of a note that could not be written.
int Runs::noteMadeFolders(const QString& path) {
    // Only missing folders that hold a launcher place are noted, meaning a place is the same as or
    // below them. in_.above keeps each folder to one note per run. The first note that fails
    // returns its errno code, and later folders go unnoted.
    const QStringList places = c_.folders.launcherPlaces();
    auto holdsPlace = [&](const QString& m) {
        return std::any_of(places.begin(), places.end(), [&](const QString& p) { return Guard::isSameOrBelow(CleanPath(p), CleanPath(m)); });
    };
    for (const QString& m : missingFolders(path))
        if (!in_.above.contains(m) && holdsPlace(m)) {
            if (!in_.note.add(MadeNote::Kind::Above, m)) return ErrorFromErrno(errno);
            in_.above << m;
        }
    return kOk;
}

// A launcher or menu file written: recorded, with what it holds, for the uninstallation.
void Runs::keepLauncher(const QString& written) {
    // Listed for deletion, summed if it is in an entry place, and owned so that later checks of
    // this run treat it as the installation's.
    in_.lists[kShortCuts] << written;
    noteLauncher(written);
    in_.owned << Guard::resolve(written);
}

// The menu's folder entry and the menu file that merge the submenu into the applications menu.
void Runs::makeSubmenu(const QString& sub) {
    const QString id = MenuId(sub);
    // The name is escaped for XML in the menu file and for backslashes in the desktop entry. The
    // id from MenuId names both files and forms the "X-id" category given to launchers in
    // makeShortcuts.
    auto xml = [](QString t) { return t.replace('&', S("&amp;")).replace('<', S("&lt;")).replace('>', S("&gt;")); };
    const QString entry = S("[Desktop Entry]\nVersion=1.0\nType=Directory\nName=") + QString(sub).replace('\\', S("\\\\")) + '\n';
    const QString menu = S("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n<Menu>\n  <Name>Applications</Name>\n"
                           "  <Menu>\n    <Name>%1</Name>\n    <Directory>%2.directory</Directory>\n"
                           "    <Include>\n      <Category>%3</Category>\n    </Include>\n  </Menu>\n</Menu>\n")
                             .arg(xml(sub), id, S("X-") + id);
    const QList<QPair<QString, QString>> files = {{c_.folders.menuDirs + id + S(".directory"), entry},
                                                  {c_.folders.menuMerged + id + S(".menu"), menu}};
    // Each file goes through the same guard, replace, folder-note and note order as a shortcut.
    for (const auto& [file, text] : files) {
        int r = c_.guard.checkForPackage(file, Guard::Op::Write);
        if (r == kOk && !mayReplace(file)) r = kFoundFile;
        if (r == kOk) r = noteMadeFolders(QFileInfo(file).path());
        if (r == kOk && !in_.note.add(MadeNote::Kind::Link, file)) r = ErrorFromErrno(errno);  // before it is written
        // A parent folder that cannot be made gives kPathNotFound. The file is written with mode
        // 0644.
        if (r == kOk) r = MakeFolders(c_, QFileInfo(file).path()) ? WriteNotedFile(c_, file, text.toUtf8(), 0644) : kPathNotFound;
        if (r != kOk) fail(S("<Menu> "), file, r);
        else keepLauncher(file);
    }
}

bool Runs::writeRegistry() {
    status_ += S("レジストリキーを作成しています．．．");
    step_ = S("なし");
    show();
    // The loop stops at the first empty Key<k>. Without a Value<k>, only the key is created.
    for (int k = 1;; ++k) {
        const QString keyText = s_.desc.readString(S("Registry"), S("Key%1").arg(k), {});
        if (keyText.isEmpty()) break;
        show();
        if (abortedNow()) return false;
        const RegKey key = SplitRegKey(keyText);
        bool keyOnly = false;
        const auto value = ParseRegistryValue(s_.desc.readString(S("Registry"), S("Value%1").arg(k), {}), c_.folders, &keyOnly);
        // errno is cleared so that writeFailure reads only what the registry calls left behind.
        errno = 0;
        if (!c_.registry.createKey(key.root, key.key) ||
            (value && !c_.registry.setValue(key.root, key.key, s_.desc.readString(S("Registry"), S("Name%1").arg(k), {}), *value))) {
            fail(S("<Registry> "), keyText, writeFailure(), c_.registry.refusalText());
            continue;
        }
        if (step_ == S("なし")) step_ = S("完了");
    }
    closeStep();
    return true;
}

bool Runs::writeIniFiles() {
    status_ += S("INIファイルを設定しています．．．");
    step_ = S("なし");
    show();
    // Field 4 is the file, and fields 1 to 3 are passed to WriteIniValue as they are.
    for (const QString& raw : NumberedValues(s_.desc, S("IniFile"), S("Data"))) {
        show();
        if (abortedNow()) return false;
        const QString data = expand(raw);
        const QString file = CleanPath(GetField(data, ',', 4));
        int r = c_.guard.checkForPackage(file, Guard::Op::Write);
        if (r == kOk && !mayReplace(file)) r = kFoundFile;
        // Only a file that did not exist yet is noted, so an existing one is not taken over by the
        // note.
        const bool made = !QFileInfo::exists(file);
        if (r == kOk && made && !in_.note.add(MadeNote::Kind::Own, file)) r = ErrorFromErrno(errno);
        if (r == kOk) r = WriteIniValue(c_, GetField(data, ',', 1), GetField(data, ',', 2), GetField(data, ',', 3), file);
        if (r != kOk) {
            fail(S("<IniFile> "), file, r);
            continue;
        }
        in_.owned << Guard::resolve(file);
        // A file already summed as a launcher is summed again after the write, so the recorded sum
        // matches its new content.
        if (in_.sums.contains(CleanPath(file))) noteLauncher(file);
        if (step_ == S("なし")) step_ = S("完了");
    }
    closeStep();
    return true;
}

// Files the programs make later, for the uninstallation to delete: a pattern only inside a
// folder of this installation, a file only where it is not someone else's.
void Runs::addDeletionsOfDescription() {
    // Registry keys to delete are added without checks.
    in_.lists[kRegistry] += NumberedValues(s_.desc, S("DeleteRegistry"), S("Key"));
    for (const QString& raw : NumberedValues(s_.desc, S("AddDeleteFile"), S("File"))) {
        const QString f = CleanPath(expand(raw));
        int r = c_.guard.checkForPackage(f, Guard::Op::Delete);
        // A wildcard pattern is accepted only inside a folder that insideCreated accepts. A plain
        // file must pass mayReplace. A rejected entry is recorded as a failure but does not end
        // the run.
        if (r == kOk && HasWildcard(f) && !insideCreated(QFileInfo(f).path(), in_.created, in_.found)) r = kNotCreated;
        if (r == kOk && !HasWildcard(f) && !mayReplace(f)) r = kFoundFile;
        if (r != kOk) fail(S("<AddDeleteFile> "), f, r);
        else in_.lists[kAddFiles] << f;
    }
}

bool Runs::makeAssociations() {
    status_ += S("関連付けを設定しています．．．");
    step_ = S("なし");
    show();
    // The user confirms each association, and a "no" skips it without counting a failure.
    for (const auto& [name, file] : in_.relations) {
        show();
        if (abortedNow()) return false;
        const Relation r = ParseRelation(name, file, c_.folders);
        if (c_.ask(S("拡張子 *.") + r.extension + S(" を") + kCrlf + r.program + kCrlf + S("に関連付けします。よろしいですか？"),
                   S("関連付けの確認"), kMbYesNo | kMbIconQuestion) != kIdYes)
            continue;
        const QString dotKey = '.' + r.extension;
        errno = 0;
        if (!c_.registry.createKey(Root::ClassesRoot, dotKey)) {
            fail(S("<Relate> "), S("(Class)") + dotKey, writeFailure(), c_.registry.refusalText());
            continue;
        }
        bool saved = false;
        // The extension's earlier default value is saved once, compared without case, for at most
        // 20 extensions. An extension with no earlier value is saved with empty text after the
        // comma.
        for (const QString& item : in_.restore)
            saved = saved || GetField(item, ',', 1).compare(r.extension, Qt::CaseInsensitive) == 0;
        if (!saved && in_.restore.size() < 20) {
            const auto previous = c_.registry.value(Root::ClassesRoot, dotKey, {});
            in_.restore << r.extension + ',' + (previous ? previous->text : QString());
        }
        const QString cls = r.extension + S("_auto_file");
        errno = 0;
        // The chain stops at the first write that fails. The four values link .ext to the class
        // "<ext>_auto_file", then set its description, its icon and the command for its verb.
        if (!c_.registry.setValue(Root::ClassesRoot, dotKey, {}, RegValue::str(cls)) ||
            !c_.registry.setValue(Root::ClassesRoot, cls, {}, RegValue::str(r.description)) ||
            !c_.registry.setValue(Root::ClassesRoot, cls + S("\\DefaultIcon"), {}, RegValue::str(r.icon)) ||
            !c_.registry.setValue(Root::ClassesRoot, cls + S("\\shell\\") + r.verb + S("\\command"), {}, RegValue::str(r.command))) {
            fail(S("<Relate> "), S("(Class)") + dotKey, writeFailure(), c_.registry.refusalText());
            continue;
        }
        if (step_ == S("なし")) step_ = S("完了");
    }
    closeStep();
    return true;
}

// The uninstaller, the package list and the record: from here the run is no longer aborted.
void Runs::updateRecords() {
    status_ += s_.unSetupString + S("情報を更新しています");
    step_ = S("．．．完了");
    show();
    // From here on the run cannot be aborted: the records that follow must be written whole.
    v_.setAbortEnabled(false);
    const QString uninstaller = c_.folders.win + S("UNTAVSET.EXE");
    const QString ownCopy = c_.workFolder + S("SETUPB.EXE");
    // The uninstaller is copied when it is missing or when the run's own copy is newer.
    // uninstallerMissing is checked after the copy, so a failed copy is seen.
    if (!QFileInfo::exists(uninstaller) || QFileInfo(ownCopy).lastModified() > QFileInfo(uninstaller).lastModified()) {
        MakeFolders(c_, c_.folders.win);
        const int r = CopyOneFile(c_, ownCopy, uninstaller);
        if (r != kOk) fail(S("<SetupFile> "), uninstaller, r);
    }
    in_.uninstallerMissing = !QFileInfo(uninstaller).isFile();
    const QString packages = c_.folders.win + S("TAVPKGS.INI");
    // An empty programId leaves the package list untouched.
    if (!s_.programId.isEmpty()) {
        MakeFolders(c_, c_.folders.win);
        if (const int r = WriteIniValue(c_, s_.programId, S("Folder"), in_.app, packages)) fail(S("<SetupFile> "), packages, r);
    }
    if (!s_.titleUnSetup.contains(S("Setup Only."), Qt::CaseInsensitive)) {
        // The uninstall entry is written only after the record succeeds, so it never points at a
        // missing record.
        if (const int r = writeRecords()) {
            // Without its record nothing can be uninstalled: a failure, never "完了".
            in_.recordFailed = true;
            fail(S("<UnSetupFile> "), in_.prevRecord, r);
            step_ = S("．．．失敗");
        } else if (const int e = writeUninstallEntry()) {
            fail(S("<SetupFile> "), c_.folders.registryFolder(), e, c_.registry.refusalText());
            step_ = S("．．．失敗");
        }
    }
    // The note is removed only when the record was written. After a record failure the note stays,
    // for a later run to take over.
    if (!in_.recordFailed) {
        in_.note.remove();
        // The new record takes over from the copy an unfinished uninstallation kept.
        const QString kept = KeptRecordFile(c_.folders, in_.prevRecord);
        if (QFileInfo::exists(kept)) DeleteOneFile(c_, kept);
    }
    closeStep();
}

// Programs the run waits for, once everything else is in place ([RunProgram] Name<n>, and File<n>
// as "program,parameters"): the installation is complete only when each ended with status 0, and
// installing again runs them again (the Kelvara package makes its database so, and its program
// keeps a database that is there).
void Runs::runPrograms() {
    // The loop stops at the first File<n> that is empty after expansion. Each program gets its own
    // status line and step.
    for (int n = 1;; ++n) {
        const QString file = expand(s_.desc.readString(S("RunProgram"), S("File%1").arg(n), {}));
        if (file.isEmpty()) break;
        const QString name = s_.desc.readString(S("RunProgram"), S("Name%1").arg(n), S("プログラムの実行"));
        // Parameters are everything after the first comma, commas kept. For example, "a.exe,-x,-y"
        // gives the program a.exe and the parameters "-x,-y".
        const QString program = GetField(file, ',', 1), parameters = file.contains(',') ? file.section(',', 1) : QString();
        status_ += name + S("を行っています．．．");
        step_ = S("完了");
        show();
        int status = 0;
        // Without a runner, the program counts as not found.
        const int r = c_.runner ? c_.runner->runToEnd(program, SplitWindowsArgs(parameters), &status) : kFileNotFound;
        if (r != kOk) {
            errorLog += S("<RunProgram> ") + program + (parameters.isEmpty() ? QString() : ' ' + parameters) + kCrlf +
                        (r == kProgramFailed && status > 0 ? S("プログラムが終了コード %1 で終了しました。").arg(status) + kCrlf : ErrorText(r)) + kCrlf;
            step_ = S("失敗");
            ++failureCount;
            failedSteps << name;
        }
        closeStep();
    }
}

// The uninstall entry's key and the name it shows. An empty UnSetupKey falls back to the title,
// never to the uninstall list itself.
static QPair<QString, QString> uninstallKey(const Session& s) {
    QString keyName = s.desc.readString(S("Title"), S("UnSetupKey"), {});
    // The key name is checked after trimming, so "  " also falls back. The display name falls back
    // only when it is fully empty.
    if (keyName.trimmed().isEmpty()) keyName = s.titleUnSetup;
    QString display = s.desc.readString(S("Title"), S("UnSetupDisplay"), {});
    if (display.isEmpty()) display = keyName;
    return {kUninstallRoot + '\\' + keyName, display};
}

// The record replaces the earlier one whole, and only then is it entered in the uninstall list.
int Runs::writeRecords() {
    const QString& prevRecord = in_.prevRecord;
    // The whole record is built in memory and saved once at the end, after the guard check.
    kv::ini::IniFile rec;
    rec.writeString(S("Information"), S("Message1"), S("Tavsetplus UnSetup(UnInstall) Initialize File"));
    rec.writeString(S("Information"), S("Message2"), S("！！！　警告　！！！"));
    rec.writeString(S("Information"), S("Message3"), S("このファイルをエディタなどで書き換えたり、削除しないでください。"));
    rec.writeString(S("Information"), S("Message4"), S("書き換えた場合、") + s_.unSetupString + S("動作の保証はできません。"));
    rec.writeString(S("Information"), S(kRecordFormatKey), S(kRecordEndSection));
    rec.writeString(S("Title"), S("UnSetup"), s_.titleUnSetup);
    rec.writeString(S("SetupFolder"), S("Folder"), in_.app);
    for (int l = 0; l < kListCount; ++l) {
        const QString section = S(kListSections[l]), base = S(kListBases[l]);
        for (QString item : in_.lists[l]) {
            const QString key = base + QString::number(FindSlot(rec, item, section, base));
            if (l == kFiles) {
                const QString existing = rec.readString(section, key, {});
                // If the slot's earlier item had option S and the new one lacks it, S is kept.
                // "/S" is appended to existing options, or ",/S" is added when there are none.
                if (HasOption(SplitPathItem(existing).options, 'S') && !HasOption(SplitPathItem(item).options, 'S'))
                    item += SplitPathItem(item).options.isEmpty() ? S(",/S") : S("/S");
            }
            rec.writeString(section, key, item);
        }
    }
    // One line for each launcher, however often the lists carried from earlier runs name it.
    int sums = 0;
    QSet<QString> summed;
    // Sums are numbered Sum1 upward in the order paths first appear in the files list, then the
    // shortcuts list.
    for (const QString& item : in_.lists[kFiles] + in_.lists[kShortCuts]) {
        const QString p = CleanPath(SplitPathItem(item).path), sum = in_.sums.value(p);
        if (!sum.isEmpty() && !summed.contains(p)) {
            summed.insert(p);
            rec.writeString(S(kSumSection), S("Sum%1").arg(++sums), sum + ',' + p);
        }
    }
    for (int i = 0; i < in_.found.size(); ++i) rec.writeString(S("FoundFolder"), S("Folder%1").arg(i + 1), in_.found[i]);
    for (int i = 0; i < in_.above.size(); ++i) rec.writeString(S("MadeAbove"), S("Folder%1").arg(i + 1), in_.above[i]);
    for (int i = 0; i < in_.restore.size(); ++i) rec.writeString(S("RestoreRelate"), S("Key%1").arg(i + 1), in_.restore[i]);
    const QString option = s_.desc.readString(S("Extend"), S("UnSetupOption"), {});
    if (!option.isEmpty()) rec.writeString(S("UnSetupOption"), S("CheckBox"), option);
    rec.writeString(S("Extend"), S("SetupString"), s_.setupString);
    rec.writeString(S("Extend"), S("UnSetupString"), s_.unSetupString);
    if (in_.busFoldersMade > 0) rec.writeString(S("Extend"), S("MadeBusFolders"), QString::number(in_.busFoldersMade));
    rec.writeString(S("UnSetupRegistryKey"), S("Key"), uninstallKey(s_).first);
    rec.writeString(S("ProgramID"), S("ID"), s_.programId);
    rec.writeString(S(kRecordEndSection), S(kRecordEndKey), S("1"));  // last: the reader takes a record only whole
    // The guard must allow writing the record, and a folder at its path is refused as access
    // denied.
    if (const int g = c_.guard.check(prevRecord, Guard::Op::Write)) return g;
    if (QFileInfo(prevRecord).isDir()) return kAccessDenied;
    errno = 0;
    if (!rec.save(prevRecord, kv::ini::IniFile::Encoding::Cp932OrUtf8)) return writeFailure();
    return kOk;
}

// A write that failed without its own code, by the cause it left in errno: a full disk as such.
int Runs::writeFailure() const { return errno == ENOSPC || errno == EDQUOT ? kDiskFull : kAccessDenied; }

// Once the record is written, it is entered in the uninstall list.
int Runs::writeUninstallEntry() {
    const auto [path, display] = uninstallKey(s_);
    const QString& prevRecord = in_.prevRecord;
    const QString uninstaller = c_.folders.win + S("UNTAVSET.EXE");
    errno = 0;
    // The && chain stops at the first failed write, under the LocalMachine root.
    const bool entered = c_.registry.createKey(Root::LocalMachine, path) &&
        c_.registry.setValue(Root::LocalMachine, path, S("DisplayName"), RegValue::str(display)) &&
        c_.registry.setValue(Root::LocalMachine, path, S("UninstallString"), RegValue::str(UninstallCommand(c_.folders, prevRecord))) &&
        c_.registry.setValue(Root::LocalMachine, path, S("DisplayIcon"), RegValue::str(uninstaller));
    return entered ? kOk : writeFailure();
}

// What the installation wrote into a launcher, for the uninstallation to recognise it by.
void Runs::noteLauncher(const QString& path) {
    // Only paths the guard calls entry places are summed, keyed by the cleaned path that
    // writeRecords looks up.
    if (c_.guard.isEntryPlace(path)) in_.sums.insert(CleanPath(path), FileSum(path));
}

// Failures and the completion text.
void Runs::offerInstallDetails() {
    // The details are shown only when the user asks. A failed record makes the run incomplete even
    // with no counted failures.
    if (failureCount > 0 &&
        c_.ask(S("フォルダの作成・ファイルのコピーで、一部の処理が失敗しました。") + kCrlf + S("詳細を表示しますか？"), S("警告"),
               kMbYesNo | kMbIconExclamation) == kIdYes)
        v_.showDetails(S("作成・コピー処理失敗　詳細表示"), errorLog);
    incomplete = failureCount > 0 || in_.recordFailed;
    if (incomplete)
        status_ += kCrlf + S("【処理終了】") + kCrlf + S("　") + s_.setupString + S("は完了していません。") + kCrlf;
    else
        status_ += kCrlf + S("【処理完了】") + kCrlf;
    // When the record or the uninstaller is missing, the reason replaces the uninstall command.
    // Setup Only. titles show neither.
    if (const QString why = cannotUninstall(); !why.isEmpty())
        status_ += S("　") + why + kCrlf;
    else if (!s_.titleUnSetup.contains(S("Setup Only."), Qt::CaseInsensitive))
        status_ += S("　プログラムの") + s_.unSetupString + S("は、次のコマンドで行うことができます。") + kCrlf + S("　") +
                   UninstallCommand(c_.folders, in_.prevRecord) + kCrlf;
    status_ += S("　「次へ(N)」をクリックして、") + s_.setupString + S("を") + (incomplete ? S("終了") : S("完了")) + S("してください。") + kCrlf;
    show();
    v_.waitForNext();
}

// Why the uninstall command cannot be named, or empty: its record or its program is missing.
QString Runs::cannotUninstall() const {
    const QString us = s_.unSetupString;
    if (in_.recordFailed)
        return us + S("情報(UNSETUP.INI)を書き込めなかったため、完了するまでこのプログラムの") + us + S("はできません。");
    if (in_.uninstallerMissing && !s_.titleUnSetup.contains(S("Setup Only."), Qt::CaseInsensitive))
        return us + S("プログラム(UNTAVSET.EXE)をコピーできなかったため、完了するまでこのプログラムの") + us + S("はできません。");
    return {};
}

// Each distinct step is listed once, in the order of its first failure, with its count. For
// example, [copy, copy, folder] gives copy (2) and folder (1).
QString Runs::failedStepsText(const QString& what) const {
    QString text = what + S("は完了していません。次の処理が失敗しました。") + kCrlf;
    QStringList seen;
    for (const QString& step : failedSteps) {
        if (seen.contains(step)) continue;
        seen << step;
        text += S("　・") + step + S("(%1件)").arg(failedSteps.count(step)) + kCrlf;
    }
    return text;
}

// What failed, and how to finish: the cause removed, the same installation again takes over what
// this one made and does the rest; or the uninstallation removes it.
QString Runs::incompleteMessage() const {
    const QString ss = s_.setupString, us = s_.unSetupString;
    QString text = failedStepsText(ss) + kCrlf;
    // diskFull picks the advice about freeing space; otherwise the text points to the failure
    // details.
    if (diskFull) text += S("ディスクの空き容量が足りません。不要なファイルを削除するなどして空き容量を増やしてから、");
    else text += S("失敗の詳細を確かめ、原因(フォルダの書き込み権限など)を取り除いてから、");
    text += S("もう一度同じフォルダに") + ss + S("すると、残りの処理を行って") + ss + S("を完了します。");
    if (const QString why = cannotUninstall(); !why.isEmpty())
        text += kCrlf + why;
    else if (!s_.titleUnSetup.contains(S("Setup Only."), Qt::CaseInsensitive))
        text += kCrlf + S("このまま削除するには、次のコマンドで") + us + S("してください。") + kCrlf + UninstallCommand(c_.folders, in_.prevRecord);
    return text;
}

// The final page, then the restart or the program to run. An incomplete installation starts no
// program: what it needs may be the part that failed.
void Runs::finishInstall() {
    const QString ss = s_.setupString;
    QString file = s_.desc.readString(S("ExecuteFile"), S("File"), {});
    // A restart is needed for files waiting for the next login, or when the description names
    // WINDOWS_REBOOT.
    restartNeeded = in_.lockedReplaced || file == S("WINDOWS_REBOOT");
    QString message;
    if (incomplete) {
        message = incompleteMessage();
        if (restartNeeded) message += kCrlf + kCrlf + S("　") + ss + RestartMessage();
        file.clear();
    } else {
        message = restartNeeded ? S("　") + ss + RestartMessage() : ss + S("を完了しました。");
        if (cannotUninstall().isEmpty() && !s_.titleUnSetup.contains(S("Setup Only."), Qt::CaseInsensitive))
            message += kCrlf + kCrlf + S("【") + s_.unSetupString + S("するには、次のコマンドを実行してください。】") + kCrlf +
                       UninstallCommand(c_.folders, in_.prevRecord);
    }
    // WINDOWS_REBOOT is not a program, so it is cleared before the program fields are split.
    if (file == S("WINDOWS_REBOOT")) file.clear();
    file = expand(file);
    QString mode, parameters;
    // Field 1 is the program, field 2 its parameters, and field 3 the mode.
    if (file.contains(',')) {
        mode = GetField(file, ',', 3);
        parameters = GetField(file, ',', 2);
        file = GetField(file, ',', 1);
    }
    if (!file.isEmpty())
        message += kCrlf + kCrlf + S("【インストーラ終了後、以下のプログラムが実行されます。】") + kCrlf + file + (parameters.isEmpty() ? QString() : ' ' + parameters);
    QString opt1, opt2;
    // With a restart, two logout options are offered. The second one, choice 2 below, skips the
    // restart and only ends the installer or runs the program.
    if (restartNeeded) {
        opt1 = LogoutOption(true, {});
        opt2 = LogoutOption(false, file.isEmpty() ? S("インストーラーを終了します") : S("プログラムを実行します"));
    } else {
        opt1 = file.isEmpty() ? S("インストーラを終了します。(&Y)") : S("インストーラを終了して、プログラムを実行します。(&Y)");
    }
    restartOffered = restartNeeded;
    const int choice = v_.finalPage(message, opt1, opt2, ss + (incomplete ? S("終了(&E)") : S("完了(&E)")));
    if (restartNeeded && choice == 2) restartNeeded = false;
    if (restartNeeded) {
        restart();
    } else if (!file.isEmpty()) {
        // The CreateProcess mode uses RunProgram; any other mode opens the file with OpenProgram.
        // A nonzero result only warns the user.
        const int r = mode == S("CreateProcess") ? RunProgram(c_, file, parameters, false) : OpenProgram(c_, file, parameters);
        if (r != 0)
            c_.ask(S("終了後プログラムの起動に失敗しました。") + kCrlf + S("iniファイルの記述ミスの可能性があります。") + kCrlf +
                       S("プログラム提供者へご報告ください。"), S("警告"), kMbIconExclamation);
    }
}

}  // namespace kv::setup
