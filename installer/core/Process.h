#pragma once
// Programs are started with an argument vector, never through a shell. A parameter text is
// split into arguments by the Windows command-line rules that package authors write for.
#include <QStringList>

#include "installer/core/Interfaces.h"

namespace kv::setup {

// Blanks separate arguments outside quotes; 2n backslashes before a quote give n backslashes
// and the quote toggles quoting; 2n+1 give n and a literal quote; "" inside quotes is a quote;
// other backslashes are literal.
QStringList SplitWindowsArgs(const QString& text);

// Starts programs with QProcess, waiting on its finished signal in a local event loop.
class ProcessRunner : public ProgramRunner {
public:
    int run(const QString& program, const QStringList& args, bool wait) override;
    int runToEnd(const QString& program, const QStringList& args, int* status) override;
    // Executables are started; anything else goes to xdg-open.
    int open(const QString& path, const QStringList& args) override;
};

}  // namespace kv::setup
