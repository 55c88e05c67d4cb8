/*
 * Splits a Windows-style parameter text into an argument vector, and starts programs through
 * QProcess, either detached or waiting in a local event loop. run with wait goes through runToEnd
 * and then treats a nonzero exit as success, so its caller sees only failures to start. open hands
 * anything that is not an executable file to xdg-open.
 */
#include "installer/core/Process.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

#include "installer/core/Errors.h"

namespace kv::setup {

// Example: a, three backslashes, a quote and b become one backslash and a literal quote between a
// and b. A pair of quotes outside quoting still yields one empty argument, because inArg is set
// before the quotes are seen.
QStringList SplitWindowsArgs(const QString& text) {
    QStringList out;
    QString cur;
    bool inArg = false, quoted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg) { out << cur; cur.clear(); inArg = false; }
            ++i;
            continue;
        }
        inArg = true;
        if (c == '\\') {
            qsizetype k = i;
            while (k < n && text[k] == '\\') ++k;
            const qsizetype count = k - i;
            if (k < n && text[k] == '"') {
                cur += QString(count / 2, QLatin1Char('\\'));
                if (count % 2) { cur += '"'; i = k + 1; }
                else i = k;  // the quote is handled below
            } else {
                cur += QString(count, QLatin1Char('\\'));
                i = k;
            }
            continue;
        }
        if (c == '"') {
            if (quoted && i + 1 < n && text[i + 1] == '"') { cur += '"'; i += 2; continue; }
            quoted = !quoted;
            ++i;
            continue;
        }
        cur += c;
        ++i;
    }
    if (inArg) out << cur;
    return out;
}

int ProcessRunner::run(const QString& program, const QStringList& args, bool wait) {
    if (!wait) {
        if (!QFileInfo(program).isExecutable()) return QFileInfo::exists(program) ? kAccessDenied : kFileNotFound;
        return QProcess::startDetached(program, args) ? kOk : kFileNotFound;
    }
    int status = 0;
    const int code = runToEnd(program, args, &status);
    return code == kProgramFailed ? kOk : code;  // what it did is the caller's to look at
}

int ProcessRunner::runToEnd(const QString& program, const QStringList& args, int* status) {
    *status = 0;
    QProcess p;
    QEventLoop loop;
    int code = kOk;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            code = QFileInfo::exists(program) ? kAccessDenied : kFileNotFound;
            loop.quit();
        }
    });
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    // The loop is skipped only when the process is not running and the lambda has already recorded
    // a failure to start. Otherwise it waits for finished, or for a failure to start, whichever
    // comes first.
    if (p.state() != QProcess::NotRunning || code == kOk) loop.exec();
    if (code != kOk) return code;
    *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return *status == 0 ? kOk : kProgramFailed;
}

int ProcessRunner::open(const QString& path, const QStringList& args) {
    const QFileInfo fi(path);
    if (!fi.exists()) return kFileNotFound;
    if (fi.isFile() && fi.isExecutable()) return QProcess::startDetached(path, args) ? kOk : kAccessDenied;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {path}) ? kOk : kFileNotFound;
}

}  // namespace kv::setup
