#include "installer/core/Guard.h"

#include <fcntl.h>
#include <pwd.h>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "installer/core/Errors.h"

namespace kv::setup {
namespace {

QStringList mountPoints() {
    QStringList out;
    QFile f(QStringLiteral("/proc/self/mounts"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2) continue;
        // Octal escapes (\040 for a blank) as the kernel writes them.
        QByteArray p = fields[1];
        QByteArray decoded;
        for (qsizetype i = 0; i < p.size(); ++i) {
            if (p[i] == '\\' && i + 3 < p.size()) {
                bool ok = false;
                const int c = p.mid(i + 1, 3).toInt(&ok, 8);
                if (ok) { decoded.append(char(c)); i += 3; continue; }
            }
            decoded.append(p[i]);
        }
        out << QString::fromUtf8(decoded);
    }
    return out;
}

// Folders of the system that are never written themselves.
const char* const kSystemFolders[] = {"/bin", "/boot", "/dev", "/etc", "/home", "/lib", "/lib32", "/lib64", "/libx32",
                                      "/media", "/mnt", "/opt", "/proc", "/root", "/run", "/sbin", "/snap", "/srv",
                                      "/sys", "/tmp", "/usr", "/var"};
// Folders of the system that no installation folder lies in.
const char* const kSystemTrees[] = {"/bin", "/boot", "/dev", "/etc", "/lib", "/lib32", "/lib64", "/libx32", "/proc",
                                    "/run", "/sbin", "/snap", "/srv", "/sys", "/usr", "/var"};

// The homes of the machine's other users (root looking after the machine must not install into
// someone else's files either).
QStringList otherHomes(const QString& ownHome) {
    QStringList out;
    setpwent();
    while (const passwd* pw = getpwent()) {
        if (!pw->pw_dir || pw->pw_uid == geteuid()) continue;
        const QString h = CleanPath(QFile::decodeName(pw->pw_dir));
        // System accounts live in "/" or in system folders, which are covered already.
        if (h == QLatin1String("/") || Guard::isSameOrBelow(ownHome, h)) continue;
        out << h;
    }
    endpwent();
    return out;
}

}  // namespace

bool Guard::isSameOrBelow(const QString& path, const QString& folder) {
    if (folder == QLatin1String("/")) return path.startsWith('/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

QString Guard::resolve(const QString& path, bool followLast) {
    QString clean = CleanPath(path);
    for (int hops = 0; followLast && hops < 40; ++hops) {
        const QFileInfo link(clean);
        if (!link.isSymLink()) break;
        clean = CleanPath(link.symLinkTarget());
    }
    if (clean == QLatin1String("/")) return clean;
    const QFileInfo fi(clean);
    QString parent = fi.path();
    QString rest;
    // The deepest existing folder, resolved; the names below it as they are.
    while (!QFileInfo::exists(parent) && parent != QLatin1String("/")) {
        rest = QFileInfo(parent).fileName() + (rest.isEmpty() ? QString() : '/' + rest);
        parent = QFileInfo(parent).path();
    }
    QString out = QFileInfo(parent).canonicalFilePath();
    if (out.isEmpty()) out = parent;
    if (!rest.isEmpty()) out += (out.endsWith('/') ? QString() : QStringLiteral("/")) + rest;
    out += (out.endsWith('/') ? QString() : QStringLiteral("/")) + fi.fileName();
    return out;
}

Guard::Guard(const Folders& f) {
    auto add = [](QStringList& list, const QString& p) {
        if (p.isEmpty()) return;
        list << CleanPath(p) << resolve(p, true);
    };
    QStringList candidates{QStringLiteral("/"), f.home, f.dataHome, f.configHome, f.cacheHome, f.runtimeDir,
                           f.win, f.sys, f.prg, f.tmp, f.smn, f.sta, f.dsk, f.sup, f.sen, f.myd,
                           f.cSmn, f.cSta, f.cDsk, f.cSup, f.cMyd, f.work, QDir::homePath(), QDir::tempPath()};
    candidates += f.userDirs;
    candidates += mountPoints();
    for (const char* s : kSystemFolders) candidates << QString::fromLatin1(s);
    for (const QString& c : candidates) add(protected_, c);
    protected_.removeDuplicates();

    for (const char* s : kSystemTrees) add(notInstallable_, QString::fromLatin1(s));
    add(notInstallable_, f.win);
    add(notInstallable_, f.work);
    if (f.sandboxRoot.isEmpty())
        for (const QString& h : otherHomes(f.home)) add(notInstallable_, h);

    add(freePlaces_, f.win);
    add(freePlaces_, f.work);
    add(ownPlaces_, f.win);
    add(ownPlaces_, f.work);
    add(sharedPlaces_, f.sys);
    home_ = resolve(f.home, true);
    for (const QString& p : {f.smn, f.sta, f.dsk, f.sup, f.cSmn, f.cSta, f.cDsk, f.cSup, f.menuDirs, f.menuMerged}) add(entryPlaces_, p);
    add(menuDirs_, f.menuDirs);
    add(menuMerged_, f.menuMerged);
    freePlaces_.removeDuplicates();
    entryPlaces_.removeDuplicates();
    if (!f.sandboxRoot.isEmpty()) sandbox_ = resolve(f.sandboxRoot, true);
    add(odbcFile_, qEnvironmentVariableIsSet("ODBCINI") ? qEnvironmentVariable("ODBCINI") : f.home + QStringLiteral("/.odbc.ini"));
    add(busFolders_, f.dataHome + QStringLiteral("/dbus-1/services"));
    add(busFolders_, f.dataHome + QStringLiteral("/dbus-1"));
}

bool Guard::isProtected(const QString& path) const {
    // A protected folder, or an ancestor of one (removing it would remove the folder too).
    for (const QString& p : protected_)
        if (isSameOrBelow(p, path)) return true;
    return false;
}

bool Guard::inside(const QString& path, const QStringList& places) const {
    for (const QString& p : places)
        if (isSameOrBelow(path, p)) return true;
    return false;
}

int Guard::realPath(const QString& path, QString* real) {
    const QString abs = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + '/' + path;
    QStringList todo = abs.split('/', Qt::SkipEmptyParts), done;
    const uid_t me = geteuid();
    bool missing = false;
    for (int hops = 0; !todo.isEmpty();) {
        const QString name = todo.takeFirst();
        if (name == QLatin1String(".")) continue;
        if (name == QLatin1String("..")) {
            if (!done.isEmpty()) done.removeLast();
            continue;
        }
        const QByteArray p = QFile::encodeName('/' + (done + QStringList{name}).join('/'));
        struct stat st;
        if (!missing && lstat(p.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // Another user could point it anywhere, now or later.
            if (st.st_uid != me && st.st_uid != 0) return kForeignLink;
            if (++hops > 40) return kCantResolveFilename;
            char buf[4096];
            const ssize_t n = readlink(p.constData(), buf, sizeof buf);
            if (n <= 0 || size_t(n) >= sizeof buf) return kCantResolveFilename;
            const QString target = QFile::decodeName(QByteArray(buf, n));
            if (target.startsWith('/')) done.clear();
            todo = target.split('/', Qt::SkipEmptyParts) + todo;
            continue;
        }
        if (!missing && lstat(p.constData(), &st) != 0) missing = true;
        done << name;
    }
    *real = '/' + done.join('/');
    return kOk;
}

// The folder (when it exists) is the user's and no one else writes it; each folder above it, up
// to the home (or "/"), is the user's or root's and no one else writes it unless it is sticky.
// The walk goes from "/" by open handles and never through a link, so what is judged is what the
// path leads to at that moment (folder is a real path: a link on it was put there since).
int Guard::checkOwners(const QString& folder) const {
    const uid_t me = geteuid();
    const QString stop = isSameOrBelow(folder, home_) ? home_ : QStringLiteral("/");
    auto judge = [&](int fd, const QString& p) {
        struct stat st;
        if (fstat(fd, &st) != 0) return false;
        if (!isSameOrBelow(p, stop)) return true;  // above the home: not the user's to judge
        const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        return p == folder ? st.st_uid == me && !othersWrite
                           : (st.st_uid == me || st.st_uid == 0) && (!othersWrite || (st.st_mode & S_ISVTX));
    };
    int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return kUnsafeFolder;
    QString p = QStringLiteral("/");
    int result = judge(fd, p) ? kOk : kUnsafeFolder;
    for (const QString& name : folder.split('/', Qt::SkipEmptyParts)) {
        if (result != kOk) break;
        const QByteArray n = QFile::encodeName(name);
        const int next = openat(fd, n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat st;
            const bool link = fstatat(fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            if (link || (errno != ENOENT && errno != ENOTDIR)) result = kUnsafeFolder;
            break;  // the rest does not exist yet (or cannot be a folder: making it fails)
        }
        close(fd);
        fd = next;
        p = p == QLatin1String("/") ? p + name : p + '/' + name;
        if (!judge(fd, p)) result = kUnsafeFolder;
    }
    close(fd);
    return result;
}

int Guard::checkInstallFolder(const QString& folder) const {
    const bool control = std::any_of(folder.begin(), folder.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (folder.trimmed().isEmpty() || control || folder.contains(QLatin1Char(',')) || folder.contains(QLatin1Char('"')))
        return kBadFolderName;
    if (folder.startsWith(QLatin1Char('~'))) return kHomeShorthand;  // the callers expand "~/"
    QString p;
    if (const int r = realPath(folder, &p)) return r;
    const QString clean = CleanPath(folder);
    if (!sandbox_.isEmpty() && (p == sandbox_ || !isSameOrBelow(p, sandbox_))) return kProtectedFolder;
    if (isProtected(clean) || isProtected(p)) return kProtectedFolder;
    for (const QString& t : notInstallable_)
        if (isSameOrBelow(p, t) || isSameOrBelow(clean, t)) return kProtectedFolder;
    return checkOwners(p);
}

int Guard::checkForPackage(const QString& path, Op op) const {
    if (const int g = check(path, op)) return g;
    const QString p = resolve(CleanPath(path), op == Op::Write);
    if (inside(p, ownPlaces_) && !inside(p, sharedPlaces_)) return kOwnFolder;
    // The uninstallation's own tidying, never a description's or a record's list.
    if (odbcFile_.contains(p) || busFolders_.contains(p)) return kOutsidePlaces;
    return kOk;
}

bool Guard::isEntryPlace(const QString& path) const {
    const QString p = resolve(CleanPath(path));
    return inside(p, entryPlaces_) && !inside(p, freePlaces_) && (app_.isEmpty() || !isSameOrBelow(p, app_));
}

bool Guard::setInstallFolder(const QString& folder) {
    if (checkInstallFolder(folder) != kOk || realPath(folder, &app_) != kOk) return false;
    return true;
}

int Guard::check(const QString& path, Op op) const {
    if (path.isEmpty()) return kAccessDenied;
    const QString clean = CleanPath(path);
    const QString p = resolve(clean, op == Op::Write);
    if (!sandbox_.isEmpty() && (p == sandbox_ || !isSameOrBelow(p, sandbox_))) return kOutsidePlaces;
    QStringList free = freePlaces_;
    if (!app_.isEmpty()) free << app_;
    if (op == Op::Create) {
        if (inside(p, free) || inside(p, entryPlaces_)) return kOk;
        // A place, or a parent of one, that does not exist yet.
        for (const QString& place : free + entryPlaces_)
            if (isSameOrBelow(place, p)) return kOk;
        return kOutsidePlaces;
    }
    if (isProtected(clean) || isProtected(p)) return kProtectedFolder;
    if (inside(p, free)) return kOk;
    if (inside(p, entryPlaces_)) {
        if (op == Op::RemoveEmpty) return kOk;
        const QFileInfo fi(p);
        // Launchers, and the menu's folder entries and merged menu files in their own places.
        const bool kind = p.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive) ||
                          (p.endsWith(QLatin1String(".directory")) && inside(p, menuDirs_)) ||
                          (p.endsWith(QLatin1String(".menu")) && inside(p, menuMerged_));
        if ((fi.isDir() && !fi.isSymLink()) || !kind) return kNotAnEntry;
        return kOk;
    }
    if (op == Op::RemoveEmpty && busFolders_.contains(p)) return kOk;
    if (op == Op::Delete && odbcFile_.contains(p) && QFileInfo(p).isFile() && !QFileInfo(p).isSymLink()) return kOk;
    return kOutsidePlaces;
}

}  // namespace kv::setup
