#pragma once
// The barcode maker on the session bus: the automation object /Auto (interface IAuto, its
// properties as D-Bus properties), the DDE stand-in /DdeKodrixconv, and the lifetime of an
// instance that the bus started for a client.
//
// A client holds the automation object from its first call until it calls Release or leaves
// the bus (a client that crashes leaves). An instance started for automation ends, without
// writing its settings, when its last client releases; when the last one merely left, it
// waits kLingerMs for a new call first, so that a script of one-shot calls (gdbus, each call
// its own connection) drives one instance and can still read the clipboard it filled. One
// that no client ever calls ends after kStartWaitMs.
//
// Every call runs on the user-interface thread, in order, after any drawing in progress; the
// reply goes out when the member's work is done (Execute: drawn and on the clipboard). Calls
// from a connection of another user are refused.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>

#include "barcode/app/KodApp.h"

class TKodCode;

namespace kd::automation {

class KodBusService : public QObject {
    Q_OBJECT
public:
    static constexpr int kLingerMs = 5000;
    static constexpr int kStartWaitMs = 30000;

    KodBusService(TKodCode& window, kd::app::StartMode mode, const QDBusConnection& bus,
                  QObject* parent = nullptr);
    ~KodBusService() override;

    // Serves the objects and takes the bus name. False with `error` when the name cannot be
    // had (another program holds it) or there is no bus.
    bool Start(QString* error = nullptr);
    // Clients that hold the automation object now.
    int ClientCount() const { return int(clients_.size()); }
    // The close question when clients still hold the object: true lets the program end.
    bool AskEndWithClients();

    // Used by the two bus objects.
    void Dispatch(const QDBusMessage& message, const QDBusConnection& connection, bool autoObject);

private:
    void serveAuto(const QDBusMessage& m, const QDBusConnection& c);
    void serveDde(const QDBusMessage& m, const QDBusConnection& c);
    bool admitted(const QDBusMessage& m, const QDBusConnection& c);
    void noteClient(const QString& sender);
    void releaseClient(const QString& sender);
    void clientLeft(const QString& sender);
    void endUnused();

    TKodCode& window_;
    kd::app::StartMode mode_;
    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    QSet<QString> clients_;
    QHash<QString, bool> sameUser_;
    QTimer idle_;
    class AutoObject;
    class DdeObject;
    std::unique_ptr<AutoObject> auto_;
    std::unique_ptr<DdeObject> dde_;
};

// Registration on every start (and /REGSERVER, /UNREGSERVER), the bus service once the
// window exists.
void InstallStartHooks(kd::app::StartHooks& hooks);

}  // namespace kd::automation
