// The staged program Kodrixcd, run from a temporary copy of its folder: the scripted save
// read back with zbarimg, and, under a private Xvfb, a second start handing its arguments to
// the running instance, which leaves the picture on the clipboard (xclip).
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <functional>
#include <sys/stat.h>

#include "platform/ini/inifile.h"
#include "platform/text/cp932.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestTime.h"

namespace {

using testsupport::waitMs;

// A settings file as another editor left it, and what a run left there.
bool putBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// The window's place on the display, as a settings file the program saved holds it.
const QByteArray kPlacement = "[Desktop]\r\nWindows.X=10\r\nWindows.Y=10\r\nWindows.XSize=500\r\nWindows.YSize=400\r\n";

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath("Kodrixcd");
        runtime = root.filePath("run");
        QDir().mkpath(folder);
        QDir().mkpath(runtime);
        QDir().mkpath(root.filePath("home"));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QDir stage(QStringLiteral(KODRIXCD_STAGE));
        for (const QFileInfo& fi : stage.entryInfoList(QDir::Files)) {
            if (fi.fileName().endsWith(".ini", Qt::CaseInsensitive)) continue;
            ASSERT_TRUE(QFile::copy(fi.filePath(), QDir(folder).filePath(fi.fileName())));
        }
        program = QDir(folder).filePath("Kodrixcd");
        ASSERT_TRUE(QFileInfo(program).isExecutable());
    }
    void TearDown() override {
        if (instance.state() != QProcess::NotRunning) {
            instance.kill();
            instance.waitForFinished(3000);
        }
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            if (!xvfb.waitForFinished(3000)) xvfb.kill();
            xvfb.waitForFinished(3000);
        }
    }

    QProcessEnvironment env(bool x11) const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_RUNTIME_DIR", runtime);
        e.insert("HOME", root.filePath("home"));
        e.insert("XDG_CONFIG_HOME", root.filePath("home/.config"));
        e.remove("DBUS_SESSION_BUS_ADDRESS");
        if (x11) {
            e.insert("QT_QPA_PLATFORM", "xcb");
            e.insert("DISPLAY", display);
        } else {
            e.insert("QT_QPA_PLATFORM", "offscreen");
            e.remove("DISPLAY");
        }
        return e;
    }

    // Runs the program to its end; returns its exit status (-1 when it did not end).
    int run(const QStringList& args, bool x11 = false, int timeoutMs = 20000) {
        QProcess p;
        p.setProcessEnvironment(env(x11));
        p.setWorkingDirectory(root.path());
        p.start(program, args);
        if (!p.waitForFinished(waitMs(timeoutMs))) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        lastErr = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    static QString tool(const QString& name, const QStringList& args, const QProcessEnvironment& e,
                        QByteArray* raw = nullptr) {
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(name, args);
        if (!p.waitForFinished(waitMs(30000))) {
            p.kill();
            p.waitForFinished();
            return "<timeout>";
        }
        const QByteArray out = p.readAllStandardOutput();
        if (raw) *raw = out;
        return QString::fromUtf8(out).trimmed();
    }

    QString zbar(const QString& file) const {
        return tool("zbarimg", {"--quiet", "--raw", file}, QProcessEnvironment::systemEnvironment());
    }

    // A private X server on a free display number.
    bool startXvfb() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()) return false;
        for (int n = 140 + int(QCoreApplication::applicationPid() % 200); n < 600; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            xvfb.start("Xvfb", {QStringLiteral(":%1").arg(n), "-nolisten", "tcp", "-screen", "0",
                                "1024x768x24"});
            if (!xvfb.waitForStarted(waitMs(5000))) return false;
            for (QDeadlineTimer until(waitMs(10000)); !until.hasExpired();) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                    display = QStringLiteral(":%1").arg(n);
                    return true;
                }
                if (xvfb.waitForFinished(50)) break;  // display taken meanwhile: next one
            }
            if (xvfb.state() != QProcess::NotRunning) {
                xvfb.kill();
                xvfb.waitForFinished();
            }
        }
        return false;
    }

    bool waitForListening(int timeoutMs = 10000) {
        const QString socket = QDir(runtime).filePath("Kodrixcode");
        for (QDeadlineTimer until(waitMs(timeoutMs)); !until.hasExpired();) {
            if (QFile::exists(socket)) return true;
            if (instance.state() == QProcess::NotRunning) return false;
            QThread::msleep(50);
        }
        return false;
    }

    // Ends the running window as a user does: File, Close from the keyboard (the menu is given
    // time to open before its item's key).
    void closeWithTheMenu() const {
        tool("xdotool", {"search", "--onlyvisible", "--name", "^Kodrixcode$", "windowfocus", "--sync", "key",
                         "--delay", QString::number(waitMs(400)), "alt+f", "x"}, env(true));
    }

    // Starts an X client of the tests' own on the private display; true once it says "ready"
    // (what it printed goes to `seen`).
    bool startHelper(QProcess& p, const QString& path, QByteArray& seen) const {
        p.setProcessEnvironment(env(true));
        p.start(path, QStringList{});
        if (!p.waitForStarted(waitMs(5000))) return false;
        for (QDeadlineTimer until(waitMs(10000)); !until.hasExpired() && !seen.contains("ready");) {
            p.waitForReadyRead(100);
            seen += p.readAllStandardOutput();
        }
        return seen.contains("ready");
    }

    QString ini(const QString& section, const QString& key) const {
        return kv::ini::IniFile(QDir(folder).filePath("Kodrixcd.ini")).readString(section, key, "<none>");
    }

    QTemporaryDir root;
    QString folder, runtime, program, display, lastErr;
    QProcess xvfb, instance;
};

