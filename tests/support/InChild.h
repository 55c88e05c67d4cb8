#pragma once
// A check run in a child process with a bound on its memory and its time: a reader that waits on
// a named pipe or reads a device without end is killed or fails there, never hangs the test.
#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// The virtual memory the process has now, in bytes.
inline rlim_t VirtualSize() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:")) return rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
    return 0;
}

struct ChildEnd {
    bool inTime = false;  // ended by itself within the bound
    int status = -1;      // its exit status (0: the check held)
};

// Runs `check` in a child process that may take no more than `spare` bytes of memory beyond what
// it starts with, killed when it has not ended after `ms`.
inline ChildEnd InChild(const std::function<bool()>& check, rlim_t spare, int ms) {
    const rlim_t now = VirtualSize();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit limit{now + spare, now + spare};
        ::setrlimit(RLIMIT_AS, &limit);
        bool ok = false;
        try {
            ok = check();
        } catch (...) {  // std::bad_alloc of a reader that reads without a bound
        }
        ::_exit(ok ? 0 : 1);
    }
    ChildEnd end;
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    while (timer.elapsed() < ms) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            end.inTime = true;
            end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return end;
        }
        ::usleep(2000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return end;
}

}  // namespace testsupport
