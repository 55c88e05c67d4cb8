#include "installer/core/Guard.h"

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

bool isSameOrBelow(const QString& path, const QString& folder) {
    if (path == folder) return true;
    const QString f = folder.endsWith('/') ? folder : folder + '/';
    return path.startsWith(f);
}

}  // namespace

QString Guard::resolveParent(const QString& path) {
    const QString clean = CleanPath(path);
    if (clean == QLatin1String("/")) return clean;
    const QFileInfo fi(clean);
    QString parent = fi.path();
    QString rest;
    // Walk up to the deepest existing folder and resolve it.
    while (!QFileInfo::exists(parent) && parent != QLatin1String("/")) {
        rest = QFileInfo(parent).fileName() + (rest.isEmpty() ? QString() : '/' + rest);
        parent = QFileInfo(parent).path();
    }
    QString canon = QFileInfo(parent).canonicalFilePath();
    if (canon.isEmpty()) canon = parent;
    QString out = canon;
    if (!rest.isEmpty()) out += (out.endsWith('/') ? QString() : QStringLiteral("/")) + rest;
    out += (out.endsWith('/') ? QString() : QStringLiteral("/")) + fi.fileName();
    return out;
}

Guard::Guard(const Folders& f) {
    QStringList candidates{QStringLiteral("/"), f.home, f.dataHome, f.configHome, f.cacheHome, f.win,
                           f.sys, f.prg, f.tmp, f.smn, f.sta, f.dsk, f.sup, f.sen, f.myd,
                           f.cSmn, f.cSta, f.cDsk, f.cSup, f.cMyd, f.runtimeDir,
                           QDir::homePath(), QDir::tempPath()};
    candidates += f.userDirs;
    candidates += mountPoints();
    for (const QString& c : candidates) {
        if (c.isEmpty()) continue;
        const QString clean = CleanPath(c);
        protected_ << clean;
        const QString canon = QFileInfo(clean).canonicalFilePath();
        if (!canon.isEmpty()) protected_ << canon;
    }
    protected_.removeDuplicates();
    if (!f.sandboxRoot.isEmpty()) {
        const QString canon = QFileInfo(f.sandboxRoot).canonicalFilePath();
        sandbox_ = canon.isEmpty() ? f.sandboxRoot : canon;
    }
}

bool Guard::isProtected(const QString& path) const {
    // A protected folder, or an ancestor of one (removing it would remove the folder too).
    for (const QString& p : protected_)
        if (isSameOrBelow(p, path)) return true;
    return false;
}

int Guard::check(const QString& path, Op op) const {
    if (path.isEmpty()) return kAccessDenied;
    const QString clean = CleanPath(path);
    const QString resolved = resolveParent(clean);
    if (!sandbox_.isEmpty()) {
        if (resolved == sandbox_ || !isSameOrBelow(resolved, sandbox_)) return kAccessDenied;
    }
    if (op == Op::Create) return resolved == QLatin1String("/") ? kAccessDenied : kOk;
    if (isProtected(clean) || isProtected(resolved)) return kAccessDenied;
    return kOk;
}

}  // namespace kv::setup
