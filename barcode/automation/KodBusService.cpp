/*
 * Puts the barcode window on the session bus as two virtual objects whose messages are passed, as
 * copies, to the service's thread. There Dispatch checks that the sender runs as the same user
 * (cached per sender), notes callers of the automation object as clients, and queues the work on
 * the window with RunWhenIdle, where serveAuto or serveDde sends exactly one reply. The client
 * set, the unregistration watcher and the single-shot idle timer decide when an instance started
 * for automation ends. InstallStartHooks writes the activation file before the window exists and
 * creates the service afterwards.
 */
#include "barcode/automation/KodBusService.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <cstdio>
#include <unistd.h>

#include "barcode/app/TKodCode.h"
#include "barcode/automation/AutoMembers.h"
#include "barcode/automation/DdeMacro.h"
#include "barcode/automation/KodBus.h"
#include "barcode/automation/ServiceFile.h"

namespace kd::automation {

namespace {

// Standard bus interface and error names used in replies; the program's own error names come from
// KodBus.h.
const QLatin1StringView kPropertiesInterface{"org.freedesktop.DBus.Properties"};
const QLatin1StringView kErrInvalidArgs{"org.freedesktop.DBus.Error.InvalidArgs"};
const QLatin1StringView kErrUnknownMethod{"org.freedesktop.DBus.Error.UnknownMethod"};
const QLatin1StringView kErrUnknownProperty{"org.freedesktop.DBus.Error.UnknownProperty"};
const QLatin1StringView kErrUnknownInterface{"org.freedesktop.DBus.Error.UnknownInterface"};
const QLatin1StringView kErrAccessDenied{"org.freedesktop.DBus.Error.AccessDenied"};

// Introspection of the Properties interface, appended to the automation object's description
// because serveAuto answers Get, Set and GetAll itself.
const char kPropertiesXml[] =
    "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
    "    <method name=\"Get\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
    "    <method name=\"Set\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"in\"/></method>\n"
    "    <method name=\"GetAll\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"values\" type=\"a{sv}\" direction=\"out\"/></method>\n"
    "  </interface>\n";

// Each entry of AutoProperties becomes a readwrite property, "s" when its text flag is set and "i"
// (int32) otherwise; the member signatures listed here are the ones serveAuto checks exactly.
QString AutoXml() {
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(kAutoInterface);
    for (const AutoProperty& p : AutoProperties())
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"readwrite\"/>\n")
                   .arg(QLatin1String(p.name), p.text ? QStringLiteral("s") : QStringLiteral("i"));
    xml += QStringLiteral(
        "    <method name=\"Show\"><arg name=\"Mode\" type=\"i\" direction=\"in\"/></method>\n"
        "    <method name=\"Execute\"/>\n"
        "    <method name=\"SaveFile\"><arg name=\"FileName\" type=\"s\" direction=\"in\"/>"
        "<arg name=\"Result\" type=\"i\" direction=\"out\"/></method>\n"
        "    <method name=\"Release\"/>\n"
        "  </interface>\n");
    return xml + QLatin1String(kPropertiesXml);
}

QString DdeXml() {
    return QStringLiteral(
               "  <interface name=\"%1\">\n"
               "    <method name=\"Execute\"><arg name=\"Command\" type=\"s\" direction=\"in\"/></method>\n"
               "    <method name=\"Request\"><arg name=\"Item\" type=\"s\" direction=\"in\"/>"
               "<arg name=\"Value\" type=\"s\" direction=\"out\"/></method>\n"
               "  </interface>\n")
        .arg(kDdeInterface);
}

// Only a bus the session announces: looking further would have the bus library launch a
// daemon of its own for the display, which outlives us.
bool SessionBusAnnounced() {
    // Either address variable counts as announced; failing that, the per-user socket, e.g.
    // XDG_RUNTIME_DIR=/run/user/1000 with /run/user/1000/bus present gives true.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !qEnvironmentVariableIsEmpty("DBUS_STARTER_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// Introspection is left to the bus library (handleMessage returns false), which then answers from
// introspect().
bool IsIntrospection(const QDBusMessage& m) {
    return m.interface() == QLatin1String("org.freedesktop.DBus.Introspectable");
}

}  // namespace

// The bus objects only hand their messages to the service, on its thread.
class KodBusService::AutoObject : public QDBusVirtualObject {
public:
    explicit AutoObject(KodBusService* s) : service_(s) {}
    QString introspect(const QString&) const override { return AutoXml(); }
    // Returning true claims the message, so Dispatch owes its reply; the message and connection
    // are captured by value and Dispatch runs in the service's thread.
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        if (IsIntrospection(m)) return false;
        QMetaObject::invokeMethod(service_, [s = service_, m, c] { s->Dispatch(m, c, true); });
        return true;
    }

private:
    KodBusService* service_;
};