TEST_F(ProgramTest, ScriptedSaveWritesADecodableBitmapAndExits) {
    const QString out = root.filePath("out");
    QDir().mkpath(out);
    EXPECT_EQ(run({"/C39", "/CBM", "/SAVE:" + out + "/x", "ABC123", "/EXIT"}), 0) << lastErr.toStdString();
    ASSERT_TRUE(QFile::exists(out + "/x.bmp"));
    EXPECT_EQ(zbar(out + "/x.bmp"), "ABC123");
    // The settings went to the program's folder copy, and the instance is gone.
    EXPECT_EQ(ini("Options", "CodeType"), "2");
    EXPECT_FALSE(QFile::exists(QDir(runtime).filePath("Kodrixcode")));

    // The name keeps its letter case; a metafile kind gives ".emf".
    EXPECT_EQ(run({"/save:" + out + "/MiXed", "/CEM", "/C39", "XY", "/exit"}), 0);
    EXPECT_TRUE(QFile::exists(out + "/MiXed.emf"));
    // Nothing drawn, nothing saved: a failing status.
    EXPECT_EQ(run({"/JAN", "notdigits", "/SAVE:" + out + "/bad", "/EXIT"}), 1);
    EXPECT_FALSE(QFile::exists(out + "/bad.emf"));
    // A folder that does not exist: a failing status and a message, no box.
    EXPECT_EQ(run({"/C39", "OK1", "/SAVE:" + out + "/missing/dir/x", "/EXIT"}), 1);
    EXPECT_FALSE(lastErr.isEmpty());
    // A relative name is saved in the caller's working folder (not the program's).
    EXPECT_EQ(run({"/C39", "/CBM", "/SAVE:out/rel", "REL", "/EXIT"}), 0) << lastErr.toStdString();
    EXPECT_EQ(zbar(out + "/rel.bmp"), "REL");
    // A name without a file part would be a hidden ".bmp": refused, nothing written.
    for (const QString& name : {QString(), out + "/", QStringLiteral("out/"), out + "/.", out + "/.bmp"}) {
        EXPECT_EQ(run({"/C39", "/CBM", "/SAVE:" + name, "NONAME", "/EXIT"}), 1) << name.toStdString();
        EXPECT_TRUE(lastErr.contains(QStringLiteral("名前がありません"))) << lastErr.toStdString();
    }
    EXPECT_TRUE(QDir(out).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());
    // A name with a byte that is no UTF-8 is refused, never saved under another name (U+FFFD).
    QProcess p;
    p.setProcessEnvironment(env(false));
    p.setWorkingDirectory(root.path());
    p.start("/bin/sh", {"-c", "exec \"$0\" /C39 /CBM \"/SAVE:$1/$(printf 'n\\377')\" BYTES /EXIT", program, out});
    ASSERT_TRUE(p.waitForFinished(waitMs(20000)));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("UTF-8 の文字として読めないバイト")));
    EXPECT_EQ(QDir(out).entryList({"n*"}, QDir::Files), QStringList{});
}

TEST_F(ProgramTest, SecondStartHandsOverAndLeavesThePictureOnTheClipboard) {
    if (!startXvfb()) GTEST_SKIP() << "no Xvfb";
    instance.setProcessEnvironment(env(true));
    instance.start(program, {});
    ASSERT_TRUE(instance.waitForStarted(waitMs(5000)));
    ASSERT_TRUE(waitForListening()) << QString::fromLocal8Bit(instance.readAllStandardError()).toStdString();

    const QProcessEnvironment x = env(true);
    // The window is shown on the display with its caption.
    QString window;
    for (QDeadlineTimer until(waitMs(5000)); !until.hasExpired() && !window.contains("Kodrixcode");) {
        window = tool("xwininfo", {"-root", "-tree"}, x);
        if (!window.contains("Kodrixcode")) QThread::msleep(100);
    }
    EXPECT_TRUE(window.contains("\"Kodrixcode\"")) << window.toStdString();
    // A second start without arguments draws and copies nothing.
    EXPECT_EQ(run({}, true), 0);
    EXPECT_FALSE(tool("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"}, x).contains("image/"));

    EXPECT_EQ(run({"/JAN", "123456789012"}, true), 0);
    EXPECT_FALSE(instance.waitForFinished(100));  // still running
    const QString targets = tool("xclip", {"-selection", "clipboard", "-t", "TARGETS", "-o"}, x);
    EXPECT_TRUE(targets.contains("image/x-emf")) << targets.toStdString();
    EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
    QByteArray png;
    tool("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"}, x, &png);
    const QString pngPath = root.filePath("clip.png");
    QFile f(pngPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png);
    f.close();
    EXPECT_EQ(zbar(pngPath), "1234567890128");

    // The automation start switch is never a code; the running instance keeps its code.
    EXPECT_EQ(run({"-Embedding"}, true), 0);
    // A scripted second start ends its own run only: the instance (the user's window) saves,
    // in the sender's working folder, and stays with the picture on the clipboard.
    EXPECT_EQ(run({"/C39", "/CBM", "/SAVE:x2", "HANDED", "/EXIT"}, true), 0) << lastErr.toStdString();
    EXPECT_EQ(zbar(root.filePath("x2.bmp")), "HANDED");
    EXPECT_FALSE(instance.waitForFinished(1000));
    png.clear();
    tool("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"}, x, &png);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(png);
    f.close();
    EXPECT_EQ(zbar(pngPath), "HANDED");
    // Ended by the user (File, Close), it keeps what the scripts left.
    closeWithTheMenu();
    ASSERT_TRUE(instance.waitForFinished(waitMs(10000)));
    EXPECT_EQ(instance.exitCode(), 0);
    EXPECT_EQ(ini("Options", "AutoCopy"), "1");
    EXPECT_EQ(ini("Desktop", "LastStr"), "HANDED");
}

