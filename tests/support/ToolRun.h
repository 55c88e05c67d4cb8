/*
 * Finds outside tools on the search path and runs one to its end, collecting its exit code and
 * both output streams within a bound scaled for this run.
 */
#pragma once
// Finding and running outside tools (decoders, encoders, readers of our files) from a test.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "tests/support/TestTime.h"

namespace testsupport {

inline QString tool(const QString& name) { return QStandardPaths::findExecutable(name); }

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline Run run(const QString& program, const QStringList& args, int timeoutMs = 20000) {
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(waitMs(timeoutMs))) return r;
    // The tool meets end of input at once, so one that reads standard input never waits on it.
    p.closeWriteChannel();
    if (!p.waitForFinished(waitMs(timeoutMs))) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash gives -1, as a failed start or a timeout does, but its output is still kept.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

}  // namespace testsupport
