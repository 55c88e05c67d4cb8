/*
 * Carries out the installer's file-system work: copying, deleting (also by wildcard), making
 * folders, writing desktop shortcuts, registering components, starting programs and queuing moves
 * for the next start. Each changing step first asks c.guard about the path. New files are placed
 * the same way: CreateNotedTemp notes a hidden temp name in the MadeNote before creating it, the
 * bytes go there, and placeNewFile syncs it and renames it over the target, so a killed run leaves
 * only files it noted. removeAt deletes through open folder handles and stays on the starting file
 * system. Two process-wide hooks report each temp file made and each entry removed, and failures
 * come back as the codes ErrorFromErrno gives.
 */
#include "installer/core/Ops.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include "installer/core/Errors.h"
#include "installer/core/MadeNote.h"
#include "installer/core/Pending.h"
#include "installer/core/Process.h"
#include "installer/core/StrOp.h"
#include "installer/core/Szdd.h"
#include "platform/file/readfile.h"
#include "platform/file/wholefile.h"

namespace kv::setup {
namespace {

QByteArray enc(const QString& p) { return QFile::encodeName(p); }

// errno must be read right after the failing call, since any call in between may change it.
int lastError() { return ErrorFromErrno(errno); }

// Empty unless SetCopyHook set it; callers test it before calling, so an empty hook costs nothing.
std::function<void(const QString&)>& copyHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

std::function<void(const QString&)>& removalHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

// Removes name in the open folder dirfd: a file or a link as itself, a folder with everything in
// it (filesOnly: a folder stays, kFolderInList). The walk goes by open folder handles, so a folder
// swapped for a link on the way is never followed (the link goes as a link), and it never crosses
// into another file system.
int removeAt(int dirfd, const QByteArray& name, dev_t device, const QString& shown, bool filesOnly = false) {
    struct stat st;
    // AT_SYMLINK_NOFOLLOW sees a link as itself, so the non-folder branch unlinks the link and
    // never its target.
    if (fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
    if (!S_ISDIR(st.st_mode)) return unlinkat(dirfd, name.constData(), 0) == 0 ? kOk : lastError();
    if (filesOnly) return kFolderInList;
    // device is the starting path's device from removeGuarded: a mount point below it is never
    // entered.
    if (st.st_dev != device) return kAccessDenied;
    // If the folder was swapped for a link after fstatat, O_NOFOLLOW and O_DIRECTORY make this
    // fail with ELOOP or ENOTDIR, and the name is then unlinked as itself.
    const int fd = openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR) return unlinkat(dirfd, name.constData(), 0) == 0 ? kOk : lastError();
        return lastError();
    }
    struct stat opened;
    // The device is checked again through the opened handle, covering a swap between fstatat and
    // openat.
    DIR* dir = fstat(fd, &opened) == 0 && opened.st_dev == device ? fdopendir(fd) : nullptr;
    if (!dir) {
        close(fd);
        return kAccessDenied;
    }
    // All names are read before anything goes, so the folder is not changed while it is being
    // listed.
    QList<QByteArray> names;
    while (const dirent* e = readdir(dir))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names << QByteArray(e->d_name);
    int result = kOk;
    // The walk goes on past a failure and keeps the first error: if the second of three entries
    // fails, the third is still removed and the result is the second's code.
    for (const QByteArray& n : names) {
        const QString entry = shown + '/' + QFile::decodeName(n);
        if (removalHook()) removalHook()(entry);
        const int r = removeAt(fd, n, device, entry);
        if (r != kOk && result == kOk) result = r;
    }
    closedir(dir);
    // The folder goes last; AT_REMOVEDIR fails while any entry stayed, and an earlier entry's
    // error is kept over this one.
    if (unlinkat(dirfd, name.constData(), AT_REMOVEDIR) != 0) {
        // Swapped for a link or a file while it was emptied: that goes as itself.
        if (errno == ENOTDIR) return unlinkat(dirfd, name.constData(), 0) == 0 ? result : lastError();
        if (result == kOk) result = lastError();
    }
    return result;
}

int removeGuarded(const OpsContext& c, const QString& path, bool filesOnly) {
    if (const int g = c.guard.check(path, Guard::Op::Delete)) return g;
    struct stat st;
    // lstat takes the device of the path itself, not of a link's target; that device bounds the
    // walk.
    if (lstat(enc(path).constData(), &st) != 0) return lastError();
    if (IsInUse(path)) return kSharingViolation;
    const QString p = Guard::resolve(path);
    const QFileInfo fi(p);
    // The parent is opened once and only the last name is removed relative to it.
    const int parent = open(enc(fi.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return lastError();
    const int r = removeAt(parent, enc(fi.fileName()), st.st_dev, p, filesOnly);
    close(parent);
    return r;
}

// Matches of a wildcard name in folder and every subfolder below it (links not followed); with
// filesOnly a matching folder is no match, only looked into.
void collectMatches(const QString& folder, const QRegularExpression& re, QStringList& out, bool filesOnly) {
    QDir dir(folder);
    // Hidden and System make dot files part of the listing, so they can match too.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString p = dir.filePath(name);
        const QFileInfo fi(p);
        // A link to a folder counts as no folder: it can match as itself but is never descended
        // into.
        const bool folder = fi.isDir() && !fi.isSymLink();
        // With "*.log", a file "a.log" matches; a folder "old.log" goes whole, or with filesOnly
        // is only looked into.
        if (re.match(name).hasMatch() && !(filesOnly && folder)) {
            out << p;
            continue;  // a matching folder goes whole
        }
        if (folder) collectMatches(p, re, out, filesOnly);
    }
}

}  // namespace

int CreateNotedTemp(const OpsContext& c, const QString& target, QByteArray* name, int* error) {
    const QFileInfo t(target);
    // 62 characters, and bounded(62) picks indices 0 to 61, so every one can be drawn.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Only EEXIST leads to another name; after 100 names taken in a row the call gives
    // kAlreadyExists.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString tail;
        for (int i = 0; i < 6; ++i) tail += QLatin1Char(kChars[QRandomGenerator::global()->bounded(62)]);
        // A target of /opt/app/x.ini gives a name like /opt/app/.x.ini.Ab3xQ9: hidden, and in the
        // target's own folder so the later rename stays on one file system.
        const QString temp = t.path() + QStringLiteral("/.") + t.fileName() + '.' + tail;
        // Nothing is made that could not be noted first (a full disk stops the copy here).
        if (c.note && !c.note->add(MadeNote::Kind::Temp, temp)) {
            *error = ErrorFromErrno(errno);
            return -1;
        }
        *name = enc(temp);
        // O_EXCL never opens a file that is already there and O_NOFOLLOW refuses a link; 0600
        // holds until the caller sets the mode.
        const int fd = open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // An open file or any failure but EEXIST ends the search; error is written only on
        // failure.
        if (fd >= 0 || errno != EEXIST) {
            if (fd < 0) *error = lastError();
            return fd;
        }
    }
    *error = kAlreadyExists;
    return -1;
}