// The same hand-over as AutoObject, marked as not the automation object so that serveDde answers
// and the sender does not become a client.
class KodBusService::DdeObject : public QDBusVirtualObject {
public:
    explicit DdeObject(KodBusService* s) : service_(s) {}
    QString introspect(const QString&) const override { return DdeXml(); }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
        if (IsIntrospection(m)) return false;
        QMetaObject::invokeMethod(service_, [s = service_, m, c] { s->Dispatch(m, c, false); });
        return true;
    }

private:
    KodBusService* service_;
};

// The watcher reports only unregistration, and only of senders that noteClient adds; the idle
// timer fires once and its timeout ends the instance only if no client is left. The objects exist
// from here but are served only once Start runs.
KodBusService::KodBusService(TKodCode& window, kd::app::StartMode mode, const QDBusConnection& bus,
                             QObject* parent)
    : QObject(parent), window_(window), mode_(mode), bus_(bus) {
    watcher_.setConnection(bus_);
    watcher_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& name) { clientLeft(name); });
    idle_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] { endUnused(); });
    auto_ = std::make_unique<AutoObject>(this);
    dde_ = std::make_unique<DdeObject>(this);
}

KodBusService::~KodBusService() {
    if (bus_.isConnected()) {
        bus_.unregisterObject(QString(kAutoPath));
        bus_.unregisterObject(QString(kDdePath));
    }
}

// The start wait is armed before any check, so an automation instance whose bus or name failed
// still ends after kStartWaitMs: endUnused finds no clients.
bool KodBusService::Start(QString* error) {
    // An instance started for a client that never calls does not stay behind.
    if (mode_ == kd::app::StartMode::Automation) idle_.start(kStartWaitMs);
    if (!bus_.isConnected()) {
        if (error) *error = QStringLiteral("no session bus");
        return false;
    }
    // The objects are in place before the name is taken, so a call that arrives through the name
    // finds them.
    if (!bus_.registerVirtualObject(QString(kAutoPath), auto_.get()) ||
        !bus_.registerVirtualObject(QString(kDdePath), dde_.get())) {
        if (error) *error = QStringLiteral("cannot serve the objects: %1").arg(bus_.lastError().message());
        return false;
    }
    if (!bus_.registerService(QString(kServiceName))) {
        if (error) *error = QStringLiteral("the name %1 is taken: %2").arg(kServiceName, bus_.lastError().message());
        return false;
    }
    return true;
}

// The answer is cached by the sender's unique name; a uid lookup that fails counts as another
// user. A refused call gets its AccessDenied reply here, and the caller only returns.
bool KodBusService::admitted(const QDBusMessage& m, const QDBusConnection& c) {
    const QString sender = m.service();
    auto it = sameUser_.find(sender);
    if (it == sameUser_.end()) {
        // The session bus normally lets only its own user in; a bus set up to let others in
        // still gets no further than this.
        const QDBusReply<uint> uid = c.interface()->serviceUid(sender);
        it = sameUser_.insert(sender, uid.isValid() && uid.value() == uint(::getuid()));
    }
    if (!it.value()) c.send(m.createErrorReply(QString(kErrAccessDenied), QStringLiteral("not the owner's session")));
    return it.value();
}

void KodBusService::Dispatch(const QDBusMessage& m, const QDBusConnection& c, bool autoObject) {
    const bool ok = admitted(m, c);
    // The answer is kept only for clients of the automation object (forgotten when they go).
    if (!autoObject && !clients_.contains(m.service())) sameUser_.remove(m.service());
    if (!ok) return;
    // The client is noted before the work is queued, so the idle timer stops even while the call
    // waits behind a drawing.
    if (autoObject) noteClient(m.service());
    // After any drawing or option list in progress, in the order the calls came.
    window_.RunWhenIdle([this, m, c, autoObject] {
        if (autoObject) serveAuto(m, c);
        else serveDde(m, c);
    });
}

