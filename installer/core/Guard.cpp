#include "installer/core/Guard.h"

#include <pwd.h>
#include <algorithm>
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
    for (const QString& p : {f.smn, f.sta, f.dsk, f.sup, f.cSmn, f.cSta, f.cDsk, f.cSup}) add(entryPlaces_, p);
    freePlaces_.removeDuplicates();
    entryPlaces_.removeDuplicates();
    if (!f.sandboxRoot.isEmpty()) sandbox_ = resolve(f.sandboxRoot, true);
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

// The folder (when it exists) is the user's and no one else writes it; each folder above it, up
// to the home (or "/"), is the user's or root's and no one else writes it unless it is sticky.
int Guard::checkOwners(const QString& folder) const {
    const uid_t me = geteuid();
    const QString stop = isSameOrBelow(folder, home_) ? home_ : QStringLiteral("/");
    for (QString p = folder;; p = QFileInfo(p).path()) {
        struct stat st;
        if (lstat(QFile::encodeName(p).constData(), &st) == 0) {
            const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
            const bool ok = p == folder ? st.st_uid == me && !othersWrite
                                        : (st.st_uid == me || st.st_uid == 0) && (!othersWrite || (st.st_mode & S_ISVTX));
            if (!ok) return kUnsafeFolder;
        }
        if (p == stop || p == QLatin1String("/")) return kOk;
    }
}

int Guard::checkInstallFolder(const QString& folder) const {
    const bool control = std::any_of(folder.begin(), folder.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    if (folder.trimmed().isEmpty() || control || folder.contains(QLatin1Char(',')) || folder.contains(QLatin1Char('"')))
        return kBadFolderName;
    const QString clean = CleanPath(folder), p = resolve(clean, true);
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
    return kOk;
}

bool Guard::isEntryPlace(const QString& path) const {
    const QString p = resolve(CleanPath(path));
    return inside(p, entryPlaces_) && !inside(p, freePlaces_) && (app_.isEmpty() || !isSameOrBelow(p, app_));
}

bool Guard::setInstallFolder(const QString& folder) {
    if (checkInstallFolder(folder) != kOk) return false;
    app_ = resolve(folder, true);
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
        if ((fi.isDir() && !fi.isSymLink()) || !p.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
            return kNotAnEntry;
        return kOk;
    }
    return kOutsidePlaces;
}

}  // namespace kv::setup
