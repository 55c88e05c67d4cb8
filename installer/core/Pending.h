#pragma once
// Moves and deletes that wait for the next start: a file in the installer's records folder,
// applied by `setup --apply-pending`, which a login autostart entry runs while work is left.
// Each entry keeps the installation folder it belongs to, so that applying it passes the same
// guard as the run that scheduled it.
#include <QList>
#include <QString>

namespace kv::setup {

struct OpsContext;

class Pending {
public:
    explicit Pending(const OpsContext& c);

    // RemoveAbove: an empty folder that the installation made to hold its folder, above it.
    enum class Kind { Move, Delete, RemoveEmpty, RemoveAbove };
    struct Entry {
        Kind kind = Kind::Delete;
        QString source;      // Move: the new file
        QString target;      // the file, pattern or folder
        QString installFolder;
        bool operator==(const Entry&) const = default;
    };

    bool addMove(const QString& source, const QString& target);
    bool addDelete(const QString& path);
    // A folder removed once it is empty (after the entries below it).
    bool addRemoveEmpty(const QString& folder);
    bool addRemoveAbove(const QString& folder);
    // The entries of the list; none when it is refused (*why then names it and says why).
    QList<Entry> entries(QString* why = nullptr) const;
    // Carries out every entry it can; the ones that fail stay. Returns the number left, or -1
    // with *why when the list is refused (no regular file of the installer's, too large, or cut
    // short): it is left as it is, and nothing of it is done.
    int apply(QString* why = nullptr);

    QString file() const;
    QString autostartEntry() const;

private:
    bool read(QList<Entry>* out, QString* why) const;
    bool write(const QList<Entry>& entries);
    bool add(const Entry& e);
    bool applyOne(const Entry& e, const QList<Entry>& left);
    const OpsContext& c_;
};

// Removes folder when it is empty and, below the home, is or holds a launcher or menu place or
// the installer's own folder (a folder made to hold them), or anywhere holds the installation
// folder of c. Returns the code of the removal (kDirNotEmpty: it holds more).
int RemoveFolderAbove(const OpsContext& c, const QString& folder);
// Removes the installer's own folder (the uninstaller, its records and registry files) once no
// installation, pending work, shared component, registry value or other uninstallation's kept
// record is left; keptRecord (the running uninstallation's) goes second to last, the running
// uninstaller last: the running program keeps what it has open. False when something is left.
bool TidyInstallerFolder(const OpsContext& c, const QString& keptRecord = {});

}  // namespace kv::setup