// The running instance shows a failed save in a box while the sender waits; the sender is
// killed meanwhile, and another start is served. Once the box is closed the instance goes on,
// and ends as the user asks, keeping what the last start left.
TEST_F(ProgramTest, AnInstanceOutlivesASenderKilledWhileItsBoxIsOpen) {
    if (!startXvfb()) GTEST_SKIP() << "no Xvfb";
    const QProcessEnvironment x = env(true);
    const auto windows = [&] {
        return tool("xdotool", {"search", "--onlyvisible", "--name", "^Kodrixcode$"}, x).split('\n', Qt::SkipEmptyParts);
    };
    const auto waitForWindows = [&](int n) {
        for (QDeadlineTimer until(waitMs(10000)); !until.hasExpired();) {
            if (windows().size() == n) return true;
            QThread::msleep(50);
        }
        return false;
    };
    instance.setProcessEnvironment(x);
    instance.start(program, {"/CBM", "/C39", "FIRST"});
    ASSERT_TRUE(instance.waitForStarted(waitMs(5000)));
    ASSERT_TRUE(waitForListening());
    ASSERT_TRUE(waitForWindows(1));

    QProcess sender;
    sender.setProcessEnvironment(x);
    sender.setWorkingDirectory(root.path());
    sender.start(program, {"/CBM", "/JAN", "123", "/SAVE:d.bmp"});
    ASSERT_TRUE(sender.waitForStarted(waitMs(5000)));
    ASSERT_TRUE(waitForWindows(2)) << "no box for the failed save";
    EXPECT_FALSE(sender.waitForFinished(200));  // waiting for its answer
    sender.kill();
    ASSERT_TRUE(sender.waitForFinished(waitMs(5000)));
    // A scripted start meanwhile is served while the box is open.
    QProcess later;
    later.setProcessEnvironment(x);
    later.setWorkingDirectory(root.path());
    later.start(program, {"/C39", "/CBM", "/SAVE:after", "AFTER", "/EXIT"});
    ASSERT_TRUE(later.waitForFinished(waitMs(20000)));
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    EXPECT_EQ(zbar(root.filePath("after.bmp")), "AFTER");

    const QStringList open = windows();
    ASSERT_EQ(open.size(), 2);
    tool("xdotool", {"windowfocus", "--sync", open.last(), "key", "Return"}, x);
    EXPECT_FALSE(QFile::exists(root.filePath("d.bmp")));
    EXPECT_TRUE(waitForWindows(1));
    EXPECT_FALSE(instance.waitForFinished(1000)) << "the instance ended: " << instance.exitStatus();

    closeWithTheMenu();
    ASSERT_TRUE(instance.waitForFinished(waitMs(10000)));
    EXPECT_EQ(instance.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ini("Desktop", "LastStr"), "AFTER");
}

// A scripted run that is the running instance itself owns the clipboard until it ends: where a
// clipboard manager runs, it takes the picture over (in every copy kind); where none runs, the
// clipboard is empty afterwards.
TEST_F(ProgramTest, AScriptedRunLeavesItsPictureWithTheClipboardManager) {
    if (!startXvfb()) GTEST_SKIP() << "no Xvfb";
    const QProcessEnvironment x = env(true);
    const auto clipboardCode = [&] {
        QByteArray png;
        tool("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"}, x, &png);
        if (png.isEmpty()) return QString();
        const QString path = root.filePath("clip.png");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("<unwritable>");
        f.write(png);
        f.close();
        return zbar(path);
    };
    QProcess manager;
    QByteArray said;
    ASSERT_TRUE(startHelper(manager, QStringLiteral(KD_CLIP_MANAGER), said));
    // The first run builds the window (no placement stored yet), the others do without it.
    for (const char* kind : {"/CBM", "/CEM", "/CWM", "/CBM"}) {
        const QString code = QStringLiteral("KEPT%1").arg(QLatin1String(kind).mid(2, 1));
        EXPECT_EQ(run({"/C39", kind, code, "/EXIT"}, true), 0) << lastErr.toStdString();
        EXPECT_EQ(clipboardCode(), code) << kind;
    }
    manager.closeWriteChannel();
    ASSERT_TRUE(manager.waitForFinished(waitMs(5000)));
    EXPECT_EQ(run({"/C39", "/CBM", "ALONE", "/EXIT"}, true), 0);
    EXPECT_EQ(clipboardCode(), QString());
}

TEST_F(ProgramTest, SecondStartsOneAfterAnother) {
    // Several second starts at once each get their own answer (no shared buffer to overwrite).
    instance.setProcessEnvironment(env(false));
    instance.start(program, {});
    ASSERT_TRUE(instance.waitForStarted(waitMs(5000)));
    ASSERT_TRUE(waitForListening());
    // "/ST" sends the running instance into the notification area; it is still found.
    EXPECT_EQ(run({"/ST"}), 0);
    EXPECT_FALSE(instance.waitForFinished(100));
    std::vector<std::unique_ptr<QProcess>> starts;
    const QString out = root.filePath("many");
    QDir().mkpath(out);
    for (int i = 0; i < 4; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = env(false);
        if (i == 0) e.remove("QT_QPA_PLATFORM");  // a second start needs no display at all
        p->setProcessEnvironment(e);
        p->start(program, {"/C39", "/CBM", QStringLiteral("/SAVE:%1/c%2").arg(out).arg(i),
                           QStringLiteral("CODE%1").arg(i)});
        starts.push_back(std::move(p));
    }
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(starts[i]->waitForFinished(waitMs(20000)));
        EXPECT_EQ(starts[i]->exitCode(), 0);
        EXPECT_EQ(zbar(QStringLiteral("%1/c%2.bmp").arg(out).arg(i)), QStringLiteral("CODE%1").arg(i));
    }
    EXPECT_FALSE(instance.waitForFinished(100));  // still running
}

