#pragma once
// A private X display (Xvfb) and session bus (dbus-run-session) with a copy of the staged barcode
// maker's folder, for tests and benchmarks that drive the real barcode maker. Start() before any
// Qt application exists (the application joins the display and the bus it sets up); every
// process started here is ended by Stop().
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "tests/support/TestTime.h"

namespace kptest {

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > testsupport::waitMs(timeoutMs)) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(30);
    }
    return true;
}

// Xvfb, the bus, and a copy of the program folder; the test process joins both. Started
// with plain POSIX calls before any Qt application exists (the test's own Qt application
// needs the display first).
inline pid_t Spawn(const std::vector<std::string>& args, int* stdinFd = nullptr, int* stdoutFd = nullptr) {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (stdinFd && ::pipe(in) != 0) return -1;
    if (stdoutFd && ::pipe(out) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (stdinFd) { ::dup2(in[0], 0); ::close(in[0]); ::close(in[1]); }
        if (stdoutFd) { ::dup2(out[1], 1); ::close(out[0]); ::close(out[1]); }
        const int devnull = ::open("/dev/null", O_RDWR);
        if (!stdinFd) ::dup2(devnull, 0);
        if (!stdoutFd) ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (stdinFd) { ::close(in[0]); *stdinFd = in[1]; }
    if (stdoutFd) { ::close(out[1]); *stdoutFd = out[0]; }
    return pid;
}

// Waits up to `ms` for the child to end; true when it did.
inline bool Reap(pid_t pid, int ms) {
    for (int waited = 0; waited <= ms; waited += 20) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return true;
        ::usleep(20000);
    }
    return false;
}

struct Session {
    QTemporaryDir root;
    pid_t xvfb = -1, bus = -1;
    int busIn = -1;
    QString display, address, folder, program, dataHome, runtime, home;
    QString why;

    // `stageFolder`: the staged barcode maker (build/stage/Kodrixcd).
    bool Start(const QString& stageFolder) {
        if (!root.isValid()) return fail("no temporary folder");
        for (const char* tool : {"Xvfb", "dbus-run-session", "xclip", "zbarimg", "gdbus", "xwininfo"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) return fail(QStringLiteral("no %1").arg(tool));
        folder = root.filePath("Kodrixcd");
        dataHome = root.filePath("data");
        runtime = root.filePath("run");
        home = root.filePath("home");
        for (const QString& d : {folder, dataHome + "/dbus-1/services", runtime, home}) QDir().mkpath(d);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QDir stage(stageFolder);
        for (const QFileInfo& fi : stage.entryInfoList(QDir::Files)) {
            if (fi.fileName().endsWith(".ini", Qt::CaseInsensitive)) continue;
            if (!QFile::copy(fi.filePath(), QDir(folder).filePath(fi.fileName()))) return fail("copy failed");
        }
        program = QFileInfo(QDir(folder).filePath("Kodrixcd")).canonicalFilePath();
        if (program.isEmpty()) return fail("no staged Kodrixcd");
        if (!startXvfb()) return fail("Xvfb did not start");

        // The bus daemon and everything it starts see this environment.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DISPLAY", display.toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        int busOut = -1;
        bus = Spawn({"dbus-run-session", "--", "/bin/sh", "-c",
                     "printf '%s\\n' \"$DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null"},
                    &busIn, &busOut);
        if (bus < 0) return fail("dbus-run-session did not start");
        std::string line;
        for (int waited = 0; waited < testsupport::waitMs(10000) && line.find('\n') == std::string::npos;) {
            pollfd p{busOut, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buf[512];
                const ssize_t n = ::read(busOut, buf, sizeof buf);
                if (n <= 0) break;
                line.append(buf, size_t(n));
            } else {
                waited += 100;
            }
        }
        ::close(busOut);
        address = QString::fromStdString(line).trimmed();
        if (address.isEmpty()) return fail("no bus address");
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        return true;
    }

    void Stop() {
        KillInstances();
        if (bus > 0) {
            ::close(busIn);  // the session's command ends, and with it the bus
            if (!Reap(bus, 5000)) {
                ::kill(bus, SIGKILL);
                Reap(bus, 3000);
            }
        }
        if (xvfb > 0) {
            ::kill(xvfb, SIGTERM);
            if (!Reap(xvfb, 3000)) {
                ::kill(xvfb, SIGKILL);
                Reap(xvfb, 3000);
            }
        }
    }

    QProcessEnvironment Env() const { return QProcessEnvironment::systemEnvironment(); }

    // Processes running the copied program.
    QList<pid_t> Instances() const {
        QList<pid_t> pids;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool ok = false;
            const pid_t pid = entry.toInt(&ok);
            if (!ok) continue;
            const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
            if (exe == program) pids << pid;
        }
        return pids;
    }
    void KillInstances() {
        for (pid_t pid : Instances()) ::kill(pid, SIGKILL);
        WaitFor([this] { return Instances().isEmpty(); }, 5000);
    }

    // Registers the copied barcode maker for activation (its /REGSERVER); true when it did.
    bool Register() const {
        QProcess p;
        p.start(program, {QStringLiteral("/REGSERVER")});
        return p.waitForFinished(testsupport::waitMs(20000)) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private:
    bool fail(const QString& text) {
        why = text;
        return false;
    }
    bool startXvfb() {
        for (int n = 150 + int(::getpid() % 300); n < 700; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            xvfb = Spawn({"Xvfb", ":" + std::to_string(n), "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
            if (xvfb < 0) return false;
            for (QDeadlineTimer until(testsupport::waitMs(10000)); !until.hasExpired();) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                    display = QStringLiteral(":%1").arg(n);
                    return true;
                }
                if (Reap(xvfb, 50)) break;  // display taken meanwhile: next one
            }
            if (::waitpid(xvfb, nullptr, WNOHANG) == 0) {
                ::kill(xvfb, SIGKILL);
                Reap(xvfb, 3000);
            }
            xvfb = -1;
        }
        return false;
    }
};

// A test program's main: the display and the bus come first, then the program's application,
// which joins them, runs `tests`; the session ends after the application. `current` points at
// the session while it lasts and `ready` tells whether it came up (else the application runs
// offscreen, and tests that need the session skip).
inline int RunInSession(int argc, char** argv, const QString& stageFolder, Session*& current, bool& ready,
                        const std::function<int()>& tests) {
    Session session;
    current = &session;
    ready = session.Start(stageFolder);
    if (!ready) qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        QApplication app(argc, argv);
        status = tests();
    }
    session.Stop();
    current = nullptr;
    return status;
}

}  // namespace kptest
