// The staged barcode maker on a private session bus (dbus-run-session) under a private Xvfb,
// registered from a temporary copy of its folder into a temporary XDG_DATA_HOME: activation,
// the members, the clipboard (read with xclip, decoded with zbarimg), the end of an instance
// started for automation, the DDE command, gdbus as a client, and the main program's client
// class against the real server. Every process started here is ended here.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "main/kodrix/KodrixClient.h"
#include "tests/support/KodrixSession.h"

namespace {

// Well-known bus name that the activation file, every call and gdbus target; kIface carries the
// Auto members and properties, kProps is the standard interface through which their Get and Set
// travel, and kDdeIface carries Execute and Request on /DdeKodrixconv.
const QString kName = QStringLiteral("org.kelvara.Kodrixcd");
const QString kIface = QStringLiteral("org.kelvara.Kodrixcd.IAuto");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kDdeIface = QStringLiteral("org.kelvara.Kodrixcd.DdeKodrixconv");

using kptest::Reap;
using kptest::Session;
using kptest::Spawn;
using kptest::WaitFor;

// Session shared by every test, handed to RunInSession in main; when g_ready stays false, SetUp
// skips each test, and g may then still be null.
Session* g = nullptr;
bool g_ready = false;
// Counter that gives each test's connection its own name, so connectToBus opens a fresh connection
// instead of returning an earlier one registered under the same name.
int g_connections = 0;

class BusTest : public ::testing::Test {
protected:
    // Each test starts with no instance running, no settings file and a fresh registration; the
    // first test checks the activation file this /REGSERVER writes.
    void SetUp() override {
        if (!g_ready) GTEST_SKIP() << "no private X display and bus: " << (g ? g->why.toStdString() : "");
        g->KillInstances();
        QFile::remove(iniPath());
        ASSERT_EQ(run({"/REGSERVER"}), 0);
        connName = QStringLiteral("test-%1").arg(++g_connections);
        conn = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(g->address, connName));
        ASSERT_TRUE(conn->isConnected());
    }
    // The holder helper never exits by itself, so any helper still running is killed here.
    void TearDown() override {
        for (auto& p : helpers) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(3000);
            }
        }
        // The connection object is dropped before disconnectFromBus so no QDBusConnection still
        // refers to the name when it is disconnected.
        if (conn) {
            conn.reset();
            QDBusConnection::disconnectFromBus(connName);
        }
        // Guarded because TearDown also runs after SetUp skipped, when g may be null.
        if (g_ready) g->KillInstances();
    }

    QString iniPath() const { return QDir(g->folder).filePath("Kodrixcd.ini"); }

    // Runs the staged program once with the session's environment and returns its exit code; a
    // time-out (after which the process is killed) or a crash both give -1.
    int run(const QStringList& args, int timeoutMs = 20000) {
        QProcess p;
        p.setProcessEnvironment(g->Env());
        p.start(g->program, args);
        if (!p.waitForFinished(testsupport::waitMs(timeoutMs))) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Runs an external tool and returns its trimmed stdout joined to its trimmed stderr, so an
    // empty result means it printed nothing on either; raw gets stdout's untrimmed bytes for
    // picture data. On a time-out it returns "<timeout>" and sets neither raw nor status.
    static QString tool(const QString& name, const QStringList& args, QByteArray* raw = nullptr,
                        int* status = nullptr) {
        QProcess p;
        p.setProcessEnvironment(g->Env());
        p.start(name, args);
        if (!p.waitForFinished(testsupport::waitMs(20000))) {
            p.kill();
            p.waitForFinished();
            return "<timeout>";
        }
        const QByteArray out = p.readAllStandardOutput();
        if (raw) *raw = out;
        if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(out).trimmed() + QString::fromUtf8(p.readAllStandardError()).trimmed();
    }
    // Method call through the gdbus command line; its arguments are GVariant text such as "<int32
    // 2>", and the session bus is found through the environment from g->Env().
    static QString gdbus(const QString& path, const QString& method, const QStringList& args, int* status) {
        return tool("gdbus", QStringList{"call", "--session", "--dest", kName, "--object-path", path,
                                         "--method", method} + args, nullptr, status);
    }

    // Blocking call with a 30 s time-out; failures come back as an error message, which callers
    // check by type() or errorName().
    QDBusMessage call(const QString& path, const QString& iface, const QString& member,
                      const QList<QVariant>& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(kName, path, iface, member);
        m.setArguments(args);
        return conn->call(m, QDBus::Block, 30000);
    }
    QDBusMessage autoCall(const QString& member, const QList<QVariant>& args = {}) {
        return call("/Auto", kIface, member, args);
    }
    // Properties.Set takes its value as a variant, so the value is wrapped in QDBusVariant before
    // being sent.
    QDBusMessage set(const QString& name, const QVariant& v) {
        return call("/Auto", kProps, "Set", {kIface, name, QVariant::fromValue(QDBusVariant(v))});
    }
    // An error reply or an empty one gives an invalid QVariant, which reads as 0 through toInt()
    // and as an empty string through toString().
    QVariant get(const QString& name) {
        const QDBusMessage r = call("/Auto", kProps, "Get", {kIface, name});
        if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return {};
        return qvariant_cast<QDBusVariant>(r.arguments().first()).variant();
    }
    QDBusMessage dde(const QString& command) {
        return call("/DdeKodrixconv", kDdeIface, "Execute", {command});
    }

    // Clipboard targets as xclip lists them, one per line, so the tests check them with
    // contains().
    static QString targets() { return tool("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"}); }
    // The clipboard's PNG read by zbarimg.
    QString decodeClipboard() {
        QByteArray png;
        tool("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"}, &png);
        return decode(png);
    }
    // Each PNG goes to a new numbered file under the session root, so files from earlier checks
    // are not overwritten; zbarimg's --raw output is the decoded text alone, empty when nothing is
    // found, and "<no file>" is returned when the file cannot be written.
    QString decode(const QByteArray& png) {
        const QString path = g->root.filePath(QStringLiteral("clip%1.png").arg(++shots));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return "<no file>";
        f.write(png);
        f.close();
        QProcess p;
        p.start("zbarimg", {"--quiet", "--raw", path});
        p.waitForFinished(testsupport::waitMs(20000));
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // "IsViewable" or "IsUnMapped" for the barcode maker's window.
    static QString mapState() {
        // Finds "Map State:" (10 characters) in xwininfo's output and returns the rest of that
        // line; an empty string means xwininfo printed no such line, as when no window has that
        // name.
        const QString info = tool("xwininfo", {"-name", "Kodrixcode"});
        const qsizetype at = info.indexOf("Map State:");
        return at < 0 ? QString() : info.mid(at + 10).section('\n', 0, 0).trimmed();
    }
    // The barcode maker started as the user starts it, serving on the bus.
    void startStandAlone(QProcess& p) {
        // No arguments, as the user starts it; the ASSERTs return only from this function, so
        // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test.
        p.setProcessEnvironment(g->Env());
        p.start(g->program, {});
        ASSERT_TRUE(p.waitForStarted(testsupport::waitMs(5000)));
        // The program counts as serving once its name is registered on the bus, polled for up to
        // 15 s.
        ASSERT_TRUE(WaitFor([this] { return conn->interface()->isServiceRegistered(kName).value(); }, 15000));
    }
    bool instanceEnds(int timeoutMs = 15000) {
        return WaitFor([] { return g->Instances().isEmpty(); }, timeoutMs);
    }
    // A separate process that becomes a client and stays until it is killed.
    QProcess* startHolder() {
        // Starts this test binary again with --hold-client and the bus address, which main hands
        // to HoldClient; the process is owned by helpers so TearDown kills it.
        helpers.push_back(std::make_unique<QProcess>());
        QProcess* p = helpers.back().get();
        p->setProcessEnvironment(g->Env());
        p->start(QCoreApplication::applicationFilePath(), {"--hold-client", g->address});
        if (!p->waitForStarted(testsupport::waitMs(5000))) return nullptr;
        QElapsedTimer t;
        t.start();
        while (!p->canReadLine() && t.elapsed() < testsupport::waitMs(30000)) p->waitForReadyRead(200);
        return p->readLine().trimmed() == "held" ? p : nullptr;
    }

    QString connName;
    std::unique_ptr<QDBusConnection> conn;
    std::vector<std::unique_ptr<QProcess>> helpers;
    // Numbers the PNG files decode writes.
    int shots = 0;
};

