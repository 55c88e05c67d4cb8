#include "installer/core/Pending.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include "installer/core/Ops.h"

namespace kv::setup {

Pending::Pending(const OpsContext& c) : c_(c) {}

QString Pending::file() const { return c_.folders.win + QStringLiteral("PENDING.TXT"); }
QString Pending::autostartEntry() const { return c_.folders.sup + QStringLiteral("kelvara-setup-pending.desktop"); }

QList<Pending::Entry> Pending::entries() const {
    QList<Entry> out;
    QFile f(file());
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(raw).split('\t');
        if (fields.size() == 3 && fields[0] == QLatin1String("MOVE")) out.push_back({true, fields[1], fields[2]});
        else if (fields.size() == 2 && fields[0] == QLatin1String("DELETE")) out.push_back({false, {}, fields[1]});
    }
    return out;
}

bool Pending::write(const QList<Entry>& entries) {
    if (!c_.guard.allows(file(), Guard::Op::Write)) return false;
    QByteArray text;
    for (const Entry& e : entries)
        text += (e.move ? "MOVE\t" + e.source.toUtf8() + '\t' + e.target.toUtf8() : "DELETE\t" + e.target.toUtf8()) + '\n';
    QDir().mkpath(c_.folders.win);
    QSaveFile out(file());
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(text);
    if (!out.commit()) return false;
    // The next login applies what is left; the entry goes once nothing is.
    const QString entry = autostartEntry();
    if (entries.isEmpty()) {
        if (QFileInfo::exists(entry) && c_.guard.allows(entry, Guard::Op::Delete)) QFile::remove(entry);
        QFile::remove(file());
        return true;
    }
    if (QFileInfo::exists(entry) || !c_.guard.allows(entry, Guard::Op::Write)) return true;
    QDir().mkpath(c_.folders.sup);
    QSaveFile desk(entry);
    if (!desk.open(QIODevice::WriteOnly)) return true;
    const QString exec = DesktopExec({c_.folders.win + QStringLiteral("UNTAVSET.EXE"), QStringLiteral("--apply-pending")});
    desk.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Kelvara setup: pending file operations\n"
                              "Exec=%1\nNoDisplay=true\nTerminal=false\n").arg(exec).toUtf8());
    desk.commit();
    return true;
}

bool Pending::add(const Entry& e) {
    if (e.target.contains('\t') || e.target.contains('\n') || e.source.contains('\t') || e.source.contains('\n'))
        return false;
    QDir().mkpath(c_.folders.win);
    QLockFile lock(file() + QStringLiteral(".lock"));
    if (!lock.tryLock(10000)) return false;
    QList<Entry> all = entries();
    all.push_back(e);
    return write(all);
}

bool Pending::addMove(const QString& source, const QString& target) { return add({true, source, target}); }
bool Pending::addDelete(const QString& path) { return add({false, {}, path}); }

int Pending::apply() {
    QLockFile lock(file() + QStringLiteral(".lock"));
    if (!lock.tryLock(10000)) return -1;
    QList<Entry> left;
    for (const Entry& e : entries()) {
        bool done = false;
        if (e.move) {
            if (c_.guard.allows(e.target, Guard::Op::Write) && c_.guard.allows(e.source, Guard::Op::Delete) &&
                !IsInUse(e.target))
                done = std::rename(QFile::encodeName(e.source).constData(), QFile::encodeName(e.target).constData()) == 0;
        } else {
            done = !QFileInfo(e.target).exists() && !QFileInfo(e.target).isSymLink();
            if (!done) done = DeleteOneFile(c_, e.target) == 0;
        }
        if (!done) left.push_back(e);
    }
    write(left);
    return int(left.size());
}

}  // namespace kv::setup