// Six scripted runs started at once: the first holds the single-instance lock and serves
// nobody, the others wait for it and each becomes the running instance in turn. Every run
// ends with its file, or with status 1 and a reason.
TEST_F(ProgramTest, SixScriptedRunsAtOnceAllEndWithTheirFileOrAReason) {
    const QString out = root.filePath("six");
    QDir().mkpath(out);
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < 6; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env(false));
        const QString save = QStringLiteral("/SAVE:%1/r%2").arg(out).arg(i);
        p->start(program, i == 5 ? QStringList{"/JAN", "/CBM", save, "BAD5", "/EXIT"}
                                 : QStringList{"/C39", "/CBM", save, QStringLiteral("RUN%1").arg(i), "/EXIT"});
        runs.push_back(std::move(p));
    }
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(runs[i]->waitForFinished(waitMs(60000))) << i;
        const QString err = QString::fromLocal8Bit(runs[i]->readAllStandardError());
        if (i < 5) {
            EXPECT_EQ(runs[i]->exitCode(), 0) << i << ": " << err.toStdString();
            EXPECT_EQ(zbar(QStringLiteral("%1/r%2.bmp").arg(out).arg(i)), QStringLiteral("RUN%1").arg(i));
        } else {
            EXPECT_EQ(runs[i]->exitCode(), 1);
            EXPECT_TRUE(err.contains(QStringLiteral("「B」"))) << err.toStdString();
            EXPECT_FALSE(QFile::exists(out + "/r5.bmp"));
        }
    }
}

// A scripted run that draws nothing says why on stderr and ends with status 1, with or
// without a file to save; a long code is refused at once rather than drawn for minutes.
TEST_F(ProgramTest, ScriptedRefusalsNameTheirReasonOnStderr) {
    struct R { QStringList args; QString says; };
    const QList<R> cases = {
        {{"/JAN", "12345", "/EXIT"}, QStringLiteral("5桁")},
        {{"/C39", QString(100000, 'K'), "/EXIT"}, QStringLiteral("コードが長すぎます: 100000文字")},
        {{"/JAN", QString(100000, '1'), "/EXIT"}, QStringLiteral("コードが長すぎます: 100000文字")},
        {{"/C39", "/C:" + QString(100000, 'N'), "X", "/EXIT"}, QStringLiteral("コメントが長すぎます: 100000文字")},
        {{"/QR2", "/QRE7", "LEVEL", "/EXIT"}, QStringLiteral("誤り訂正レベル指定エラー")},
        {{"/QR2", "/QRE-1", "LEVEL", "/EXIT"}, QStringLiteral("誤り訂正レベル指定エラー")},
        {{"/CST", QStringLiteral("２６３ａ"), "/EXIT"}, QStringLiteral("「ａ」")},
        {{"/QR2", "/QRV1", "/QRE3", QString(200, 'A'), "/EXIT"}, QStringLiteral("文字数オーバー")},
        // Digits too are held to the byte capacity, and the refusal names it.
        {{"/QR2", QString(3000, '1'), "/EXIT"}, QStringLiteral("文字数オーバー: 3000バイトあります（最大 2953 バイト）")},
        {{"/C39", "abc", "/SAVE:" + root.filePath("x"), "/EXIT"}, QStringLiteral("「a」")},
    };
    for (const R& r : cases) {
        EXPECT_EQ(run(r.args), 1) << r.args.first().toStdString();
        EXPECT_TRUE(lastErr.contains(r.says)) << lastErr.left(300).toStdString();
        // Refused values are not stored: no comment, no level other than the default one.
        EXPECT_NE(ini("Options", "ComntStr").size(), 32767);
        EXPECT_NE(ini("Options", "QRErrLebel"), "1");
    }
    // Full-width digits, as an input method types them, are a valid postal code.
    const QString saved = root.filePath("postal");
    EXPECT_EQ(run({"/CST", "/CBM", "/SAVE:" + saved, QStringLiteral("２６３００２３"), "/EXIT"}), 0) << lastErr.toStdString();
    EXPECT_TRUE(QFile::exists(saved + ".bmp"));
}