namespace {

// The one way a new file of the installer takes its name: its bytes on the disk, then the
// rename, then the folder synced so that the new name survives a power cut too. On a failure
// the new file goes and the name keeps what it held. code: the failure so far (kOk when none).
int placeNewFile(int fd, const QByteArray& temp, const QByteArray& target, int code) {
    // code carries an earlier failure; the sync runs only when there is none, but close always
    // runs so fd is never left open.
    if (code == kOk && fsync(fd) != 0) code = lastError();
    if (close(fd) != 0 && code == kOk) code = lastError();
    // rename replaces the target in one step: a reader sees the old bytes or the new ones, never a
    // mix.
    if (code == kOk && rename(temp.constData(), target.constData()) != 0) code = lastError();
    if (code != kOk) {
        unlink(temp.constData());
        return code;
    }
    // The folder is synced so the rename itself is on the disk.
    const int dir = open(enc(QFileInfo(QFile::decodeName(target)).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        // EINVAL means the file system cannot sync a folder; that is treated as done.
        if (fsync(dir) != 0 && errno != EINVAL) code = lastError();
        close(dir);
    }
    return code;
}

// Escapes a string value of a desktop file.
QString desktopString(const QString& s) {
    QString out;
    for (QChar ch : s) {
        // "C:\x" becomes "C:\\x" and a tab becomes "\t", the escapes a desktop file's string
        // values use.
        if (ch == '\\') out += QLatin1String("\\\\");
        else if (ch == '\n') out += QLatin1String("\\n");
        else if (ch == '\t') out += QLatin1String("\\t");
        else if (ch == '\r') out += QLatin1String("\\r");
        else out += ch;
    }
    return out;
}

}  // namespace

// Passing an empty function turns the hook off.
void SetRemovalHook(std::function<void(const QString& entry)> hook) { removalHook() = std::move(hook); }
void SetCopyHook(std::function<void(const QString& temp)> hook) { copyHook() = std::move(hook); }

bool HasWildcard(const QString& path) { return path.contains('*') || path.contains('?'); }

QStringList RunningPrograms() {
    QStringList out;
    const QString self = QString::number(getpid());
    // Each numeric folder in /proc is a process; this process itself is skipped.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == self || !pid.front().isDigit()) continue;
        char buf[4096];
        // readlink adds no terminator, and a result as long as the buffer may be cut short, so
        // such a path is dropped.
        const ssize_t n = readlink(enc(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")).constData(), buf, sizeof buf);
        if (n <= 0 || size_t(n) >= sizeof buf) continue;
        QString exe = QFile::decodeName(QByteArray(buf, n));
        // A running program whose file was removed or replaced shows with " (deleted)" added;
        // those 10 characters are cut so the path compares with the installed one.
        if (exe.endsWith(QLatin1String(" (deleted)"))) exe.chop(10);
        out << exe;
    }
    // Several processes of one program give a single entry.
    out.removeDuplicates();
    return out;
}

bool IsInUse(const QString& path) {
    const int fd = open(enc(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    bool busy = false;
    if (fd >= 0) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            // Another process's flock makes LOCK_EX|LOCK_NB fail with EWOULDBLOCK; a lock that was
            // granted is released at once.
            if (flock(fd, LOCK_EX | LOCK_NB) != 0) busy = errno == EWOULDBLOCK;
            else flock(fd, LOCK_UN);
            if (!busy) {
                // ETXTBSY is what Linux answers when a running program's file is opened for
                // writing.
                const int w = open(enc(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
                if (w < 0) busy = errno == ETXTBSY;
                else close(w);
            }
        }
        close(fd);
    }
    if (busy) return true;
    // A running program keeps its folder: its database and logs are in use with it.
    const QString p = Guard::resolve(path);
    for (const QString& exe : RunningPrograms()) {
        const QString folder = QFileInfo(exe).path();
        // The root folder is skipped, since every path is below it.
        if (folder == QLatin1String("/")) continue;
        // Both directions count: a path inside a running program's folder, and a folder that holds
        // such a program.
        if (Guard::isSameOrBelow(p, folder) || Guard::isSameOrBelow(folder, p)) return true;
    }
    return false;
}

bool IsComFile(const QString& path) {
    // "libfoo.so.1.2" ends the pattern; ".dll" and ".ocx" count anywhere in the path without
    // regard to case, so "x.DLL.bak" counts too.
    static const QRegularExpression so(QStringLiteral("\\.so(\\.[0-9]+)*$"), QRegularExpression::CaseInsensitiveOption);
    return path.contains(QLatin1String(".dll"), Qt::CaseInsensitive) ||
           path.contains(QLatin1String(".ocx"), Qt::CaseInsensitive) || so.match(path).hasMatch();
}

kv::file::ReadResult ReadOwnFile(const QString& path) {
    kv::file::ReadResult read;
    read.outcome = kv::file::ReadResult::Outcome::Refused;
    // Opened without waiting (a named pipe in its place is refused, never waited on), then
    // looked at by the handle, and read within the bound of the installer's own records.
    const int fd = open(enc(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        read.errorNumber = errno;
        // Missing lets callers tell an absent file from a refused one; every other failure stays
        // Refused.
        if (errno == ENOENT || errno == ENOTDIR) read.outcome = kv::file::ReadResult::Outcome::Missing;
        read.reason = errno == ENOENT || errno == ENOTDIR ? QStringLiteral("ファイルがありません")
                    : errno == ELOOP ? QStringLiteral("ファイルではなくシンボリックリンクです")
                    : QStringLiteral("ファイルを開けません（%1）").arg(QString::fromLocal8Bit(strerror(errno)));
        return read;
    }
    struct stat st;
    // A regular file owned by someone else, or open to group or others, is refused unread; other
    // file types are left to ReadOpened.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid != geteuid() || (st.st_mode & 077) != 0))
        read.reason = QStringLiteral("インストーラが書いたファイルではありません（所有者だけが読み書きできるファイルではありません）");
    else
        read = kv::file::ReadOpened(fd, kv::file::kIniLimit);
    close(fd);
    return read;
}

std::optional<QByteArray> ReadPrivateFile(const QString& path) {
    kv::file::ReadResult read = ReadOwnFile(path);
    // A missing file, a refused one and a failed read all give nothing here.
    if (!read.ok()) return std::nullopt;
    return std::move(read.bytes);
}

bool FolderExists(const QString& path) {
    const QFileInfo fi(RemovePathDelim(path, 'B'));
    return fi.isDir();
}

int CopyOneFile(const OpsContext& c, const QString& source, const QString& target) {
    if (const int g = c.guard.check(target, Guard::Op::Write)) return g;
    const QByteArray src = enc(source), dst = enc(CleanPath(target));
    struct stat tst;
    // lstat leaves a link at the target unfollowed: the rename replaces the link itself, and only
    // a folder in the target's place refuses the copy.
    if (lstat(dst.constData(), &tst) == 0) {
        if (S_ISDIR(tst.st_mode)) return kAccessDenied;
        if (IsInUse(target)) return kSharingViolation;
    }
    const int in = open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return lastError();
    struct stat sst;
    // The source is opened following links, and the opened file must be a regular one.
    if (fstat(in, &sst) != 0 || !S_ISREG(sst.st_mode)) {
        close(in);
        return kAccessDenied;
    }
    QByteArray tmpl;
    int e = kOk;
    const int out = CreateNotedTemp(c, QFile::decodeName(dst), &tmpl, &e);
    if (out < 0) {
        close(in);
        return e;
    }
    // The hook sees the temp file after it exists and before any byte is in it.
    if (copyHook()) copyHook()(QFile::decodeName(tmpl));
    int result = kOk;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) { result = lastError(); break; }
        // write may take only part of a chunk, so it repeats until the whole chunk is written.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buf + done, size_t(n - done));
            if (w < 0) { result = lastError(); break; }
            done += w;
        }
        if (result) break;
    }
    // Mode and times are copied only after a full copy: a source of 0755 gives 0755 instead of the
    // temp's 0600, and the copy keeps the source's modification time.
    if (!result) {
        fchmod(out, sst.st_mode & 07777);
        const struct timespec times[2] = {sst.st_atim, sst.st_mtim};
        futimens(out, times);
    }
    close(in);
    // placeNewFile closes out and, on a failure, removes the temp so the target keeps its old
    // bytes.
    return placeNewFile(out, tmpl, dst, result);
}

int DeleteOneFile(const OpsContext& c, const QString& path, bool filesOnly) {
    const QString clean = CleanPath(path);
    const QFileInfo fi(clean);
    // A wildcard counts only in the last name; a wildcard in the folder part gives no matches and
    // kOk.
    if (HasWildcard(fi.fileName())) {
        const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(fi.fileName()),
                                    QRegularExpression::CaseInsensitiveOption);
        QStringList matches;
        if (!HasWildcard(fi.path())) collectMatches(fi.path(), re, matches, filesOnly);
        int result = kOk;
        for (const QString& m : matches) {
            const QFileInfo mi(m);
            // A component goes through RegisterComFile with false before it is removed, and only a
            // regular file that the guard lets go.
            if (IsComFile(m) && mi.isFile() && !mi.isSymLink() && c.guard.allows(m, Guard::Op::Delete))
                RegisterComFile(c, m, false);
            const int r = removeGuarded(c, m, filesOnly);
            if (r != kOk && r != kFolderInList && result == kOk) result = r;  // a folder swapped in meanwhile stays
        }
        return result;
    }
    // A link whose target is gone still counts as there and is removed as itself.
    if (!fi.exists() && !fi.isSymLink()) return kFileNotFound;
    // Loading a component runs its code: only one the guard would let go is unregistered.
    if (IsComFile(clean) && fi.isFile() && !fi.isSymLink() && c.guard.allows(clean, Guard::Op::Delete))
        RegisterComFile(c, clean, false);
    return removeGuarded(c, clean, filesOnly);
}

void RemoveTempFile(const OpsContext& c, const QString& path) {
    struct stat st;
    // Only a hidden regular file is removed, the kind of name CreateNotedTemp gives.
    if (!QFileInfo(path).fileName().startsWith('.') || lstat(enc(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (c.guard.allows(path, Guard::Op::Delete) || c.guard.isEntryPlace(path)) unlink(enc(path).constData());
}

int ClearFolder(const OpsContext& c, const QString& folder, const QString& patterns) {
    const QString f = AddPathDelim(folder, 'B');
    // "*.tmp|*.log" deletes each pattern in turn and ignores their results; the rmdir that follows
    // fails while anything is still in the folder.
    for (const QString& p : patterns.split('|', Qt::SkipEmptyParts)) DeleteOneFile(c, f + p);
    const QString dir = CleanPath(f);
    if (const int g = c.guard.check(dir, Guard::Op::RemoveEmpty)) return g;
    return rmdir(enc(dir).constData()) == 0 ? kOk : lastError();
}

int MakeOneFolder(const OpsContext& c, const QString& folder) {
    const QString dir = CleanPath(folder);
    if (const int g = c.guard.check(dir, Guard::Op::Create)) return g;
    return mkdir(enc(dir).constData(), 0755) == 0 ? kOk : lastError();
}

bool MakeFolders(const OpsContext& c, const QString& path) {
    const QString full = AsFolder(path);
    int result = kOk;
    // Each '/' after the first ends a prefix: for /a/b/ those are /a and then /a/b, so parents are
    // made before children.
    for (qsizetype i = 1; i < full.size(); ++i) {
        if (full[i] != '/') continue;
        const QString prefix = full.left(i);
        if (QFileInfo(prefix).isDir()) continue;
        result = MakeOneFolder(c, prefix);
    }
    // Only the last folder made decides; kAlreadyExists counts as success, a folder that appeared
    // in the meantime.
    return result == kOk || result == kAlreadyExists;
}

qint64 GetFreeSpace(const QString& path) {
    QString p = CleanPath(path);
    while (!QFileInfo(p).exists() && p != QLatin1String("/")) p = QFileInfo(p).path();
    struct statvfs sv;
    if (statvfs(enc(p).constData(), &sv) != 0) return -1;
    // f_bavail counts the blocks an unprivileged user may take, times the fragment size.
    return qint64(sv.f_bavail) * qint64(sv.f_frsize);
}

bool RegisterComFile(const OpsContext& c, const QString& path, bool doRegister) {
    const QFileInfo fi(path);
    // An executable that is not a component registers itself: it is run with /REGSERVER or
    // /UNREGSERVER and waited for.
    if (!IsComFile(path) && fi.isFile() && fi.isExecutable()) {
        const QString option = doRegister ? QStringLiteral("/REGSERVER") : QStringLiteral("/UNREGSERVER");
        const int code = c.runner ? c.runner->run(path, {option}, true) : kFileNotFound;
        if (code != kOk && doRegister && !c.uninstallMode)
            c.ask(path + QStringLiteral("の登録(") + option + QStringLiteral(")に失敗しました。\r\n") + ErrorText(code),
                  QStringLiteral("OCX/DLL登録エラー(Procedure)"), kMbIconExclamation);
        // Unregistering always gives false here, whatever the program returned.
        return doRegister && code == kOk;
    }
    // RTLD_NOW resolves every symbol at load, so a library missing one fails here rather than
    // inside an entry call; RTLD_LOCAL keeps its symbols from later loads.
    void* lib = dlopen(enc(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        if (!c.uninstallMode)
            c.ask(path + QStringLiteral("の読み込みに失敗しました。"), QStringLiteral("OCX/DLL登録エラー(LoadLibrary)"),
                  kMbIconExclamation);
        return false;
    }
    using Entry = int (*)();
    bool ok = false;
    if (doRegister) {
        auto fn = reinterpret_cast<Entry>(dlsym(lib, "DllRegisterServer"));
        if (!fn)
            c.ask(path + QStringLiteral("のDllRegisterServerエントリが見つかりません。"),
                  QStringLiteral("OCX/DLL登録エラー(GetProcAddress)"), kMbIconExclamation);
        else if (fn() != 0)
            c.ask(path + QStringLiteral("のDllRegisterServer関数が失敗しました。"),
                  QStringLiteral("OCX/DLL登録エラー(Procedure)"), kMbIconExclamation);
        else
            ok = true;
    } else if (auto fn = reinterpret_cast<Entry>(dlsym(lib, "DllUnregisterServer"))) {
        // The unregister entry's result is not looked at; the call gives false.
        fn();
    }
    dlclose(lib);
    return ok;
}

std::optional<LzExpansion> ExpandLzFile(const OpsContext& c, const QString& source, const QString& target, int* error) {
    auto fail = [&](int code) { if (error) *error = code; return std::optional<LzExpansion>(); };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return fail(kFileNotFound);
    const QByteArray data = in.readAll();
    SzddHeader h;
    const bool szdd = IsSzdd(data, &h);
    LzExpansion r;
    r.target = target;
    const QFileInfo tfi(target);
    // "AUTO.EXT" as the target's name means the name comes from the source through
    // SzddExpandedName, with the header's missing character when the file is SZDD.
    if (tfi.fileName() == QLatin1String("AUTO.EXT"))
        r.target = AsFolder(tfi.path()) + SzddExpandedName(QFileInfo(source).fileName(), szdd ? h.missing : 0);
    QByteArray out;
    if (szdd) {
        if (!ExpandSzdd(data, out)) return fail(kInvalidData);
    } else {
        out = data;
    }
    // Every call uses the same temp name in workFolder, so each expansion replaces the last one.
    r.tempFile = c.workFolder + QStringLiteral("EXPAND.TVT");
    if (const int g = c.guard.check(r.tempFile, Guard::Op::Write)) return fail(g);
    if (!kv::file::WriteWhole(r.tempFile, out)) return fail(kDiskFull);
    // Keep the compressed file's time: the overwrite rule compares it with the target's.
    QFile tmp(r.tempFile);
    tmp.open(QIODevice::ReadWrite);
    tmp.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    tmp.setPermissions(QFile(source).permissions());
    return r;
}

QString DesktopExec(const QStringList& argv) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList parts;
    for (const QString& a : argv) {
        QString q = a;
        q.replace(QLatin1String("%"), QLatin1String("%%"));
        bool needs = q.isEmpty();
        for (QChar ch : q) if (reserved.contains(ch)) needs = true;
        if (needs) {
            QString esc;
            for (QChar ch : q) {
                if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') esc += '\\';
                esc += ch;
            }
            q = '"' + esc + '"';
        }
        parts << q;
    }
    return desktopString(parts.join(' '));
}

QString ShortcutFile(const QString& link) {
    QString file = link;
    // "Menu/App.lnk" and "Menu/App" both become "Menu/App.desktop"; a ".desktop" name stays as it
    // is.
    if (file.endsWith(QLatin1String(".lnk"), Qt::CaseInsensitive)) file.chop(4);
    if (!file.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) file += QStringLiteral(".desktop");
    return CleanPath(file);
}

QString MakeShortCut(const OpsContext& c, const QString& target, const QString& link,
                     const QString& workFolder, const QString& arguments, int* error, const QString& categories) {
    auto fail = [&](int code) { if (error) *error = code; return QString(); };
    const QString file = ShortcutFile(link);
    QString work = workFolder;
    // An empty or missing working folder becomes the target's folder.
    if (work.isEmpty() || !FolderExists(work)) work = QFileInfo(target).path();
    work = RemovePathDelim(AsFolder(work), 'B');
    if (const int g = c.guard.check(file, Guard::Op::Write)) return fail(g);
    if (!MakeFolders(c, QFileInfo(file).path())) return fail(kPathNotFound);
    // A target that is itself a shortcut (".LNK" anywhere, or ending in ".desktop") is copied as a
    // file rather than pointed to.
    if (target.contains(QLatin1String(".LNK"), Qt::CaseInsensitive) ||
        target.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) {
        const int r = CopyOneFile(c, target, file);
        return r == kOk ? file : fail(r);
    }
    const QFileInfo tfi(target);
    QString text = QStringLiteral("[Desktop Entry]\nVersion=1.0\n");
    // completeBaseName drops only the last suffix: "My.App.desktop" gives the name "My.App".
    text += QStringLiteral("Name=") + desktopString(QFileInfo(file).completeBaseName()) + '\n';
    // A regular executable file becomes an Application entry; anything else a Link to its file
    // URL.
    if (tfi.isFile() && tfi.isExecutable()) {
        text += QStringLiteral("Type=Application\n");
        text += QStringLiteral("Exec=") + DesktopExec(QStringList{target} + SplitWindowsArgs(arguments)) + '\n';
        text += QStringLiteral("Path=") + desktopString(work) + '\n';
        text += QStringLiteral("Terminal=false\n");
        if (!categories.isEmpty()) text += QStringLiteral("Categories=") + desktopString(categories) + '\n';
    } else {
        text += QStringLiteral("Type=Link\n");
        // FullyEncoded percent-encodes spaces and other reserved characters of the path.
        text += QStringLiteral("URL=") + desktopString(QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded)) + '\n';
    }
    const int code = WriteNotedFile(c, file, text.toUtf8(), 0755);
    return code == kOk ? file : fail(code);
}

int WriteNotedFile(const OpsContext& c, const QString& file, const QByteArray& bytes, mode_t mode) {
    if (const int g = c.guard.check(file, Guard::Op::Write)) return g;
    QByteArray tmpl;
    int code = kOk;
    const int fd = CreateNotedTemp(c, file, &tmpl, &code);
    if (fd < 0) return code;
    // A short write without a reason is a full disk.
    const ssize_t w = write(fd, bytes.constData(), size_t(bytes.size()));
    // For 100 bytes, a write of 60 gives kDiskFull and a write of -1 gives errno's code.
    code = w == bytes.size() ? kOk : w < 0 ? lastError() : kDiskFull;
    // The mode is set on the temp before the rename, so the target never shows with 0600.
    if (code == kOk && fchmod(fd, mode) != 0) code = lastError();
    return placeNewFile(fd, tmpl, enc(file), code);
}

QString MenuId(const QString& submenu) {
    QString id = submenu;
    // Any character but an ASCII letter, a digit, '-' or '_' becomes '_': "My Tools" gives
    // "tavset-My_Tools".
    for (QChar& ch : id)
        if (!(ch.isLetterOrNumber() && ch.unicode() < 0x80) && ch != '-' && ch != '_') ch = '_';
    return QStringLiteral("tavset-") + id;
}

// Shows a warning only on failure and passes the code through unchanged.
static int warnStartFailure(const OpsContext& c, int code, const QString& program, const QString& parameters) {
    if (code != kOk)
        c.ask(QStringLiteral("プログラム実行失敗\r\n") + program + ' ' + parameters + QStringLiteral("\r\n\r\n") + ErrorText(code),
              QStringLiteral("警告"), kMbIconExclamation);
    return code;
}

int RunProgram(const OpsContext& c, const QString& program, const QString& parameters, bool wait) {
    const int code = c.runner ? c.runner->run(program, SplitWindowsArgs(parameters), wait) : kFileNotFound;
    return warnStartFailure(c, code, program, parameters);
}

int OpenProgram(const OpsContext& c, const QString& program, const QString& parameters) {
    // The caller gets 0 whatever open returned; a failure shows only in the warning.
    warnStartFailure(c, c.runner ? c.runner->open(program, SplitWindowsArgs(parameters)) : kFileNotFound, program, parameters);
    return 0;
}

bool ReplaceAtRestart(const OpsContext& c, const QString& source, const QString& target) {
    QString temp;
    for (int n = 1;; ++n) {
        // The first TVTMP<n>.TMP name not yet in folders.win, counting from 1.
        temp = c.folders.win + QStringLiteral("TVTMP%1.TMP").arg(n);
        if (!QFileInfo::exists(temp)) break;
    }
    QDir().mkpath(c.folders.win);
    // The source is copied now and its move onto target is recorded with Pending; a failure of
    // either removes the copy.
    if (CopyOneFile(c, source, temp) != kOk || !Pending(c).addMove(temp, target)) {
        QFile::remove(temp);  // nothing will move it: no copy left behind in the installer's folder
        c.ask(QStringLiteral("MoveFileEx関数が失敗しました。"), QStringLiteral("内部エラー"), kMbIconExclamation);
        return false;
    }
    return true;
}

bool DeleteAtRestart(const OpsContext& c, const QString& path) {
    // A refusal by the guard and a failed Pending entry give the same message.
    if (!c.guard.allows(path, Guard::Op::Delete) || !Pending(c).addDelete(CleanPath(path))) {
        c.ask(QStringLiteral("MoveFileEx関数が失敗しました。"), QStringLiteral("内部エラー"), kMbIconExclamation);
        return false;
    }
    return true;
}

bool RemoveAtRestart(const OpsContext& c, const QString& folder) {
    // Only a folder the guard would let be removed when empty is recorded, with its path cleaned
    // first.
    if (!c.guard.allows(folder, Guard::Op::RemoveEmpty) || !Pending(c).addRemoveEmpty(CleanPath(folder))) {
        c.ask(QStringLiteral("MoveFileEx関数が失敗しました。"), QStringLiteral("内部エラー"), kMbIconExclamation);
        return false;
    }
    return true;
}

}  // namespace kv::setup