void KodBusService::serveAuto(const QDBusMessage& m, const QDBusConnection& c) {
    const QList<QVariant> args = m.arguments();
    const QString sig = m.signature();
    // Every branch sends one reply or error and returns, so each call is answered once.
    auto reply = [&](const QList<QVariant>& out = {}) { c.send(m.createReply(out)); };
    auto fail = [&](QLatin1StringView name, const QString& text) {
        c.send(m.createErrorReply(QString(name), text));
    };

    if (m.interface() == kPropertiesInterface) {
        const QString member = m.member();
        // An empty interface name or IAuto's own counts as this object's.
        const bool ours = !args.isEmpty() && (args.at(0).toString().isEmpty() ||
                                              args.at(0).toString() == kAutoInterface);
        if (member == "GetAll" && sig == "s") {
            if (!ours) return fail(kErrUnknownInterface, args.at(0).toString());
            QVariantMap all;
            for (const AutoProperty& p : AutoProperties())
                all.insert(QLatin1String(p.name), GetAutoProperty(window_, QLatin1String(p.name)));
            return reply({all});
        }
        if ((member == "Get" && sig == "ss") || (member == "Set" && sig == "ssv")) {
            if (!ours) return fail(kErrUnknownInterface, args.at(0).toString());
            const QString name = args.at(1).toString();
            if (!FindAutoProperty(name)) return fail(kErrUnknownProperty, name);
            if (member == "Get")
                return reply({QVariant::fromValue(QDBusVariant(GetAutoProperty(window_, name)))});
            // The variant is unwrapped from its bus wrapper; a failure with refusal text is
            // reported as not drawn, and one without text means the value had the wrong type,
            // named in the error.
            const QVariant value = qvariant_cast<QDBusVariant>(args.at(2)).variant();
            // A code too long for its box cannot be drawn: the caller hears it as of a drawing.
            if (QString refusal; !SetAutoProperty(window_, name, value, &refusal))
                return !refusal.isEmpty() ? fail(kErrorNotDrawn, refusal)
                                          : fail(kErrInvalidArgs, QStringLiteral("%1 takes %2").arg(
                                                name, FindAutoProperty(name)->text ? QStringLiteral("a string")
                                                                                   : QStringLiteral("an int32")));
            return reply();
        }
        return fail(kErrUnknownMethod, member);
    }
    // A message without an interface field is taken as meant for IAuto.
    if (!m.interface().isEmpty() && m.interface() != kAutoInterface)
        return fail(kErrUnknownInterface, m.interface());

    const QString member = m.member();
    // Members are matched with their exact signature, so args.at(0) exists in each branch that
    // reads it.
    if (member == "Show" && sig == "i") {
        AutoShow(window_, args.at(0).toInt());
        return reply();
    }
    if (member == "Execute" && sig.isEmpty()) {
        QString error;
        if (!AutoExecute(window_, &error)) return fail(kErrorNotDrawn, error);
        return reply();
    }
    if (member == "SaveFile" && sig == "s") return reply({AutoSaveFile(window_, args.at(0).toString())});
    // The reply goes out before the release, since releasing the last client may queue the end of
    // the instance.
    if (member == "Release" && sig.isEmpty()) {
        reply();
        releaseClient(m.service());
        return;
    }
    fail(kErrUnknownMethod, QStringLiteral("%1(%2)").arg(member, sig));
}

void KodBusService::serveDde(const QDBusMessage& m, const QDBusConnection& c) {
    const QList<QVariant> args = m.arguments();
    const QString sig = m.signature();
    // Same rule as IAuto: no interface field or this one's name.
    if (!m.interface().isEmpty() && m.interface() != kDdeInterface) {
        c.send(m.createErrorReply(QString(kErrUnknownInterface), m.interface()));
        return;
    }
    // Execute always answers success, whatever the lines did; the close is queued after the reply,
    // so the caller hears back before the window closes.
    if (m.member() == "Execute" && sig == "s") {
        const DdeOutcome out = RunDdeMacro(window_, args.at(0).toString());
        // Acknowledged whatever the lines did; CLOSE answers first and then ends.
        c.send(m.createReply());
        if (out.closeAsked) {
            TKodCode* w = &window_;
            QMetaObject::invokeMethod(w, [w] { DdeClose(*w); }, Qt::QueuedConnection);
        }
        return;
    }
    if (m.member() == "Request" && sig == "s") {
        // Only the one item is known, matched case-insensitively, and its value is always an empty
        // string.
        if (args.at(0).toString().compare(kDdeItem, Qt::CaseInsensitive) == 0)
            c.send(m.createReply(QList<QVariant>{QString()}));
        else
            c.send(m.createErrorReply(QString(kErrorUnknownItem), args.at(0).toString()));
        return;
    }
    c.send(m.createErrorReply(QString(kErrUnknownMethod), QStringLiteral("%1(%2)").arg(m.member(), sig)));
}

