#pragma once
// What an installation run has made so far, noted in the installer's own folder as it goes (each
// line on disk before the run goes on), so that the next run in the same folder takes over what
// an aborted or killed run made as its own instead of finding it there, and its record (and so
// the uninstallation) names it. The note goes once the record is written. A line is taken only
// whole (ended by its line break), so a write cut short by a full disk never names a path.
#include <QString>
#include <QStringList>

#include "installer/core/Folders.h"

namespace kv::setup {

class MadeNote {
public:
    // Own: a file the run made that no list names; Above: a folder made to hold the installation
    // folder or a menu file, outside it; Temp: a file that is still being written; Bus: how many
    // of the bus folders (dbus-1/services, dbus-1) a registration may make.
    enum class Kind { Folder, File, Link, Own, Above, Temp, Bus };
    struct Made { QStringList folders, files, links, owned, above, temps, bus; };

    MadeNote() = default;
    // app: the installation folder (resolved).
    MadeNote(const Folders& folders, const QString& app);

    // Adds a line and syncs it: true once it is on the disk. On a failure (errno set: ENOSPC for
    // a full disk) nothing of the line stays, and the caller makes nothing it could not note.
    bool add(Kind kind, const QString& path) const;
    // What earlier runs noted: only from a note the installer wrote (the user's, owner-only).
    Made read() const;
    void remove() const;
    const QString& file() const { return file_; }

private:
    QString file_;
};

}  // namespace kv::setup
