/*
 * Drives the barcode maker's automation object over the session bus. Create checks the identifier,
 * opens a bus connection of its own and makes a first Get call, which starts the service when
 * needed. Every setter, Execute and SaveFile then go through call: it sends Get and Set to the
 * standard properties interface and everything else to the object's own interface, and it records
 * the failure text and the bus error name. Release sends a Release call without auto-start and
 * drops the connection; the destructor does the same. TakePicture does not use the connection: it
 * polls the application clipboard after Execute and copies out the formats it finds.
 */
#include "main/kodrix/KodrixClient.h"

#include <QAtomicInt>
#include <QClipboard>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QThread>

namespace kp {

namespace {

const QString kService = QStringLiteral("org.kelvara.Kodrixcd");
const QString kPath = QStringLiteral("/Auto");
const QString kInterface = QStringLiteral("org.kelvara.Kodrixcd.IAuto");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Starting the barcode maker and a drawing may take a while on a loaded machine.
constexpr int kCallTimeoutMs = 60000;

// connectToBus reuses an existing connection that has the same name, so each Create needs a fresh
// name to get a connection, and a client count, of its own; the process id keeps the names apart
// between processes.
QAtomicInt g_serial;

// Blanks around the identifier are trimmed first. The program identifier or the class identifier
// is accepted in any letter case, and a class identifier given without braces has them added
// before the comparison.
bool IsOurClass(const QString& id) {
    QString s = id.trimmed();
    if (s.compare(QLatin1String(KodrixClient::ProgId), Qt::CaseInsensitive) == 0) return true;
    if (!s.startsWith('{')) s = '{' + s + '}';
    return s.compare(QLatin1String(KodrixClient::ClassId), Qt::CaseInsensitive) == 0;
}

}  // namespace

KodrixClient::KodrixClient() = default;

KodrixClient::~KodrixClient() { Release(); }

bool KodrixClient::IsCreated() const { return !connectionName_.isEmpty(); }

bool KodrixClient::Create(const QString& classOrProgId) {
    // Releasing first means a second Create drops the earlier connection and its client
    // registration rather than keeping both.
    Release();
    error_.clear();
    if (!IsOurClass(classOrProgId)) {
        error_ = QStringLiteral("クラスが登録されていません: %1").arg(classOrProgId);
        return false;
    }
    const QString name = QStringLiteral("kelvara-kodrix-%1-%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(g_serial.fetchAndAddRelaxed(1));
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (!bus.isConnected()) {
        error_ = QStringLiteral("セッションバスに接続できません: %1").arg(bus.lastError().message());
        // The failed named connection is removed as well, so its name does not stay registered in
        // this process.
        QDBusConnection::disconnectFromBus(name);
        return false;
    }
    connectionName_ = name;
    // This is checked before the first call, because that call may itself start the service; a
    // failed query reads as false.
    wasRunning_ = bus.interface()->isServiceRegistered(kService).value();
    // The first call starts the barcode maker when none runs and makes this a client of it.
    QList<QVariant> out;
    if (!call(QStringLiteral("Get"), {kInterface, QStringLiteral("Visible")}, &out)) {
        // The reason left by call is kept across the disconnect so that LastError reports the
        // failed call, and clearing connectionName_ makes IsCreated false again.
        const QString why = error_;
        QDBusConnection::disconnectFromBus(connectionName_);
        connectionName_.clear();
        error_ = why;
        return false;
    }
    return true;
}

void KodrixClient::Release() {
    if (connectionName_.isEmpty()) return;
    QDBusConnection bus(connectionName_);
    if (bus.isConnected()) {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Release"));
        // No auto-start: releasing must not launch a barcode maker that has already ended.
        m.setAutoStartService(false);
        // The reply is ignored, and the connection is dropped whether or not Release was answered;
        // the 5-second limit keeps an unanswering service from stalling the destructor.
        bus.call(m, QDBus::Block, 5000);
    }
    QDBusConnection::disconnectFromBus(connectionName_);
    connectionName_.clear();
    wasRunning_ = false;
}

bool KodrixClient::call(const QString& member, const QList<QVariant>& args, QList<QVariant>* out) {
    if (connectionName_.isEmpty()) {
        errorName_.clear();
        error_ = QStringLiteral("オブジェクトが作成されていません");
        return false;
    }
    QDBusConnection bus(connectionName_);
    // Get and Set are the properties interface's methods, so they go to it; SetProperty and
    // Property pass the object's interface name as their first argument.
    const bool property = member == "Get" || member == "Set";
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, property ? kProperties : kInterface, member);
    m.setArguments(args);
    const QDBusMessage reply = bus.call(m, QDBus::Block, kCallTimeoutMs);
    // Error replies and timeouts both arrive as a non-reply message. errorName_ keeps the bus
    // error name (such as NotDrawnError), while error_ prefers the readable message, then the
    // name, then a fixed text.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        errorName_ = reply.errorName();
        error_ = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        if (error_.isEmpty()) error_ = QStringLiteral("no answer from the barcode maker");
        return false;
    }
    // Success clears both error fields, so LastError only ever describes the most recent call.
    error_.clear();
    errorName_.clear();
    if (out) *out = reply.arguments();
    return true;
}