// A settings file with bytes that are neither CP932 nor UTF-8 is never read as replacement
// characters and saved back: every start ends with status 1 and the reason naming the file and
// the line (a box in the window's start, stderr in all), and the file keeps its bytes.
TEST_F(ProgramTest, ASettingsFileThatIsNoTextEndsEveryStartAndStaysAsItWas) {
    const QString settings = QDir(folder).filePath("Kodrixcd.ini");
    const QByteArray bad = "[Options]\r\nCodeType=1\r\n[Desktop]\r\nLastStr=\x82\xFF\x81\x7F\xFD\r\n";
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bad);
    f.close();
    const QString reason = QStringLiteral("ファイル「%1」の4行目に文字として読めないバイトがあります").arg(settings);
    struct Start { const char* what; QStringList args; bool window; } starts[] = {
        {"scripted", {"/JAN", "123456789012", "/SAVE:" + root.filePath("x"), "/EXIT"}, false},
        {"automation", {"/AUTOMATION"}, false},
        {"the window's", {}, true},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.what);
        if (!s.window) {
            EXPECT_EQ(run(s.args), 1);
        } else {
            if (!startXvfb()) GTEST_SKIP() << "no Xvfb";
            instance.setProcessEnvironment(env(true));
            instance.start(program, s.args);
            ASSERT_TRUE(instance.waitForStarted(waitMs(5000)));
            // The box is the only window; OK closes it and the program ends.
            tool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Kodrixcode$", "windowfocus", "--sync",
                             "key", "--delay", QString::number(waitMs(300)), "Return"}, env(true));
            ASSERT_TRUE(instance.waitForFinished(waitMs(10000)));
            EXPECT_EQ(instance.exitCode(), 1);
            lastErr = QString::fromLocal8Bit(instance.readAllStandardError());
        }
        EXPECT_TRUE(lastErr.contains(QStringLiteral("エラーが発生しました。"))) << lastErr.toStdString();
        EXPECT_TRUE(lastErr.contains(reason)) << lastErr.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bad);
        f.close();
    }
    EXPECT_FALSE(QFile::exists(root.filePath("x.bmp")));
}