// Any automation call stops the idle timer, even from a known client; the watch is added once per
// sender.
void KodBusService::noteClient(const QString& sender) {
    if (sender.isEmpty()) return;
    idle_.stop();
    if (clients_.contains(sender)) return;
    clients_.insert(sender);
    watcher_.addWatchedService(sender);
    // It may have gone before the watch was set up.
    if (!bus_.interface()->isServiceRegistered(sender).value())
        QMetaObject::invokeMethod(this, [this, sender] { clientLeft(sender); }, Qt::QueuedConnection);
}

// Release from a sender that is not a client does nothing. The last release in automation mode
// ends at once, queued after the reply, instead of lingering.
void KodBusService::releaseClient(const QString& sender) {
    if (!clients_.remove(sender)) return;
    watcher_.removeWatchedService(sender);
    sameUser_.remove(sender);
    if (mode_ == kd::app::StartMode::Automation && clients_.isEmpty()) {
        idle_.stop();
        QMetaObject::invokeMethod(this, [this] { endUnused(); }, Qt::QueuedConnection);
    }
}

// The cache entry goes even for a sender that was never a client. When the last client leaves, the
// linger timer (kLingerMs, 5000 ms) starts, and a new call's noteClient stops it.
void KodBusService::clientLeft(const QString& sender) {
    sameUser_.remove(sender);
    if (!clients_.remove(sender)) return;
    watcher_.removeWatchedService(sender);
    if (mode_ == kd::app::StartMode::Automation && clients_.isEmpty()) idle_.start(kLingerMs);
}

// Checked again because a queued end or the timer can come after a new client arrived.
void KodBusService::endUnused() {
    if (!clients_.isEmpty()) return;
    window_.QuitWithoutSettings();
}

// Without clients the program may end without asking; otherwise an application-modal Yes/No
// warning defaulting to No decides, run through ExecDialog when that hook is set.
bool KodBusService::AskEndWithClients() {
    if (clients_.isEmpty()) return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("オートメーションサーバーから警告"),
                    QStringLiteral("作動中の COM オブジェクトがアプリケーション内に残っています。 "
                                   "クライアントアプリケーションから参照している可能性がありますから、"
                                   "このアプリケーションを直接終了した場合にはクライアント側で問題が生じるかもしれません。"
                                   "\n\n終了させてもよろしいですか?"),
                    QMessageBox::Yes | QMessageBox::No, &window_);
    box.setDefaultButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    const int answer = window_.ExecDialog ? window_.ExecDialog(box) : box.exec();
    return answer == QMessageBox::Yes;
}

void InstallStartHooks(kd::app::StartHooks& hooks) {
    using kd::app::StartMode;
    // Returns an exit code, or -1 to go on starting. UnregServer ends with 0 even when removal
    // fails; RegServer ends with 1 on failure and 0 otherwise; any other mode goes on whether or
    // not registration worked.
    hooks.beforeWindow = [](StartMode mode, const QStringList&) -> int {
        QString error;
        if (mode == StartMode::UnregServer) {
            if (!UnregisterServer(&error)) std::fprintf(stderr, "Kodrixcd: %s\n", qPrintable(error));
            return 0;
        }
        // Registered at every start, so that the file names the program that last ran.
        if (!RegisterServer(QCoreApplication::applicationFilePath(), &error)) {
            std::fprintf(stderr, "Kodrixcd: %s\n", qPrintable(error));
            if (mode == StartMode::RegServer) return 1;
        }
        return mode == StartMode::RegServer ? 0 : -1;
    };
    hooks.afterWindow = [](TKodCode& window, StartMode mode) {
        // Without an announced bus a named connection that was never opened is used, so Start
        // reports "no session bus" instead of a daemon being launched.
        const QDBusConnection bus = SessionBusAnnounced() ? QDBusConnection::sessionBus()
                                                          : QDBusConnection(QStringLiteral("kodrixcd-no-bus"));
        // Parented to the window, so the service lives as long as it; OnQueryEnd asks it before
        // the program ends.
        auto* service = new KodBusService(window, mode, bus, &window);
        QString error;
        if (!service->Start(&error)) std::fprintf(stderr, "Kodrixcd: %s\n", qPrintable(error));
        window.OnQueryEnd = [service] { return service->AskEndWithClients(); };
    };
}

}  // namespace kd::automation