// SetUp's /REGSERVER must leave a service file naming the bus name and starting the program with
// its path quoted and /AUTOMATION, while starting no instance and writing no settings.
TEST_F(BusTest, RegistrationWritesTheActivationFileAndStartsNothing) {
    QFile f(g->dataHome + "/dbus-1/services/org.kelvara.Kodrixcd.service");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    EXPECT_TRUE(text.contains("Name=org.kelvara.Kodrixcd\n"));
    EXPECT_TRUE(text.contains("Exec=\"" + g->program + "\" /AUTOMATION\n")) << text.toStdString();
    EXPECT_TRUE(g->Instances().isEmpty());
    EXPECT_FALSE(QFile::exists(iniPath()));

    // Unregistered, a call finds nothing to start.
    EXPECT_EQ(run({"-unregserver"}), 0);
    EXPECT_FALSE(f.exists());
    // With the service file gone, the bus has nothing to activate, so the call fails with
    // ServiceUnknown instead of starting an instance.
    const QDBusMessage r = autoCall("Show", {0});
    EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(r.errorName(), "org.freedesktop.DBus.Error.ServiceUnknown") << r.errorMessage().toStdString();
    EXPECT_TRUE(g->Instances().isEmpty());
}

TEST_F(BusTest, ActivationStartsExactlyOneInstanceAndShowZeroHidesIt) {
    // Three clients call at once while nothing runs.
    QProcess a, b;
    for (QProcess* p : {&a, &b}) {
        p->setProcessEnvironment(g->Env());
        p->start("gdbus", {"call", "--session", "--dest", kName, "--object-path", "/Auto", "--method",
                           "org.freedesktop.DBus.Properties.Get", kIface, "CodeType"});
    }
    // Made while both gdbus calls are still in flight, so three clients ask for the not yet
    // running service at once; after all three replies the test expects exactly one instance.
    const QVariant own = get("Height");
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(testsupport::waitMs(30000)));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    EXPECT_TRUE(own.isValid());
    EXPECT_EQ(g->Instances().size(), 1);

    // Started for automation, the window is shown until a client hides it.
    EXPECT_TRUE(WaitFor([] { return mapState() == "IsViewable"; }, 10000)) << mapState().toStdString();
    // Show with 0 hides the window: xwininfo then reports IsUnMapped and the Visible property
    // reads 0.
    ASSERT_EQ(autoCall("Show", {0}).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(WaitFor([] { return mapState() == "IsUnMapped"; }, 10000)) << mapState().toStdString();
    EXPECT_EQ(get("Visible").toInt(), 0);
    autoCall("Show", {1});
    EXPECT_TRUE(WaitFor([] { return mapState() == "IsViewable"; }, 10000));
    EXPECT_EQ(get("Visible").toInt(), 1);
    EXPECT_EQ(g->Instances().size(), 1);
}