bool KodrixClient::SetProperty(const QString& name, const QVariant& value) {
    // The value is wrapped in QDBusVariant so that it travels as a bus variant, which is the form
    // the properties Set method takes.
    return call(QStringLiteral("Set"), {kInterface, name, QVariant::fromValue(QDBusVariant(value))});
}

QVariant KodrixClient::Property(const QString& name) {
    QList<QVariant> out;
    if (!call(QStringLiteral("Get"), {kInterface, name}, &out) || out.isEmpty()) return {};
    // Get answers with one variant; unwrapping it gives the plain value. A failed call or an empty
    // answer gives an invalid QVariant instead.
    return qvariant_cast<QDBusVariant>(out.first()).variant();
}

bool KodrixClient::setInt(const char* name, int value) { return SetProperty(QLatin1String(name), value); }

bool KodrixClient::Show(int mode) { return call(QStringLiteral("Show"), {mode}); }
bool KodrixClient::SetCodeType(int type) { return setInt("CodeType", type); }
bool KodrixClient::SetCopyType(int kind) { return setInt("CopyType", kind); }
bool KodrixClient::SetBoxDraw(int flag) { return setInt("BoxDraw", flag); }
bool KodrixClient::SetAddCodeChar(int flag) { return setInt("AddCodeChar", flag); }
bool KodrixClient::SetHeight(int height) { return setInt("Height", height); }
bool KodrixClient::SetHMargin(int margin) { return setInt("HMargin", margin); }
bool KodrixClient::SetCode(const QString& code) { return SetProperty(QStringLiteral("Code"), code); }
bool KodrixClient::Execute() { return call(QStringLiteral("Execute"), {}); }

int KodrixClient::SaveFile(const QString& fileName) {
    QList<QVariant> out;
    // -1 stands for a failed call or a reply without arguments; otherwise the first returned value
    // is the barcode maker's 1 or 0.
    if (!call(QStringLiteral("SaveFile"), {fileName}, &out) || out.isEmpty()) return -1;
    return out.first().toInt();
}

bool KodrixClient::PrepareForCardSheet() {
    // The && chain stops at the first failing setter, so its reason stays in LastError and the
    // later settings are not sent.
    return Show(0) && SetCodeType(2) && SetCopyType(1) && SetBoxDraw(0) && SetAddCodeChar(1) &&
           SetHeight(35) && SetHMargin(0);
}

KodrixPicture KodrixClient::TakePicture() {
    KodrixPicture p;
    // The news that the barcode maker took the clipboard comes as a window-system event; until
    // it is handled, the description of the previous contents may still be in use.
    // Bounded: an empty clipboard is answered within a second.
    const QMimeData* data = nullptr;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Processing events lets the clipboard-change notice arrive; user input is left out, so
        // the wait does not run handlers driven by clicks or keys.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        data = QGuiApplication::clipboard()->mimeData();
        // The loop stops once any format is offered or after a second has passed. For example, an
        // Execute that could not draw leaves the clipboard empty, so the loop ends at about 1000
        // ms with no formats.
        if ((data && !data->formats().isEmpty()) || waited.elapsed() > 1000) break;
        QThread::msleep(10);
    }
    // When formats are missing, data() gives empty arrays, so an empty clipboard leaves every
    // field empty and isNull true.
    if (!data) return p;
    p.emf = data->data(QStringLiteral("image/x-emf"));
    p.wmf = data->data(QStringLiteral("image/x-wmf"));
    p.png = data->data(QStringLiteral("image/png"));
    // Only the PNG is decoded; the metafile forms are passed on as raw bytes.
    if (!p.png.isEmpty()) p.image.loadFromData(p.png, "PNG");
    return p;
}

}  // namespace kp
