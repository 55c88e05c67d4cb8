/*
 * Now() and ProgramFolder() each read a function-local static that SetClock() or
 * SetProgramFolder() replaces, falling back to the system's local time or the executable's folder.
 */
#include "main/data/Clock.h"

#include <QCoreApplication>

namespace kp {
namespace {
std::function<QDateTime()>& clockFn() {
    static std::function<QDateTime()> fn;
    return fn;
}
QString& folderOverride() {
    static QString f;
    return f;
}
}  // namespace

QDateTime Now() {
    QDateTime t = clockFn() ? clockFn()() : QDateTime::currentDateTime();
    const QTime tt = t.time();
    // Drops the milliseconds: a clock reading 12:03:07.845 gives 12:03:07.
    t.setTime(QTime(tt.hour(), tt.minute(), tt.second()));
    return t;
}

void SetClock(std::function<QDateTime()> clock) { clockFn() = std::move(clock); }

QString ProgramFolder() {
    if (!folderOverride().isEmpty()) return folderOverride();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(".");
}

void SetProgramFolder(const QString& folder) { folderOverride() = folder; }

}  // namespace kp
