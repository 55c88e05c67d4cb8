// The installation's folder: checked and made (each folder noted before it is made), and what
// earlier runs into it made taken over as this installation's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>

#include "installer/core/Description.h"
#include "installer/core/Errors.h"
#include "installer/core/Run.h"
#include "installer/core/RunTexts.h"
#include "installer/core/StrOp.h"
#include "platform/file/runtimedir.h"

namespace kv::setup {

// The installation folder: the pages refused a folder that cannot be one, and so does the run.
// It is taken by its real path (the record and the launchers name that), and is the user's alone.
bool Runs::checkInstallFolder() {
    const QString ss = s_.setupString;
    status_ += ss + S("フォルダをチェックしています．．．");
    show();
    if (abortedNow()) return false;
    const QString chosen = ExpandHome(in_.choices.folder, c_.folders.home);
    const QString problem = s_.folderProblem(chosen);
    if (!problem.isEmpty()) {
        c_.ask(problem, ss + S("フォルダの確認"), kMbIconExclamation);
        return stop();
    }
    QString real;
    Guard::realPath(chosen, &real);
    const QString app = AsFolder(real);
    const bool existed = FolderExists(app);
    if (!existed && c_.ask(app + kCrlf + kCrlf + S("このフォルダは存在しません。作成してもよろしいですか？"), S("フォルダ作成"),
                           kMbYesNo | kMbIconQuestion) != kIdYes)
        return stop();
    in_.app = app;
    in_.prevRecord = app + S("UNSETUP.INI");
    in_.note = MadeNote(c_.folders, CleanPath(app));
    if (!noteFirst()) return false;
    // Each missing folder is made from the handle of the folder above it, and what is opened
    // again is checked, so a folder swapped for a link meanwhile is never written through. Each
    // is noted before it is made, and one that cannot be noted is not made.
    kv::file::FolderStop stop;
    int noteError = 0;
    bool ok = c_.setInstallFolder(app);
    if (ok) {
        const int fd = kv::file::OpenFolders(app, 0755, [&](const QString& folder) {
            if (c_.guard.check(folder, Guard::Op::Create) != kOk) return false;
            const bool own = AsFolder(folder) == app;
            if (!in_.note.add(own ? MadeNote::Kind::Folder : MadeNote::Kind::Above, AsFolder(folder))) {
                noteError = errno;
                return false;
            }
            if (!own) in_.above << AsFolder(folder);
            return true;
        }, &stop);
        // The user's alone, as its data folder: no one else can hold its files.
        struct stat st;
        ok = fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == geteuid() && (existed || fchmod(fd, 0700) == 0);
        if (fd >= 0) close(fd);
    }
    // The last check before anything is written, by handles: another user may have been quicker.
    QString again, late;
    if (ok) late = s_.folderProblem(app);
    if (ok) ok = late.isEmpty() && Guard::realPath(app, &again) == kOk && AsFolder(again) == app;
    if (!ok && noteError) {
        c_.ask(noteFailureText(noteError), S("致命的エラー"), kMbIconStop);
        step_ = S("作成失敗");
        return this->stop();
    }
    if (!ok) {
        const bool other = stop.why == kv::file::FolderStop::Why::Link || stop.why == kv::file::FolderStop::Why::OthersFolder;
        QString why = other ? kv::file::FolderStopText(stop) + kCrlf + S("ほかのユーザーが、作成中のフォルダを置き換えた可能性があります。")
                    : !late.isEmpty() ? late
                    : stop.why != kv::file::FolderStop::Why::None ? kv::file::FolderStopText(stop)
                    : S("プログラム作者へご報告ください。");
        c_.ask(ss + S("フォルダの作成に失敗しました。") + kCrlf + kCrlf + why, S("致命的エラー"), kMbIconStop);
        step_ = S("作成失敗");
        return this->stop();
    }
    // A folder that was there is the user's: only what this installation adds to it is its own.
    if (existed) in_.found << app;
    else in_.created << CleanPath(app);
    closeStep();
    return true;
}

// Before anything is made: the installer's own folder and the folders made to hold it (the first
// note makes them: the note lies there), and the bus folders that a registration (the barcode
// maker's bus service) may make. A start that cannot note them makes nothing and leaves nothing.
bool Runs::noteFirst() {
    const QStringList holders = missingFolders(c_.folders.win);
    const QString bus = c_.folders.dataHome + S("/dbus-1");
    in_.busMissing = !QFileInfo::exists(bus) ? 2 : !QFileInfo::exists(bus + S("/services")) ? 1 : 0;
    bool noted = true;
    for (const QString& m : holders) {
        if (!(noted = in_.note.add(MadeNote::Kind::Above, m))) break;
        in_.above << m;
    }
    if (noted && in_.busMissing) noted = in_.note.add(MadeNote::Kind::Bus, QString::number(in_.busMissing));
    if (noted) return true;
    const int error = errno;
    if (!holders.isEmpty()) {  // a note of this start's alone
        in_.note.remove();
        for (const QString& m : holders) rmdir(QFile::encodeName(m).constData());
        in_.above.clear();
    }
    c_.ask(noteFailureText(error), S("致命的エラー"), kMbIconStop);
    step_ = S("作成失敗");
    return stop();
}

// Why the run cannot go on: its note of what it makes cannot be written (a full disk as such).
QString Runs::noteFailureText(int error) const {
    const QString ss = s_.setupString;
    QString text = ss + S("の経過を記録できないため、") + ss + S("を続行できません。") + kCrlf + in_.note.file() + S(": ") +
                   QString::fromLocal8Bit(strerror(error)) + kCrlf;
    if (error == ENOSPC || error == EDQUOT)
        text += kCrlf + S("ディスクの空き容量が足りません。不要なファイルを削除するなどして空き容量を増やしてから、もう一度同じフォルダに") + ss +
                S("すると、") + ss + S("を完了します。");
    return text;
}

// The folders of path (itself first, then those above it) that do not exist yet, below the home
// (or the root outside it).
QStringList Runs::missingFolders(const QString& path) const {
    QStringList out;
    for (QString p = CleanPath(path); p != c_.folders.home && p != QLatin1String("/") && !QFileInfo::exists(p);
         p = QFileInfo(p).path())
        out << AsFolder(p);
    return out;
}

// The nearest of the folders around path decides: one the installation made, or one it found.
bool Runs::insideCreated(const QString& path, const QStringList& created, const QStringList& found) const {
    const QString p = Guard::resolve(path);
    QString nearest;
    bool made = false;
    for (const QString& c : created)
        if (Guard::isSameOrBelow(p, c) && c.size() > nearest.size()) { nearest = c; made = true; }
    for (const QString& f : found) {
        const QString r = Guard::resolve(f, true);
        if (Guard::isSameOrBelow(p, r) && r.size() > nearest.size() && !created.contains(r)) { nearest = r; made = false; }
    }
    return made;
}

bool Runs::mayReplace(const QString& path) const {
    const QFileInfo fi(path);
    if (!fi.exists() && !fi.isSymLink()) return true;
    return in_.owned.contains(Guard::resolve(path)) || insideCreated(path, in_.created, in_.found);
}

// An earlier installation in the same folder: its lists and saved associations carry over, and
// what it made stays its own. An uninstallation killed after its record went left the copy it
// kept: what is left there is still the earlier installation's.
bool Runs::carryEarlierRecord() {
    QString earlier = in_.prevRecord;
    if (!QFileInfo(earlier).isFile() && ReadPrivateFile(KeptRecordFile(c_.folders, earlier))) earlier = KeptRecordFile(c_.folders, earlier);
    if (!QFileInfo(earlier).isFile()) return true;
    // Read once: a record that cannot be read is never replaced by one that knows nothing of it.
    const kv::ini::IniFile old(earlier);
    if (old.refused() || !RecordFileIsWhole(earlier)) {
        c_.ask(old.refused() ? old.refusalText() : kv::file::UnreadableFileText(earlier, RecordCutText()), S("致命的エラー"), kMbIconStop);
        return stop();
    }
    for (int n = 1; n <= 20; ++n) {
        const QString v = old.readString(S("RestoreRelate"), S("Key%1").arg(n), {});
        if (v.isEmpty()) continue;
        bool present = false;
        for (const QString& r : in_.restore) present = present || r.compare(v, Qt::CaseInsensitive) == 0;
        if (!present && in_.restore.size() < 20) in_.restore << v;
    }
    in_.sums = ReadSums(old);
    in_.busFoldersMade = old.readInteger(S("Extend"), S("MadeBusFolders"), 0);
    for (int l = 0; l < kListCount; ++l) in_.lists[l] = NumberedValues(old, S(kListSections[l]), S(kListBases[l]));
    const QString app = Guard::resolve(in_.app, true);
    in_.found = NumberedValues(old, S("FoundFolder"), S("Folder"));
    for (const QString& f : NumberedValues(old, S("MadeAbove"), S("Folder")))
        if (!in_.above.contains(f)) in_.above << f;
    bool appFound = false;
    for (const QString& f : in_.found) appFound = appFound || Guard::resolve(f, true) == app;
    in_.created.clear();
    if (!appFound) in_.created << app;
    for (const QString& f : in_.lists[kFolders])
        if (Guard::isSameOrBelow(Guard::resolve(f, true), app)) in_.created << Guard::resolve(f, true);
    for (const QString& item : in_.lists[kFiles] + in_.lists[kShortCuts] + in_.lists[kAddFiles]) {
        const PathItem i = SplitPathItem(item);
        if (!HasWildcard(i.path) && !HasOption(i.options, 'L')) in_.owned << Guard::resolve(i.path);
    }
    return true;
}

// What aborted or killed runs into this folder made is this installation's, not found there.
void Runs::takeOverUnfinishedRuns() {
    const MadeNote::Made made = in_.note.read();
    const QString app = Guard::resolve(in_.app, true);
    for (const QString& f : made.folders) {
        const QString r = Guard::resolve(f, true);
        if (!Guard::isSameOrBelow(r, app)) continue;
        in_.found.removeIf([&](const QString& x) { return Guard::resolve(x, true) == r; });
        if (!in_.created.contains(r)) in_.created << r;
        if (r != app && !in_.lists[kFolders].contains(AsFolder(f))) in_.lists[kFolders] << AsFolder(f);
    }
    const QList<QPair<const QStringList*, QStringList*>> files = {
        {&made.files, &in_.lists[kFiles]}, {&made.links, &in_.lists[kShortCuts]}, {&made.owned, nullptr}};
    for (const QString& f : made.above)
        if (!in_.above.contains(f)) in_.above << f;
    // Bus folders a killed run's registration may have made, once they are there.
    const QString services = c_.folders.dataHome + S("/dbus-1/services");
    for (const QString& n : made.bus)
        if (QFileInfo::exists(services)) in_.busFoldersMade = std::max(in_.busFoldersMade, n.toInt());
    // A copy cut short by the kill: its hidden new file goes.
    for (const QString& t : made.temps) RemoveTempFile(c_, t);
    for (const auto& [noted, list] : files)
        for (const QString& f : *noted) {
            in_.owned << Guard::resolve(f);
            if (list && !list->contains(f)) *list << f;
        }
}

}  // namespace kv::setup
