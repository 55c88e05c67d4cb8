#pragma once
// Registration of the automation server: a D-Bus activation file that names this program,
// started with the automation switch, as the owner of the barcode maker's bus name.
#include <QString>

namespace kd::automation {

// $XDG_DATA_HOME/dbus-1/services/org.kelvara.Kodrixcd.service ($XDG_DATA_HOME defaults to
// ~/.local/share).
QString ServiceFilePath();
// The file's text for the program at `executable` (an absolute path), its path quoted so that
// the bus daemon reads it back whole; "" when no quoting can carry the path.
QString ServiceFileText(const QString& executable);
// Writes (atomically) or removes the file. False with `error` set when that fails; removing
// a file that is not there succeeds.
bool RegisterServer(const QString& executable, QString* error = nullptr);
bool UnregisterServer(QString* error = nullptr);

}  // namespace kd::automation
