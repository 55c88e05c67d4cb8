#pragma once
// What the installer's operations need of the world outside the file system, each behind a
// small interface so that whole runs can be driven in a sandbox.
#include <QString>
#include <QStringList>

namespace kv::setup {

// Message-box flags and answers, with the values the descriptions' authors know.
enum MsgFlags : int {
    kMbOk = 0x00, kMbOkCancel = 0x01, kMbYesNo = 0x04,
    kMbIconStop = 0x10, kMbIconQuestion = 0x20, kMbIconExclamation = 0x30, kMbIconInformation = 0x40,
};
enum MsgAnswer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

class Ui {
public:
    virtual ~Ui() = default;
    // A modal message box; returns the button chosen.
    virtual int messageBox(const QString& text, const QString& caption, int flags) = 0;
};

class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    // Starts program with argv (no shell). With wait, returns when it has ended (event-driven).
    // 0 on success, else a Windows error code.
    virtual int run(const QString& program, const QStringList& args, bool wait) = 0;
    // Starts program and waits for its end: 0 only when it ended by itself with status 0;
    // kProgramFailed (*status its exit status, -1 when it was killed) or why it did not start.
    virtual int runToEnd(const QString& program, const QStringList& args, int* status) {
        *status = 0;
        return run(program, args, true);
    }
    // Opens a document or program the way the desktop does. 0 on success, else a code.
    virtual int open(const QString& path, const QStringList& args) = 0;
};

// What waits for the next start is done at the next login: the "restart" is a logout, which the
// real form asks of the session manager (so the user can save their work); tests use a fake.
class Restarter {
public:
    virtual ~Restarter() = default;
    virtual bool logout() = 0;
};

}  // namespace kv::setup