// A settings file that is there but cannot be read whole (a folder, a link to a device that never
// ends or a named pipe in its place, one over 8 MiB) ends every start as one that is no text
// does, at once, and stays as it was.
TEST_F(ProgramTest, ASettingsFileThatCannotBeReadWholeEndsEveryStart) {
    const QString settings = QDir(folder).filePath("Kodrixcd.ini");
    const struct {
        const char* what;
        std::function<bool()> make;
        const char* reason;
    } files[] = {
        {"a folder", [&] { return QDir().mkdir(settings); }, "ファイルの代わりにフォルダがあります"},
        {"a link to /dev/zero", [&] { return QFile::link("/dev/zero", settings); }, "ファイルではなくデバイスです"},
        {"a named pipe", [&] { return ::mkfifo(QFile::encodeName(settings).constData(), 0600) == 0; },
         "ファイルではなく名前付きパイプです"},
        {"9 MB", [&] {
             QFile big(settings);
             return big.open(QIODevice::WriteOnly) && big.resize(9'000'000);
         },
         "ファイルが大きすぎます（9,000,000 バイト。読み込めるのは 8 MiB までです）"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        QDir(settings).removeRecursively();
        QFile::remove(settings);
        ASSERT_TRUE(f.make());
        for (const QStringList& args : {QStringList{"/C128", "/SAVE:" + root.filePath("x"), "ABC", "/EXIT"}, QStringList{"/AUTOMATION"}}) {
            EXPECT_EQ(run(args), 1) << args.join(' ').toStdString();
            EXPECT_TRUE(lastErr.contains(QStringLiteral("ファイル「%1」を読み込めません: ").arg(settings) + QString::fromUtf8(f.reason)))
                << lastErr.toStdString();
        }
        EXPECT_TRUE(QFileInfo(settings).exists());
        EXPECT_EQ(QFileInfo(settings).isSymLink(), std::string(f.what) == "a link to /dev/zero");
    }
    EXPECT_EQ(QFileInfo(settings).size(), 9'000'000);
    EXPECT_FALSE(QFile::exists(root.filePath("x.bmp")));
}

// Settings in UTF-16 without a byte-order mark, or with CR-only line ends, are read as they are
// and written back with every value kept (UTF-16 stays UTF-16); a run that fails stores nothing
// of what it was given; a settings write that fails ends a scripted run with status 1 and why.
TEST_F(ProgramTest, ScriptedRunsKeepTheSettingsFileOrSayWhyNot) {
    const QString settings = QDir(folder).filePath("Kodrixcd.ini");
    const QString text = QStringLiteral("[Options]\r\nBarHeight=77\r\nComntStr=全角　空白\r\n[Desktop]\r\n"
                                        "Windows.X=10\r\nWindows.Y=10\r\nWindows.XSize=500\r\nWindows.YSize=400\r\n");
    const struct {
        const char* what;
        QByteArray bytes;
        bool utf16;
    } files[] = {
        {"UTF-16LE without a mark", QStringEncoder(QStringConverter::Utf16LE)(text), true},
        {"CR-only line ends", QString(text).replace("\r\n", "\r").toUtf8(), false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(putBytes(settings, f.bytes));
        // /QRV41 makes no symbol: nothing of the run is stored.
        EXPECT_EQ(run({"/QR2", "/QRV41", "/C:new", "ABC", "/EXIT"}), 1);
        EXPECT_EQ(bytesOf(settings), f.bytes);
        ASSERT_EQ(run({"/C128", "/SAVE:" + root.filePath("x"), "ABC", "/EXIT"}), 0) << lastErr.toStdString();
        const QByteArray after = bytesOf(settings);
        const QString back = f.utf16 ? QStringDecoder(QStringConverter::Utf16LE)(after) : kv::text::decodeAnsiOrUtf8(after);
        // The file's own line ends, also on the lines the run sets.
        const QString eol = f.utf16 ? QStringLiteral("\r\n") : QStringLiteral("\r");
        EXPECT_FALSE(!f.utf16 && back.contains(u'\n')) << back.toStdString();
        EXPECT_EQ(back.count("BarHeight="), 1) << back.toStdString();
        EXPECT_TRUE(back.contains("BarHeight=77" + eol)) << back.toStdString();
        EXPECT_TRUE(back.contains(QString::fromUtf8("ComntStr=全角　空白") + eol)) << back.toStdString();
        EXPECT_TRUE(back.contains("LastStr=ABC" + eol)) << back.toStdString();
        EXPECT_EQ(after.startsWith(QByteArray("[\0", 2)), f.utf16);
    }

    kptest::FullDisk disk;
    if (!disk.ready()) GTEST_SKIP() << disk.why().toStdString();
    const QByteArray stored = kv::text::toCp932Lossy(text);
    ASSERT_TRUE(disk.put("Kodrixcd.ini", stored));
    QFile::remove(settings);
    ASSERT_TRUE(QFile::link(disk.filePath("Kodrixcd.ini"), settings));
    disk.fill();
    EXPECT_EQ(run({"/C128", "/SAVE:" + root.filePath("y"), "NEW", "/EXIT"}), 1);
    EXPECT_TRUE(lastErr.contains(QStringLiteral("設定ファイル「%1」に設定を保存できません: ").arg(settings))) << lastErr.toStdString();
    EXPECT_EQ(bytesOf(disk.filePath("Kodrixcd.ini")), stored);
}

// What a scripted run writes into the settings file the next start reads back the same: a name
// whose CP932 is also UTF-8 (莉子, 从q) or reads as broken UTF-8 (後藤 莉子), and characters CP932
// cannot hold in a file read as UTF-8, a byte-order mark part-way through included.
TEST_F(ProgramTest, ScriptedRunsLeaveASettingsFileTheNextStartReadsTheSame) {
    const QString settings = QDir(folder).filePath("Kodrixcd.ini");
    for (const char* name : {"後藤 莉子", "莉子"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(putBytes(settings, "[Options]\r\nCodeType=1\r\n" + kPlacement));
        ASSERT_EQ(run({"/QR2", "/SAVE:" + root.filePath("n"), QString::fromUtf8(name), "/EXIT"}), 0) << lastErr.toStdString();
        EXPECT_TRUE(lastErr.isEmpty()) << lastErr.toStdString();
        const kv::ini::IniFile back(settings);
        ASSERT_FALSE(back.refused()) << back.refusalText().toStdString();
        EXPECT_EQ(back.readString("Desktop", "LastStr", {}), QString::fromUtf8(name));
        // The next start reads it: a run that draws nothing stores nothing and leaves LastStr.
        EXPECT_EQ(run({"/QR2", "/QRV41", "ABC", "/EXIT"}), 1);
        EXPECT_FALSE(lastErr.contains(QString::fromUtf8("ファイルを直してから起動してください"))) << lastErr.toStdString();
        EXPECT_EQ(kv::ini::IniFile(settings).readString("Desktop", "LastStr", {}), QString::fromUtf8(name));
    }
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray utf8 = QString::fromUtf8("[Extra]\r\nCode=𠮷ABC\r\nItem0=𠮷\r\nFont=😀Sans\r\nName=Renée\r\n").toUtf8() +
                            bom + "[Options]\r\nCodeType=1\r\n" + kPlacement;
    ASSERT_TRUE(putBytes(settings, utf8));
    ASSERT_EQ(run({"/C128", "/SAVE:" + root.filePath("u"), "ABC", "/EXIT"}), 0) << lastErr.toStdString();
    QFile f(settings);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    EXPECT_FALSE(after.contains('?'));
    EXPECT_TRUE(after.contains(bom + "[Options]"));
    const kv::ini::IniFile back(settings);
    EXPECT_EQ(back.readString("Extra", "Code", {}), QString::fromUtf8("𠮷ABC"));
    EXPECT_EQ(back.readString("Extra", "Item0", {}), QString::fromUtf8("𠮷"));
    EXPECT_EQ(back.readString("Extra", "Font", {}), QString::fromUtf8("😀Sans"));
    EXPECT_EQ(back.readString("Extra", "Name", {}), QString::fromUtf8("Renée"));
}

// A run changes only the lines of the settings it sets: the other lines of a file another editor
// wrote keep every byte, the file its encoding and line ends. UTF-8 without a mark holding 翔太;
// CP932 holding 髙 in its IBM code (EE E0, which CP932 writes as FB FC) and half-width kana beside
// a letter whose bytes are also UTF-8 (ﾐｷB); CP932 that is no UTF-8 (ｸﾗｽA), which never stops a
// start. A code of half-width kana beside a letter stays CP932 and reads back as run.
TEST_F(ProgramTest, AScriptedRunChangesOnlyTheLinesOfTheSettingsItSets) {
    const QString settings = QDir(folder).filePath("Kodrixcd.ini");
    const struct {
        const char* what;
        QByteArray user;  // a section the programs never set
        const char* code;
    } files[] = {
        {"UTF-8 without a mark", QByteArray("[User]\nTeacher=翔太\n"), "ABC123"},
        {"CP932 with an IBM code and kana beside a letter", "[User]\r\nTeacher=\xEE\xE0\x8B\xB4\r\nNick=\xD0\xB7" "B\r\n", "ﾅｵA"},
        {"CP932 that is no UTF-8", "[User]\r\nItem=\xB8\xD7\xBD" "A\r\n", "ABC123"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(putBytes(settings, f.user + "[Options]\r\nCodeType=1\r\n" + kPlacement));
        ASSERT_EQ(run({"/QR2", "/SAVE:" + root.filePath("k"), QString::fromUtf8(f.code), "/EXIT"}), 0) << lastErr.toStdString();
        EXPECT_TRUE(lastErr.isEmpty()) << lastErr.toStdString();
        const QByteArray after = bytesOf(settings);
        EXPECT_TRUE(after.startsWith(f.user + "[Options]\r\n")) << after.toStdString();
        EXPECT_TRUE(after.contains(kPlacement)) << after.toStdString();
        const kv::ini::IniFile back(settings);
        ASSERT_FALSE(back.refused()) << back.refusalText().toStdString();
        EXPECT_EQ(back.readString("Desktop", "LastStr", {}), QString::fromUtf8(f.code));
        // The next start reads it: a run that draws nothing stores nothing.
        EXPECT_EQ(run({"/QR2", "/QRV41", "ABC", "/EXIT"}), 1);
        EXPECT_FALSE(lastErr.contains(QString::fromUtf8("ファイルを直してから起動してください"))) << lastErr.toStdString();
        EXPECT_EQ(bytesOf(settings), after);
    }
}

// A run with one value the settings file cannot take stores every other setting and ends with
// status 1 naming that value and the real reason. ﾅｵA in CP932 is also the UTF-8 of ŵA: 逕ｰ荳ｭ in
// CP932 (the UTF-8 of 田中) would make the file read as UTF-8, and 山田 in CP932 would leave it no
// UTF-8 at all (were the guess wrong, two encodings in one). The file stays valid both ways. A
// UTF-8 file of kana (and ñ alone on a line) is no guess: a new name goes in UTF-8.
TEST_F(ProgramTest, AScriptedRunStoresEverythingButTheValueTheFileCannotTake) {
    const QString settings = QDir(folder).filePath("Kodrixcd.ini");
    const QByteArray nick = "[User]\r\nNick=\xC5\xB5" "A\r\n[Options]\r\nCodeType=1\r\nBarHeight=40\r\nComntStr=old\r\n" + kPlacement +
                            "LastStr=OLD\r\n";
    const QByteArray kana = QString::fromUtf8("[User]\nReading=ヤマダ タロウ\nMark=ñ\n[Options]\nCodeType=1\nBarHeight=40\nComntStr=old\n")
                                .toUtf8() + kPlacement + "LastStr=OLD\r\n";
    const struct {
        const char* what;
        QByteArray before;
        const char* code;
        const char* comment;
        const char* refusal;  // on stderr; null: the run stores everything
    } cases[] = {
        {"the comment reads as other text", nick, "NEWCODE", "逕ｰ荳ｭ",
         "[Options] ComntStr の値「逕ｰ荳ｭ」を書くと、このファイル（CP932）はほかの文字として読まれてしまうため書けません（CP932 としても UTF-8 としても読めるバイトになります）。"
         "設定ファイル「%1」にコメントは保存していません（ほかの設定は保存しました）"},
        {"the code reads as other text", nick, "逕ｰ荳ｭ", "NEW",
         "[Desktop] LastStr の値「逕ｰ荳ｭ」を書くと、このファイル（CP932）はほかの文字として読まれてしまうため書けません"},
        {"the code would be CP932 alone", nick, "山田", "NEW",
         "[Desktop] LastStr の値「山田」を書くと、このファイルは二つの文字コードが混ざったものになりかねないため書けません"},
        {"a UTF-8 file of kana", kana, "山田花子", "NEW", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(putBytes(settings, c.before));
        const int status = run({"/QR2", "/HT55", "/SAVE:" + root.filePath("v"), QString::fromUtf8(c.code),
                                "/C:" + QString::fromUtf8(c.comment), "/EXIT"});
        const kv::ini::IniFile back(settings);
        ASSERT_FALSE(back.refused()) << back.refusalText().toStdString();
        EXPECT_EQ(back.readString("Options", "BarHeight", {}), "55");
        EXPECT_EQ(back.readString("User", "Nick", {}), QString::fromUtf8(c.before == nick ? "ﾅｵA" : ""));
        EXPECT_EQ(back.readString("User", "Reading", {}), QString::fromUtf8(c.before == kana ? "ヤマダ タロウ" : ""));
        const QByteArray after = bytesOf(settings);
        if (!c.refusal) {
            EXPECT_EQ(status, 0) << lastErr.toStdString();
            EXPECT_EQ(back.readString("Desktop", "LastStr", {}), QString::fromUtf8(c.code));
            EXPECT_TRUE(kv::text::readTextAs(after, kv::text::TextEncoding::Utf8).ok());
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(lastErr.contains(QString::fromUtf8(c.refusal).arg(QDir::toNativeSeparators(settings)))) << lastErr.toStdString();
        const bool codeRefused = QByteArray(c.refusal).contains("LastStr");
        EXPECT_EQ(back.readString("Desktop", "LastStr", {}), codeRefused ? "OLD" : QString::fromUtf8(c.code));
        EXPECT_EQ(back.readString("Options", "ComntStr", {}), codeRefused ? QString::fromUtf8(c.comment) : "old");
        EXPECT_TRUE(kv::text::validBothWays(after));
    }
}

// A run whose settings would make the file larger than the readers take is refused before
// anything is written, saying why: the file (the history's entries included) stays as it was,
// and the next start reads it.
TEST_F(ProgramTest, ASettingsSavePastTheReadLimitLeavesTheFileAsItWas) {
    const QString settings = QDir(folder).filePath("Kodrixcd.ini");
    const QByteArray pad = "; " + QByteArray(60, 'x') + "\r\n";
    QByteArray bytes = "[Options]\r\nCodeType=1\r\n" + kPlacement;
    bytes += pad.repeated((kv::ini::IniFile::kMaxFileBytes - 200 - bytes.size()) / pad.size());
    ASSERT_TRUE(putBytes(settings, bytes));
    EXPECT_EQ(run({"/QR2", "/HT55", "/SAVE:" + root.filePath("l"), "NEWCODE", "/C:" + QString(100, 'C'), "/EXIT"}), 1);
    EXPECT_TRUE(lastErr.contains(QString::fromUtf8("読み込める大きさ（%1 バイト）を超えるため書けません。ファイル「%2」は書き換えていません。")
                                     .arg(kv::ini::IniFile::kMaxFileBytes)
                                     .arg(QDir::toNativeSeparators(settings))))
        << lastErr.toStdString();
    EXPECT_TRUE(bytesOf(settings) == bytes);
    EXPECT_EQ(run({"/QR2", "/QRV41", "ABC", "/EXIT"}), 1);
    EXPECT_FALSE(lastErr.contains(QString::fromUtf8("ファイルを直してから起動してください"))) << lastErr.toStdString();
}

// A picture that does not reach the disk ends a scripted run with status 1 and the reason, in
// every format: a name linked to /dev/full, and a full disk, where the previous file stays.
TEST_F(ProgramTest, ScriptedSavesThatDoNotReachTheDiskFailWithTheirReason) {
    struct C { const char* what; QStringList args; QString name; };
    const QList<C> cases = {
        {"QR bitmap", {"/CBM", "/QR2", "/QRV3", "/QRE1", "ABC"}, "q.bmp"},
        {"1D bitmap", {"/C39", "/CBM", "ABC123"}, "c.bmp"},
        {"QR metafile", {"/CEM", "/QR2", "/QRV3", "/QRE1", "ABC"}, "q.emf"},
        {"1D metafile", {"/C39", "/CEM", "ABC123"}, "c.emf"},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        const QString link = root.filePath(c.name);
        QFile::remove(link);
        ASSERT_TRUE(QFile::link("/dev/full", link));
        EXPECT_EQ(run(c.args + QStringList{"/SAVE:" + link, "/EXIT"}), 1);
        EXPECT_TRUE(lastErr.contains(QStringLiteral("ファイルに書き込めません"))) << lastErr.toStdString();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    kptest::FullDisk disk;
    if (!disk.ready()) GTEST_SKIP() << disk.why().toStdString();
    for (const C& c : cases) ASSERT_TRUE(disk.put(c.name, "previous"));
    disk.fill();
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.args + QStringList{"/SAVE:" + disk.filePath(c.name), "/EXIT"}), 1);
        EXPECT_TRUE(lastErr.contains(QStringLiteral("ファイルに書き込めません"))) << lastErr.toStdString();
        QFile kept(disk.filePath(c.name));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "previous");
    }
}

// A hand-over text holding a NUL is refused whole, not cut at the NUL and drawn.
TEST_F(ProgramTest, AHandOverWithANulIsRefused) {
    instance.setProcessEnvironment(env(false));
    instance.start(program, {});
    ASSERT_TRUE(instance.waitForStarted(waitMs(5000)));
    ASSERT_TRUE(waitForListening());
    QLocalSocket socket;
    socket.connectToServer(QDir(runtime).filePath("Kodrixcode"));
    ASSERT_TRUE(socket.waitForConnected(waitMs(5000)));
    const QString target = root.filePath("nul");
    const QByteArray text = QStringLiteral("\n/C39\r\n/CBM\r\n/SAVE:%1\r\nAB").arg(target).toUtf8() + QByteArray(1, '\0') + "CD";
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(text.size()), frame.data());
    socket.write(frame + text);
    QByteArray reply;
    while (reply.size() < 5 && socket.waitForReadyRead(waitMs(20000))) reply += socket.readAll();
    ASSERT_GE(reply.size(), 5);
    EXPECT_EQ(int(reply.at(4)), 1);
    EXPECT_TRUE(QString::fromUtf8(reply.mid(5)).contains("NUL"));
    EXPECT_FALSE(QFile::exists(target + ".bmp"));
}

// Clipboard-history tools record every copy: a command-line drawing, and a hand-over, each
// take the clipboard once, however many options they apply.
TEST_F(ProgramTest, OneCommandLineDrawingChangesTheClipboardOwnerOnce) {
    if (!startXvfb()) GTEST_SKIP() << "no Xvfb";
    QProcess counter;
    QByteArray seen;
    ASSERT_TRUE(startHelper(counter, QStringLiteral(KD_CLIP_COUNTER), seen));
    const auto owners = [&](int atLeast) {
        // Waits for atLeast changes, then until none more has come for a while, and counts them.
        for (QDeadlineTimer until(waitMs(20000)); seen.count("owner ") < atLeast && !until.hasExpired();) {
            counter.waitForReadyRead(100);
            seen += counter.readAllStandardOutput();
        }
        while (counter.waitForReadyRead(1500)) seen += counter.readAllStandardOutput();
        return int(seen.count("owner "));
    };

    instance.setProcessEnvironment(env(true));
    instance.start(program, {"/C39", "/BC1", "/CD1", "/CC1", "/HT60", "/LM10", "/TM7", "/TN2", "/C:NOTE", "/CBM", "ABC123"});
    ASSERT_TRUE(instance.waitForStarted(waitMs(5000)));
    ASSERT_TRUE(waitForListening());
    EXPECT_EQ(owners(1), 1);
    EXPECT_EQ(run({"/JAN", "/BC0", "/CD0", "/HT70", "/CEM", "123456789012"}, true), 0) << lastErr.toStdString();
    EXPECT_EQ(owners(2), 2);
    counter.closeWriteChannel();
    if (!counter.waitForFinished(3000)) counter.kill();
}

}  // namespace