// Known values first, so an out-of-range write can be seen to leave them unchanged.
TEST_F(BusTest, OutOfRangeWritesSucceedAndChangeNothing) {
    ASSERT_EQ(set("CodeType", 2).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(set("Height", 60).type(), QDBusMessage::ReplyMessage);
    struct Case { const char* name; int value; int readBack; };
    // The HMargin readBack is a get() evaluated while the list is built, before any write in the
    // loop, so that case expects the margin to stay as it was.
    for (const Case& c : {Case{"CodeType", 13, 2}, Case{"CodeType", -1, 2}, Case{"Height", 201, 60},
                          Case{"HMargin", 101, int(get("HMargin").toInt())}, Case{"QRVersion", 0, 0},
                          Case{"BoxDraw", 5, 1}}) {
        const QDBusMessage r = set(c.name, c.value);
        EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << c.name << ": " << r.errorMessage().toStdString();
        EXPECT_EQ(get(c.name).toInt(), c.readBack) << c.name;
    }
    // The wrong type and an unknown name are errors, not silent.
    EXPECT_EQ(set("Height", QStringLiteral("60")).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(set("NoSuch", 1).errorName(), "org.freedesktop.DBus.Error.UnknownProperty");
    EXPECT_EQ(autoCall("NoSuch").errorName(), "org.freedesktop.DBus.Error.UnknownMethod");
    EXPECT_EQ(g->Instances().size(), 1);
}

// A code or comment longer than the window's box holds is refused with its real length; the
// box would cut it without a word. One that fits is taken whole.
TEST_F(BusTest, ACodeOrCommentLongerThanItsBoxIsRefusedWithItsLength) {
    // Known values first, so a refused write can be seen to leave them.
    ASSERT_EQ(set("Code", QStringLiteral("KEPT")).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(set("Comment", QStringLiteral("kept")).type(), QDBusMessage::ReplyMessage);
    // The limit is 32767 characters: 32768 is refused with its length in the message, and 32767 is
    // taken whole.
    struct Case { const char* name; QString value; QString refusal; QString readBack; } cases[] = {
        {"Code", QString(40000, 'A'), QStringLiteral("コードが長すぎます: 40000文字あります（最大 32767 文字）"), "KEPT"},
        {"Code", QString(32768, '1'), QStringLiteral("コードが長すぎます: 32768文字あります（最大 32767 文字）"), "KEPT"},
        {"Comment", QString(100000, 'c'), QStringLiteral("コメントが長すぎます: 100000文字あります（最大 32767 文字）"), "kept"},
        {"Code", QString(32767, '2'), QString(), QString(32767, '2')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.value.size()));
        const QDBusMessage r = set(c.name, c.value);
        // An empty refusal marks a case that must succeed.
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        } else {
            EXPECT_EQ(r.errorName(), "org.kelvara.Kodrixcd.Error.NotDrawn");
            EXPECT_EQ(r.errorMessage(), c.refusal);
        }
        EXPECT_EQ(get(c.name).toString(), c.readBack);
    }
}

// Hides the window, then sets CodeType 2, which the DDE test shows CODE39 selects; each CopyType
// must put its own kind on the clipboard and not the other one, while the PNG that decodeClipboard
// reads must decode to the code.
TEST_F(BusTest, ExecutePutsThePictureOnTheClipboardInTheKindCopyTypeAsks) {
    autoCall("Show", {0});
    set("CodeType", 2);
    struct Case { int copyType; const char* mime; const char* notMime; };
    int n = 0;
    for (const Case& c : {Case{0, "image/bmp", "image/x-emf"}, Case{1, "image/x-emf", "image/x-wmf"},
                          Case{2, "image/x-wmf", "image/x-emf"}}) {
        const QString code = QStringLiteral("KIND-%1").arg(++n);
        set("CopyType", c.copyType);
        set("Code", code);
        const QDBusMessage r = autoCall("Execute");
        ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        const QString t = targets();
        EXPECT_TRUE(t.contains(c.mime)) << c.copyType << ": " << t.toStdString();
        EXPECT_FALSE(t.contains(c.notMime)) << c.copyType << ": " << t.toStdString();
        EXPECT_EQ(decodeClipboard(), code);
    }
    // Saved: 1 when written (the kind's extension added), 0 when the folder is not there.
    const QString out = g->root.filePath("saved");
    // SaveFile answers 1 when it wrote the file and 0 when the folder does not exist; the
    // extension is added by the server.
    EXPECT_EQ(autoCall("SaveFile", {out}).arguments().value(0).toInt(), 1);
    EXPECT_TRUE(QFile::exists(out + ".emf"));
    EXPECT_EQ(autoCall("SaveFile", {g->root.filePath("none/x")}).arguments().value(0).toInt(), 0);

    // A code the symbology rejects: an error, and no picture is left to paste.
    set("CodeType", 0);
    set("Code", QStringLiteral("ABC"));
    // CodeType 0 rejects "ABC": the call fails with NotDrawn, and no image target is left from the
    // pictures drawn before.
    const QDBusMessage r = autoCall("Execute");
    EXPECT_EQ(r.errorName(), "org.kelvara.Kodrixcd.Error.NotDrawn");
    EXPECT_FALSE(targets().contains("image/"));
}

// A second connection becomes a client through its own Show call, so two clients hold the
// instance.
TEST_F(BusTest, TheLastReleaseEndsTheInstanceWithoutWritingSettings) {
    auto second = QDBusConnection::connectToBus(g->address, connName + "b");
    ASSERT_EQ(set("Code", QStringLiteral("REL")).type(), QDBusMessage::ReplyMessage);
    QDBusMessage m = QDBusMessage::createMethodCall(kName, "/Auto", kIface, "Show");
    m.setArguments({0});
    ASSERT_EQ(second.call(m).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(g->Instances().size(), 1);

    // One of two clients releases: the instance stays.
    ASSERT_EQ(autoCall("Release").type(), QDBusMessage::ReplyMessage);
    // Gives the instance time to end if the first Release wrongly ended it.
    QThread::msleep(500);
    EXPECT_EQ(g->Instances().size(), 1);
    // The last one releases: it ends, and writes neither settings nor history.
    ASSERT_EQ(second.call(QDBusMessage::createMethodCall(kName, "/Auto", kIface, "Release")).type(),
              QDBusMessage::ReplyMessage);
    // The last Release ends the instance within 10 s, and no settings file appears.
    EXPECT_TRUE(instanceEnds(10000));
    EXPECT_FALSE(QFile::exists(iniPath()));
    // Disconnected here because TearDown only handles connName.
    QDBusConnection::disconnectFromBus(connName + "b");
}

// The holder's single Get activates the instance and makes the holder a client, which is why one
// instance runs before this test makes any call.
TEST_F(BusTest, AClientThatDiesReleasesItsObject) {
    QProcess* holder = startHolder();
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(g->Instances().size(), 1);
    // Another client comes and releases; the holder keeps the instance.
    set("Code", QStringLiteral("HOLD"));
    autoCall("Release");
    QThread::msleep(500);
    EXPECT_EQ(g->Instances().size(), 1);

    // Killing the holder drops its connection without a Release; the instance must treat that as
    // its release and end, again writing no settings.
    holder->kill();
    holder->waitForFinished(5000);
    EXPECT_TRUE(instanceEnds(20000));
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(BusTest, DdeCommandsOnAStandAloneInstance) {
    QProcess standAlone;
    ASSERT_NO_FATAL_FAILURE(startStandAlone(standAlone));

    // Lines are separated by CRLF: CODE CODE39 selects CodeType 2, THIN 2 reads back as BarScale
    // 1, and WRITE draws to the clipboard, where "abc-1" decodes as "ABC-1".
    const QDBusMessage r = dde("CODE CODE39\r\nTHIN 2\r\nHEIGHT 60\r\nWRITE abc-1");
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    EXPECT_EQ(decodeClipboard(), "ABC-1");
    EXPECT_EQ(get("CodeType").toInt(), 2);
    EXPECT_EQ(get("BarScale").toInt(), 1);
    EXPECT_EQ(get("Height").toInt(), 60);

    // A line without a blank ends the command; an unreadable number is passed over.
    EXPECT_EQ(dde("HEIGHT 70\r\n\r\nHEIGHT 90").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(get("Height").toInt(), 70);
    // Plain LF also separates lines: "HEIGHT X" is passed over, TOPMARGIN sets VMargin, and POKE
    // still gets a reply.
    EXPECT_EQ(dde("HEIGHT X\nTOPMARGIN 9\nPOKE 4096").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(get("Height").toInt(), 70);
    EXPECT_EQ(get("VMargin").toInt(), 9);

    // Request answers only the item DdeKodrixcode, here with an empty string; any other item is an
    // error.
    const QDBusMessage item = call("/DdeKodrixconv", kDdeIface, "Request", {QStringLiteral("DdeKodrixcode")});
    ASSERT_EQ(item.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(item.arguments().value(0).toString(), "");
    EXPECT_EQ(call("/DdeKodrixconv", kDdeIface, "Request", {QStringLiteral("Other")}).type(),
              QDBusMessage::ErrorMessage);
    // The running instance served everything; releasing does not end a stand-alone one.
    autoCall("Release");
    QThread::msleep(300);
    EXPECT_EQ(g->Instances().size(), 1);

    // CLOSE answers, then ends the program, whose settings hold automatic copy as it was.
    EXPECT_EQ(dde("HEIGHT 61\nCLOSE\nHEIGHT 62").type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(standAlone.waitForFinished(testsupport::waitMs(15000)));
    EXPECT_EQ(standAlone.exitCode(), 0);
    QFile ini(iniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("BarHeight=61")) << text.toStdString();
    EXPECT_TRUE(text.contains("AutoCopy=0")) << text.toStdString();
}

// The Set makes this test's connection a client of the stand-alone instance.
TEST_F(BusTest, ClosingWhileAClientHoldsTheObjectAsksFirst) {
    QProcess standAlone;
    ASSERT_NO_FATAL_FAILURE(startStandAlone(standAlone));
    ASSERT_EQ(set("Height", 57).type(), QDBusMessage::ReplyMessage);  // now a client

    // The settings are written, then the question keeps the program running.
    EXPECT_EQ(dde("CLOSE").type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(WaitFor([this] { return QFile::exists(iniPath()); }, 10000));
    EXPECT_FALSE(standAlone.waitForFinished(1000));
    EXPECT_EQ(g->Instances().size(), 1);
}

// A window that a client hid (a card sheet that ended without showing it again) where no
// notification area is (this bare display has none): a start by the user, without arguments as
// the menu starts it, shows it again; a start with a code only draws.
TEST_F(BusTest, AStartByTheUserShowsTheWindowThatAClientHid) {
    QProcess standAlone;
    ASSERT_NO_FATAL_FAILURE(startStandAlone(standAlone));
    // The window starts shown, and Show 0 hides it.
    ASSERT_TRUE(WaitFor([] { return mapState() == "IsViewable"; }, 10000)) << mapState().toStdString();
    ASSERT_EQ(autoCall("Show", {0}).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(WaitFor([] { return mapState() == "IsUnMapped"; }, 10000)) << mapState().toStdString();

    // A second start with a code hands it to the running instance and exits 0; the code changes
    // and the window stays hidden.
    EXPECT_EQ(run({"/C39", "DRAWN"}), 0);
    EXPECT_EQ(get("Code").toString(), "DRAWN");
    EXPECT_EQ(get("Visible").toInt(), 0);
    EXPECT_EQ(mapState(), "IsUnMapped");

    // A start without arguments shows the hidden window again, and still only one instance runs.
    EXPECT_EQ(run({}), 0);
    EXPECT_TRUE(WaitFor([] { return mapState() == "IsViewable"; }, 10000)) << mapState().toStdString();
    EXPECT_EQ(get("Visible").toInt(), 1);
    EXPECT_EQ(g->Instances().size(), 1);
}

// A script's /EXIT handed to the instance an automation client holds ends the script's run
// only: saved, no question on the screen, and the client's instance goes on serving.
TEST_F(BusTest, AScriptsExitLeavesTheClientsInstanceServing) {
    // The Set activates the instance, and this connection becomes its client.
    ASSERT_EQ(set("Height", 57).type(), QDBusMessage::ReplyMessage);  // activated; now a client
    ASSERT_EQ(g->Instances().size(), 1);
    const QString out = g->root.filePath("scripted");
    // The script's own process exits 0 with a BMP saved (/CBM), while the instance must still be
    // running 1.5 s later.
    EXPECT_EQ(run({"/C39", "/CBM", "/SAVE:" + out, "SCRIPTED", "/EXIT"}), 0);
    EXPECT_TRUE(QFile::exists(out + ".bmp"));
    EXPECT_FALSE(instanceEnds(1500));
    // xdotool prints no window id when no visible window has that title, so an empty result means
    // no warning is on screen.
    EXPECT_EQ(tool("xdotool", {"search", "--onlyvisible", "--name", "オートメーションサーバーから警告"}), "");
    EXPECT_EQ(get("Code").toString(), "SCRIPTED");
    EXPECT_EQ(get("Height").toInt(), 57);
}

// Unregistering and registering again checks that a fresh registration is enough for gdbus to
// activate the program.
TEST_F(BusTest, GdbusDrivesAFreshlyRegisteredBarcodeMakerToTheClipboard) {
    ASSERT_EQ(run({"/UNREGSERVER"}), 0);
    ASSERT_EQ(run({"/REGSERVER"}), 0);
    ASSERT_TRUE(g->Instances().isEmpty());
    int status = -1;
    const QString props = "org.freedesktop.DBus.Properties.Set";
    QString out = gdbus("/Auto", props, {kIface, "CodeType", "<int32 2>"}, &status);
    ASSERT_EQ(status, 0) << out.toStdString();
    out = gdbus("/Auto", props, {kIface, "Code", "<'KELVARA-39'>"}, &status);
    ASSERT_EQ(status, 0) << out.toStdString();
    out = gdbus("/Auto", kIface + ".Execute", {}, &status);
    ASSERT_EQ(status, 0) << out.toStdString();
    // The clipboard carries a PNG, and it decodes to the code that was set.
    EXPECT_TRUE(targets().contains("image/png"));
    EXPECT_EQ(decodeClipboard(), "KELVARA-39");
    EXPECT_EQ(g->Instances().size(), 1);
    // gdbus's Release was the only client, so the instance ends and writes no settings.
    out = gdbus("/Auto", kIface + ".Release", {}, &status);
    EXPECT_EQ(status, 0) << out.toStdString();
    EXPECT_TRUE(instanceEnds(10000));
    EXPECT_FALSE(QFile::exists(iniPath()));
}

TEST_F(BusTest, TheClientClassDrawsThroughTheActivatedServer) {
    // An identifier that is not registered: Create fails, gives a reason, and starts nothing.
    kp::KodrixClient bad;
    EXPECT_FALSE(bad.Create("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_FALSE(bad.LastError().isEmpty());
    EXPECT_TRUE(g->Instances().isEmpty());

    kp::KodrixClient k;
    ASSERT_TRUE(k.Create("bf19760e-20ef-472d-80e7-91b79450b669")) << k.LastError().toStdString();
    // The test expects these values after PrepareForCardSheet: height 35, no horizontal margin and
    // a hidden window.
    ASSERT_TRUE(k.PrepareForCardSheet()) << k.LastError().toStdString();
    EXPECT_EQ(k.Property("Height").toInt(), 35);
    EXPECT_EQ(k.Property("HMargin").toInt(), 0);
    EXPECT_EQ(k.Property("Visible").toInt(), 0);
    for (const QString& code : {QStringLiteral("0001234"), QStringLiteral("A-99")}) {
        ASSERT_TRUE(k.SetCode(code));
        ASSERT_TRUE(k.Execute()) << k.LastError().toStdString();
        const kp::KodrixPicture p = k.TakePicture();
        const QMimeData* md = QGuiApplication::clipboard()->mimeData();
        // At least 44 bytes so the EMF header's signature field, at offset 40, can be read; on
        // failure the message lists the clipboard formats and the PNG's size.
        ASSERT_GE(p.emf.size(), 44) << (md ? md->formats().join(",").toStdString() : "no data") << " png " << p.png.size();
        // " EMF" is the enhanced metafile header's dSignature value.
        EXPECT_EQ(p.emf.mid(40, 4), QByteArray(" EMF"));
        EXPECT_FALSE(p.image.isNull());
        EXPECT_EQ(decode(p.png), code);
    }
    // An out-of-range code type is accepted by the call but changes nothing, as with the bus
    // property.
    EXPECT_TRUE(k.SetCodeType(13));
    EXPECT_EQ(k.Property("CodeType").toInt(), 2);

    // A code that cannot be drawn fails the call and leaves nothing to paste.
    ASSERT_TRUE(k.SetCodeType(0));
    ASSERT_TRUE(k.SetCode("X"));
    EXPECT_FALSE(k.Execute());
    EXPECT_FALSE(k.LastError().isEmpty());
    // After a failed Execute, TakePicture returns an empty picture instead of the one drawn
    // before.
    EXPECT_TRUE(k.TakePicture().isNull());

    // A second object by the program identifier: the same instance serves it.
    kp::KodrixClient other;
    // Created by program identifier, the second client is served by the same instance; the
    // instance ends only after both have released.
    ASSERT_TRUE(other.Create("Kodrixcd.Auto")) << other.LastError().toStdString();
    EXPECT_EQ(g->Instances().size(), 1);
    k.Release();
    QThread::msleep(300);
    EXPECT_EQ(g->Instances().size(), 1);
    other.Release();
    EXPECT_TRUE(instanceEnds(10000));

    // Not registered: creating fails with the reason.
    ASSERT_EQ(run({"/UNREGSERVER"}), 0);
    kp::KodrixClient none;
    // After /UNREGSERVER, Create with no argument fails with a reason, and Execute on the failed
    // client fails too.
    EXPECT_FALSE(none.Create());
    EXPECT_FALSE(none.LastError().isEmpty());
    EXPECT_FALSE(none.Execute());
}

// The helper client: joins the bus, calls once, then waits to be killed.
int HoldClient(int argc, char** argv) {
    // QtDBus needs an application object; argv[2] is the bus address that startHolder passes.
    QCoreApplication app(argc, argv);
    QDBusConnection c = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[2]), "hold");
    QDBusMessage m = QDBusMessage::createMethodCall(kName, "/Auto", kProps, "Get");
    m.setArguments({kIface, QStringLiteral("Visible")});
    // A single Get of Visible activates the service when needed and makes this process a client;
    // without a reply the helper exits 1 and startHolder sees no "held".
    if (c.call(m, QDBus::Block, 30000).type() != QDBusMessage::ReplyMessage) return 1;
    std::printf("held\n");
    // stdout is a pipe to the test, so it is flushed for startHolder to read the line at once.
    std::fflush(stdout);
    // Stays a client until killed; the function never returns after this point.
    for (;;) QThread::sleep(1);
}

}  // namespace

int main(int argc, char** argv) {
    // The helper mode is checked before Google Test reads the arguments.
    if (argc >= 3 && std::string(argv[1]) == "--hold-client") return HoldClient(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing tests needs no display or bus, so it runs without the session.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // RunInSession starts the private session from the staged folder, is handed g and g_ready, and
    // runs every test through the lambda.
    return kptest::RunInSession(argc, argv, QStringLiteral(KODRIXCD_STAGE), g, g_ready, [] { return RUN_ALL_TESTS(); });
}
