#pragma once
// The DDE topic's execute command: lines of "KEY VALUE" that set the main window's controls,
// draw ("WRITE"), save ("SAVE") or close the program ("CLOSE"). Automatic copy is on while
// the command runs, so every drawing leaves the symbol on the clipboard; it and the clipboard
// watcher are given back at the end. Nothing is ever reported back: an unknown key or an
// unreadable value is passed over.
#include <QString>
#include <QStringList>

class TKodCode;

namespace kd::automation {

// The command's lines, split at CR LF, a lone LF and a lone CR (a final line break does not
// add an empty line; an empty command has none).
QStringList DdeLines(const QString& command);

struct DdeOutcome {
    int applied = 0;            // lines applied before the end (CLOSE and the stop not counted)
    bool stoppedEarly = false;  // a line without a blank ended the command
    bool closeAsked = false;    // CLOSE: the caller answers, then closes the window
};

// Runs one execute command on the window (user-interface thread; the caller makes sure that
// no drawing is in progress). CLOSE is not carried out here: see DdeOutcome.
DdeOutcome RunDdeMacro(TKodCode& w, const QString& command);

// Carries out CLOSE: the window closes for good, writing its settings.
void DdeClose(TKodCode& w);

}  // namespace kd::automation
