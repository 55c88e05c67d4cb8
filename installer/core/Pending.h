#pragma once
// Moves and deletes that wait for the next start: a file in the installer's Windows folder,
// applied by `setup --apply-pending`, which a login autostart entry runs while work is left.
#include <QList>
#include <QString>

namespace kv::setup {

struct OpsContext;

class Pending {
public:
    explicit Pending(const OpsContext& c);

    struct Entry {
        bool move = false;  // move source over target; else delete target
        QString source;
        QString target;
        bool operator==(const Entry&) const = default;
    };

    bool addMove(const QString& source, const QString& target);
    bool addDelete(const QString& path);
    QList<Entry> entries() const;
    // Carries out every entry it can; the ones that fail stay. Returns the number left.
    int apply();

    QString file() const;
    QString autostartEntry() const;

private:
    bool write(const QList<Entry>& entries);
    bool add(const Entry& e);
    const OpsContext& c_;
};

}  // namespace kv::setup
