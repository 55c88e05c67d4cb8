#include "installer/core/Pending.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "installer/core/Errors.h"
#include "installer/core/Ops.h"
#include "platform/ini/inifile.h"
#include "platform/file/wholefile.h"

namespace kv::setup {

Pending::Pending(const OpsContext& c) : c_(c) {}

QString Pending::file() const { return c_.folders.win + QStringLiteral("PENDING.TXT"); }
QString Pending::autostartEntry() const { return c_.folders.sup + QStringLiteral("kelvara-setup-pending.desktop"); }

// One line per entry, fields split by tabs: MOVE source target folder, DELETE path folder,
// RMDIR folder folder, RMDIRUP folder folder, between a first line BEGIN and a last line END,
// written last, so a list cut short is told from a whole one. A list of an earlier installer
// (without BEGIN) is taken only when each line is a whole entry. Only the list the installer
// wrote is read: a file of the user's that no one else may read or write (a file a package copied
// there would keep its own mode), never a link, read through the bounded reader.
bool Pending::read(QList<Entry>* out, QString* why) const {
    out->clear();
    const kv::file::ReadResult text = ReadOwnFile(file());
    if (text.missing()) return true;
    QString reason = text.reason;
    if (text.ok()) {
        QList<QByteArray> lines = text.bytes.split('\n');
        bool ended = lines.size() >= 2 && lines.back().isEmpty();
        lines.removeLast();  // after the last line end: empty, or a line cut short
        const bool marked = !lines.isEmpty() && lines.first() == "BEGIN";
        if (marked) {
            ended = ended && lines.size() >= 2 && lines.back() == "END";
            lines.removeFirst();
            if (!lines.isEmpty()) lines.removeLast();
        }
        for (const QByteArray& raw : lines) {
            const QStringList x = QString::fromUtf8(raw).split('\t');
            if (x[0] == QLatin1String("MOVE") && (x.size() == 3 || x.size() == 4))
                out->push_back({Kind::Move, x[1], x[2], x.value(3)});
            else if (x[0] == QLatin1String("DELETE") && (x.size() == 2 || x.size() == 3))
                out->push_back({Kind::Delete, {}, x[1], x.value(2)});
            else if (x[0] == QLatin1String("RMDIR") && x.size() == 3)
                out->push_back({Kind::RemoveEmpty, {}, x[1], x[2]});
            else if (x[0] == QLatin1String("RMDIRUP") && x.size() == 3)
                out->push_back({Kind::RemoveAbove, {}, x[1], x[2]});
            else if (!marked)
                ended = false;  // a line no installer wrote: the list was cut inside it
        }
        if (ended) return true;
        reason = QStringLiteral("一覧が途中で切れています（最後の行「END」がないか、行の途中で終わっています）");
    }
    out->clear();
    if (why) *why = kv::file::UnreadableFileText(file(), reason);
    return false;
}

QList<Pending::Entry> Pending::entries(QString* why) const {
    QList<Entry> out;
    read(&out, why);
    return out;
}

bool Pending::write(const QList<Entry>& entries) {
    if (!c_.guard.allows(file(), Guard::Op::Write)) return false;
    QByteArray text = "BEGIN\n";
    for (const Entry& e : entries) {
        QStringList x;
        switch (e.kind) {
        case Kind::Move: x = {QStringLiteral("MOVE"), e.source, e.target, e.installFolder}; break;
        case Kind::Delete: x = {QStringLiteral("DELETE"), e.target, e.installFolder}; break;
        case Kind::RemoveEmpty: x = {QStringLiteral("RMDIR"), e.target, e.installFolder}; break;
        case Kind::RemoveAbove: x = {QStringLiteral("RMDIRUP"), e.target, e.installFolder}; break;
        }
        text += x.join('\t').toUtf8() + '\n';
    }
    text += "END\n";
    QDir().mkpath(c_.folders.win);
    const QString entry = autostartEntry();
    const QString madeFile = c_.folders.win + QStringLiteral("AUTOSTART-MADE.TXT");
    if (entries.isEmpty()) {
        // The list goes first (that needs no room on the disk), then the entry, and with it the
        // folders made to hold it, when empty.
        if (QFileInfo(file()).exists() && !QFile::remove(file())) return false;
        if (QFileInfo::exists(entry) && c_.guard.allows(entry, Guard::Op::Delete)) QFile::remove(entry);
        if (const auto made = ReadPrivateFile(madeFile))
            for (const QByteArray& folder : made->split('\n'))
                if (!folder.isEmpty() && Guard::isSameOrBelow(QFile::decodeName(folder), CleanPath(c_.folders.configHome)))
                    ::rmdir(folder.constData());
        QFile::remove(madeFile);
        return true;
    }
    // The next login applies what waits. Its entry is made before the list: work listed with no
    // entry to apply it would wait unseen, and a folder made for the entry is noted first, or not
    // made at all.
    if (!QFileInfo::exists(entry) && c_.guard.allows(entry, Guard::Op::Write)) {
        QByteArray made;  // deepest first
        for (QString p = CleanPath(c_.folders.sup); !QFileInfo::exists(p) && Guard::isSameOrBelow(p, CleanPath(c_.folders.configHome));
             p = QFileInfo(p).path())
            made += QFile::encodeName(p) + '\n';
        if (!made.isEmpty() && !kv::file::WriteWhole(madeFile, made, nullptr, kv::file::Access::OwnerOnly)) return false;
        const QString exec = DesktopExec({c_.folders.win + QStringLiteral("UNTAVSET.EXE"), QStringLiteral("--apply-pending")});
        if (!QDir().mkpath(c_.folders.sup) ||
            !kv::file::WriteWhole(entry, QStringLiteral("[Desktop Entry]\nType=Application\nName=Kelvara setup: pending file operations\n"
                                                        "Exec=%1\nNoDisplay=true\nTerminal=false\n")
                                             .arg(exec)
                                             .toUtf8()))
            return false;
    }
    return kv::file::WriteWhole(file(), text, nullptr, kv::file::Access::OwnerOnly);
}

bool Pending::add(const Entry& e) {
    for (const QString& s : {e.source, e.target, e.installFolder})
        if (s.contains('\t') || s.contains('\n')) return false;
    QDir().mkpath(c_.folders.win);
    QLockFile lock(file() + QStringLiteral(".lock"));
    if (!lock.tryLock(10000)) return false;
    QList<Entry> all;
    if (!read(&all, nullptr)) return false;  // a list that is not whole is never written over
    if (!all.contains(e)) all.push_back(e);
    return write(all);
}

bool Pending::addMove(const QString& source, const QString& target) {
    return add({Kind::Move, source, target, c_.guard.installFolder()});
}
bool Pending::addDelete(const QString& path) { return add({Kind::Delete, {}, path, c_.guard.installFolder()}); }
bool Pending::addRemoveEmpty(const QString& folder) {
    return add({Kind::RemoveEmpty, {}, folder, c_.guard.installFolder()});
}
bool Pending::addRemoveAbove(const QString& folder) {
    return add({Kind::RemoveAbove, {}, folder, c_.guard.installFolder()});
}

int Pending::apply(QString* why) {
    QList<Entry> left, above;
    {
        QLockFile lock(file() + QStringLiteral(".lock"));
        if (!lock.tryLock(10000)) return -1;
        QList<Entry> all;
        if (!read(&all, why)) return -1;
        for (const Entry& e : all) {
            if (e.kind == Kind::RemoveAbove) above.push_back(e);
            else if (!applyOne(e, left)) left.push_back(e);
        }
        if (!left.isEmpty()) {
            write(left + above);
            return int(left.size() + above.size());
        }
        if (!write({})) return int(all.size());
    }
    // Once nothing waits, the installer's folder goes (its lock file with it), and then the
    // folders made to hold it, the installation folder and the menu files, deepest first.
    TidyInstallerFolder(c_);
    std::sort(above.begin(), above.end(), [](const Entry& a, const Entry& b) { return a.target.size() > b.target.size(); });
    for (const Entry& e : above) applyOne(e, {});
    return 0;
}

// Each entry passes the guard of its own installation folder, as the run that scheduled it did,
// and acts only inside that folder (a new file waits in the records folder); others are dropped.
bool Pending::applyOne(const Entry& e, const QList<Entry>& left) {
    OpsContext ctx(c_.folders);
    if (e.installFolder.isEmpty() || !ctx.setInstallFolder(e.installFolder)) return true;
    const QString target = CleanPath(e.target);
    if (e.kind == Kind::RemoveAbove) {
        for (const Entry& l : left)
            if (Guard::isSameOrBelow(CleanPath(l.target), target)) return false;
        RemoveFolderAbove(ctx, target);
        return true;
    }
    if (!Guard::isSameOrBelow(Guard::resolve(target), ctx.guard.installFolder())) return true;
    if (e.kind == Kind::Move && (!Guard::isSameOrBelow(Guard::resolve(e.source), CleanPath(c_.folders.win)) ||
                                 !QFileInfo(e.source).fileName().startsWith(QLatin1String("TVTMP"))))
        return true;
    switch (e.kind) {
    case Kind::Move: {
        if (const int g = ctx.guard.check(e.target, Guard::Op::Write)) {
            if (!IsRefusal(g)) return false;
            if (ctx.guard.allows(e.source, Guard::Op::Delete)) QFile::remove(e.source);
            return true;
        }
        if (!ctx.guard.allows(e.source, Guard::Op::Delete) || IsInUse(e.target)) return false;
        return std::rename(QFile::encodeName(e.source).constData(), QFile::encodeName(e.target).constData()) == 0;
    }
    case Kind::Delete: {
        if (!HasWildcard(target) && !QFileInfo::exists(target) && !QFileInfo(target).isSymLink()) return true;
        const int r = DeleteOneFile(ctx, target);
        return r == kOk || IsRefusal(r);
    }
    case Kind::RemoveAbove: return true;
    case Kind::RemoveEmpty:
        // After whatever still waits below it; a folder that keeps other files stays.
        for (const Entry& l : left)
            if (Guard::isSameOrBelow(CleanPath(l.target), target)) return false;
        if (IsInUse(target)) return false;
        ClearFolder(ctx, target, {});
        return true;
    }
    return true;
}

int RemoveFolderAbove(const OpsContext& c, const QString& folder) {
    const QString p = CleanPath(folder), home = Guard::resolve(c.folders.home, true), real = Guard::resolve(p, true);
    const QString app = c.guard.installFolder();
    // Below the home: a launcher or menu place, the installer's own folder, or a folder holding
    // one; anywhere: a folder holding the installation folder. Only ever removed when empty.
    bool place = false;
    for (const QString& l : c.folders.launcherPlaces() + QStringList{c.folders.win}) place = place || Guard::isSameOrBelow(CleanPath(l), p);
    const bool holdsApp = !app.isEmpty() && p != app && Guard::isSameOrBelow(app, p);
    if (app.isEmpty() || p == app || real == home || !(holdsApp || (place && Guard::isSameOrBelow(real, home)))) return kOk;
    return ::rmdir(QFile::encodeName(p).constData()) == 0 || errno == ENOENT ? kOk : ErrorFromErrno(errno);
}

bool TidyInstallerFolder(const OpsContext& c, const QString& keptRecord) {
    const QDir win(c.folders.win);
    // The record copies of other uninstallations are still to be finished.
    QStringList kept = win.entryList({QStringLiteral("UNSETUP-*.INI")}, QDir::Files);
    kept.removeAll(QFileInfo(keptRecord).fileName());
    const bool left = !win.entryList({QStringLiteral("UNFINISHED-*"), QStringLiteral("PENDING.TXT")}, QDir::Files).isEmpty() ||
                      !kept.isEmpty() || !kv::ini::IniFile(c.folders.win + QStringLiteral("TAVPKGS.INI")).sections().isEmpty() ||
                      c.registry.holdsValues() || !QDir(c.folders.sys).isEmpty();
    if (left || !win.exists()) return false;
    struct stat self;
    const bool known = stat("/proc/self/exe", &self) == 0;
    // The kept record and then the running uninstaller go last: until then the same command
    // finishes a run killed on the way.
    QStringList last;
    for (const QString& name : win.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString p = win.filePath(name);
        if (AsFolder(p) == c.folders.sys) continue;
        struct stat st;
        const bool running = known && lstat(QFile::encodeName(p).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
                             st.st_dev == self.st_dev && st.st_ino == self.st_ino;
        if (running) last.append(p);
        else if (name == QFileInfo(keptRecord).fileName()) last.prepend(p);
        else DeleteOneFile(c, p);
    }
    for (const QString& p : last)
        if (c.guard.allows(p, Guard::Op::Delete)) ::unlink(QFile::encodeName(p).constData());
    ::rmdir(QFile::encodeName(CleanPath(c.folders.sys)).constData());
    ::rmdir(QFile::encodeName(CleanPath(c.folders.win)).constData());
    return true;
}

}  // namespace kv::setup
