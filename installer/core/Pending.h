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

    enum class Kind { Move, Delete, RemoveEmpty };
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
    QList<Entry> entries() const;
    // Carries out every entry it can; the ones that fail stay. Returns the number left.
    int apply();

    QString file() const;
    QString autostartEntry() const;

private:
    bool write(const QList<Entry>& entries);
    bool add(const Entry& e);
    bool applyOne(const Entry& e, const QList<Entry>& left);
    const OpsContext& c_;
};

}  // namespace kv::setup
