#pragma once
// Start-up of the main program: log, data source, connection, command line, tables, main window.
#include <QString>
#include <QStringList>

namespace kp {

class FormParent;

// Runs the start-up; returns 0 when the main window is up, otherwise the program must end
// (the failure has been logged and shown).
int Main(const QStringList& arguments);
// The login code of the command line: the rest of the last piece that, upper-cased, begins with
// "P:". Pieces are split at every single blank of the text after the program name.
QString LoginCodeFromCommandLine(const QString& commandLine);
// The command line as one text, the arguments after the program name joined by blanks.
QString CommandLineText(const QStringList& arguments);
void CreateDSN();
bool TableExists(const QString& tableName);
// The connection password from kelvara.conf. The program always opens data/kelvara.db of its
// own folder; the data source it writes is for outside tools only. Throws UserFailure when
// the file holds bytes that are no text.
QString DatabasePassword();
// The main window that Main showed (null before).
FormParent* MainWindow();

}  // namespace kp
