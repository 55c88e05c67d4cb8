#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "installer/core/Errors.h"
#include "installer/core/MadeNote.h"
#include "installer/core/Ops.h"
#include "installer/core/Pending.h"
#include "installer/core/Process.h"
#include "Sandbox.h"
#include "platform/file/readfile.h"
#include "tests/support/TestTime.h"

using namespace kv::setup;

class SystemTest : public kvtest::SandboxTest {};

namespace {
// desktop-file-validate's complaints; empty when the file is valid.
QString validate(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("desktop-file-validate"), {file});
    p.waitForFinished();
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode() == 0 && !out.contains("error") ? QString() : out;
}
}  // namespace

TEST(WindowsArgs, SplitByTheCommandLineRules) {
    const struct { const char* text; QStringList args; } cases[] = {
        {" -x", {"-x"}},
        {"a b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\\\\b", {"a\\\\b"}},              // backslashes without a quote stay
        {"\"a\\\\\" b", {"a\\", "b"}},       // 2n backslashes + quote: n, and the quote closes
        {"a\\\"b", {"a\"b"}},                // 2n+1: n and a literal quote
        {"\"a \"\"q\"\" b\"", {"a \"q\" b"}},  // "" inside quotes
        {"\"\"", {""}},
        {"$HOME;rm -rf /", {"$HOME;rm", "-rf", "/"}},  // nothing a shell would act on
    };
    for (const auto& c : cases) EXPECT_EQ(SplitWindowsArgs(QString::fromUtf8(c.text)), c.args) << c.text;
}

TEST_F(SystemTest, ProgramsStartWithoutAShell) {
    ProcessRunner runner;
    ctx->runner = &runner;
    const QString dirPath = path("run");
    QDir().mkpath(dirPath);
    ASSERT_EQ(RunProgram(*ctx, "/usr/bin/touch", "\"" + dirPath + "/a b\" " + dirPath + "/$(c)", true), kOk);
    EXPECT_TRUE(QFileInfo::exists(dirPath + "/a b"));
    EXPECT_TRUE(QFileInfo::exists(dirPath + "/$(c)"));
    EXPECT_EQ(RunProgram(*ctx, path("none"), "", true), kFileNotFound);
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].caption, QString::fromUtf8("警告"));
    EXPECT_TRUE(ui.shown[0].text.startsWith(QString::fromUtf8("プログラム実行失敗\r\n") + path("none")));
    EXPECT_TRUE(ui.shown[0].text.endsWith(ErrorText(kFileNotFound)));
}

TEST_F(SystemTest, ShortcutsAreValidDesktopFiles) {
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) GTEST_SKIP() << "no desktop-file-validate";
    const QString app = folders.prg + "Kelvara Plus/";
    writeFile(app + "KelvaraPlus", "#!/bin/sh\n");
    QFile(app + "KelvaraPlus").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(app + "readme 100%.txt", "text");

    const QString link = MakeShortCut(*ctx, app + "KelvaraPlus", folders.sta + "Kelvara/KelvaraPlus.lnk", "",
                                      "\"P:A B\" $HOME 50% back\\slash \"q\\\"uote\"");
    ASSERT_EQ(link, folders.sta + "Kelvara/KelvaraPlus.desktop");
    EXPECT_EQ(validate(link), "");
    const QString text = QString::fromUtf8(readFile(link));
    EXPECT_TRUE(text.contains("Exec=\"" + app + "KelvaraPlus\" \"P:A B\" \"\\\\$HOME\" 50%% "
                              "\"back\\\\\\\\slash\" \"q\\\\\"uote\"\n")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Path=" + app.chopped(1) + "\n")) << qPrintable(text);
    EXPECT_TRUE(text.contains("Name=KelvaraPlus\n"));

    const QString doc = MakeShortCut(*ctx, app + "readme 100%.txt", folders.dsk + "Readme", path("nowhere"), "");
    ASSERT_EQ(doc, folders.dsk + "Readme.desktop");
    EXPECT_EQ(validate(doc), "");
    EXPECT_TRUE(QString::fromUtf8(readFile(doc)).contains("URL=file://" + QUrl::toPercentEncoding(app, "/") + "readme%20100%25.txt"));

    // An existing launcher is copied; a link outside the sandbox is refused and gives no name.
    EXPECT_EQ(MakeShortCut(*ctx, link, folders.sup + "Kelvara", "", ""), folders.sup + "Kelvara.desktop");
    EXPECT_EQ(readFile(folders.sup + "Kelvara.desktop"), readFile(link));
    EXPECT_EQ(MakeShortCut(*ctx, app + "KelvaraPlus", "/tmp/kelvara-outside-link", "", ""), "");
}

TEST_F(SystemTest, ComponentsRegisterThroughTheirEntryPoints) {
    const QString log = path("component.log");
    qputenv("KV_FIXTURE_COMPONENT_LOG", log.toUtf8());
    const QString so = folders.sys + "component.so";
    QDir().mkpath(folders.sys);
    ASSERT_TRUE(QFile::copy(COMPONENT_SO, so));
    EXPECT_TRUE(IsComFile(so) && IsComFile("/x/libk.so.1") && IsComFile("/x/A.DLL") && !IsComFile("/x/.sound/a"));
    EXPECT_TRUE(RegisterComFile(*ctx, so, true));
    qputenv("KV_FIXTURE_COMPONENT_FAIL", "1");
    EXPECT_FALSE(RegisterComFile(*ctx, so, true));
    qunsetenv("KV_FIXTURE_COMPONENT_FAIL");
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text, so + QString::fromUtf8("のDllRegisterServer関数が失敗しました。"));
    EXPECT_EQ(ui.shown[0].caption, QString::fromUtf8("OCX/DLL登録エラー(Procedure)"));

    writeFile(folders.sys + "broken.so", "not a library");
    EXPECT_FALSE(RegisterComFile(*ctx, folders.sys + "broken.so", true));
    EXPECT_EQ(ui.shown.back().caption, QString::fromUtf8("OCX/DLL登録エラー(LoadLibrary)"));
    ctx->uninstallMode = true;  // silent at uninstallation
    EXPECT_FALSE(RegisterComFile(*ctx, folders.sys + "broken.so", true));
    EXPECT_EQ(ui.shown.size(), 2);

    EXPECT_EQ(DeleteOneFile(*ctx, so), kOk);  // unregistered before it goes
    EXPECT_EQ(readFile(log), "register\nunregister\n");
    EXPECT_FALSE(QFileInfo::exists(so));

    // A component outside the installer's places is never loaded (loading runs its code), by
    // name, by pattern or through a link that a pattern matches; it stays, the link goes.
    const QString outside = path("elsewhere/component.so");
    QDir().mkpath(path("elsewhere"));
    ASSERT_TRUE(QFile::copy(COMPONENT_SO, outside));
    EXPECT_EQ(DeleteOneFile(*ctx, outside), kOutsidePlaces);
    EXPECT_EQ(DeleteOneFile(*ctx, path("elsewhere/*.so")), kOutsidePlaces);
    ASSERT_TRUE(QFile::link(outside, folders.sys + "linked.so"));
    EXPECT_EQ(DeleteOneFile(*ctx, folders.sys + "linked*.so"), kOk);
    EXPECT_FALSE(QFileInfo(folders.sys + "linked.so").isSymLink());
    qunsetenv("KV_FIXTURE_COMPONENT_LOG");
    EXPECT_EQ(readFile(log), "register\nunregister\n");
    EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(SystemTest, PendingMovesAndDeletesWaitForApply) {
    ASSERT_TRUE(ctx->setInstallFolder(folders.prg + "K/"));
    const QString target = folders.prg + "K/prog";
    writeFile(target, "old");
    writeFile(path("package/prog"), "new");
    writeFile(folders.prg + "K/locked.txt", "x");
    ASSERT_TRUE(ReplaceAtRestart(*ctx, path("package/prog"), target));
    ASSERT_TRUE(DeleteAtRestart(*ctx, folders.prg + "K/locked.txt"));
    EXPECT_FALSE(DeleteAtRestart(*ctx, QDir::homePath()));  // the guard: never scheduled
    EXPECT_EQ(ui.shown.size(), 1);
    Pending pending(*ctx);
    const QString k = folders.prg + "K";
    const QList<Pending::Entry> expect = {{Pending::Kind::Move, folders.win + "TVTMP1.TMP", target, k},
                                          {Pending::Kind::Delete, {}, folders.prg + "K/locked.txt", k}};
    EXPECT_EQ(pending.entries(), expect);
    EXPECT_EQ(readFile(target), "old");
    // The next login applies them.
    const QString autostart = QString::fromUtf8(readFile(folders.sup + "kelvara-setup-pending.desktop"));
    EXPECT_TRUE(autostart.contains("Exec=" + folders.win + "UNTAVSET.EXE --apply-pending\n")) << qPrintable(autostart);

    EXPECT_EQ(pending.apply(), 0);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_FALSE(QFileInfo::exists(folders.prg + "K/locked.txt"));
    EXPECT_FALSE(QFileInfo::exists(folders.win + "TVTMP1.TMP"));
    EXPECT_FALSE(QFileInfo::exists(pending.file()));
    EXPECT_FALSE(QFileInfo::exists(folders.sup + "kelvara-setup-pending.desktop"));
}

// Work for the next login is listed only once the entry that applies it is there, and a folder
// made for that entry was noted first: with either write failing nothing is listed or made, and
// the failure is said.
TEST_F(SystemTest, PendingWorkThatNoLoginWouldApplyIsRefused) {
    ASSERT_TRUE(ctx->setInstallFolder(folders.prg + "K/"));
    const QString locked = folders.prg + "K/locked.txt";
    writeFile(locked, "x");
    ASSERT_FALSE(QFileInfo::exists(folders.sup));
    const QString madeNote = folders.win + "AUTOSTART-MADE.TXT";
    const struct {
        const char* name;
        std::function<void()> plant, undo;
    } cases[] = {
        {"no room for the note of the folders", [&] { QDir().mkpath(madeNote); }, [&] { QDir().rmdir(madeNote); }},
        {"the entry's folder cannot be made",
         [&] {
             QDir().mkpath(folders.configHome);
             writeFile(CleanPath(folders.sup), "a file where the folder goes");
         },
         [&] { QFile::remove(CleanPath(folders.sup)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.shown.clear();
        c.plant();
        EXPECT_FALSE(DeleteAtRestart(*ctx, locked));
        ASSERT_EQ(ui.shown.size(), 1);
        EXPECT_EQ(ui.shown[0].text, QString::fromUtf8("MoveFileEx関数が失敗しました。"));
        EXPECT_TRUE(Pending(*ctx).entries().isEmpty());
        EXPECT_FALSE(QFileInfo(folders.sup).isDir());
        EXPECT_FALSE(QFileInfo::exists(folders.sup + "kelvara-setup-pending.desktop"));
        c.undo();
    }
    // With room the same work is listed, and applying it takes away the folder made for it.
    ASSERT_TRUE(DeleteAtRestart(*ctx, locked));
    EXPECT_TRUE(QFileInfo(folders.sup).isDir());
    EXPECT_EQ(Pending(*ctx).apply(), 0);
    EXPECT_FALSE(QFileInfo::exists(locked));
    EXPECT_FALSE(QFileInfo::exists(folders.sup));
}

// The pending list is taken only whole, through the bounded reader: a named pipe, a list too large
// and one cut short anywhere (inside a line, at a line end, before its last line "END") are
// refused naming the list and why, and nothing of the work is done or dropped: the list, the
// autostart entry that applies it, the file that waits and the uninstaller all stay. Whole, the
// same list is applied.
TEST_F(SystemTest, APendingListThatIsNotWholeIsRefusedByNameAndKept) {
    ASSERT_TRUE(ctx->setInstallFolder(folders.prg + "K/"));
    const QString locked = folders.prg + "K/locked.txt", uninstaller = folders.win + "UNTAVSET.EXE";
    writeFile(locked, "x");
    writeFile(uninstaller, "the uninstaller");
    ASSERT_TRUE(DeleteAtRestart(*ctx, locked));
    ASSERT_TRUE(RemoveAtRestart(*ctx, folders.prg + "K"));
    Pending pending(*ctx);
    const QByteArray whole = readFile(pending.file());
    ASSERT_TRUE(whole.endsWith("\nEND\n")) << whole.constData();
    struct Case { std::string what; std::function<void()> plant; QString reason; };
    QList<Case> cases = {
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(pending.file()).constData(), 0600), 0); },
         QString::fromUtf8("ファイルではなく名前付きパイプです")},
        {"9 MiB", [&] { writeFile(pending.file(), whole); QFile(pending.file()).resize(9 * kv::file::kMiB); },
         QString::fromUtf8("ファイルが大きすぎます")},
    };
    for (qsizetype at = 0; at < whole.size(); ++at)
        cases.push_back({"cut at " + std::to_string(at), [&, at] { writeFile(pending.file(), whole.left(at)); },
                         QString::fromUtf8("一覧が途中で切れています")});
    const auto before = [&] {
        auto all = kvtest::snapshot(root);
        all.remove(pending.file().mid(root.size()));
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(pending.file());
        c.plant();
        QFile::setPermissions(pending.file(), QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray planted = QFileInfo(pending.file()).isFile() ? readFile(pending.file()) : QByteArray();
        const auto others = before();
        QString why;
        EXPECT_EQ(pending.apply(&why), -1);
        EXPECT_TRUE(why.contains(QString::fromUtf8("ファイル「") + pending.file() + QString::fromUtf8("」を読み込めません: ") + c.reason))
            << qPrintable(why);
        EXPECT_FALSE(DeleteAtRestart(*ctx, locked)) << "a list that is not whole was written over";
        EXPECT_EQ(kvtest::changes(others, before()), "");
        if (!planted.isEmpty()) EXPECT_EQ(readFile(pending.file()), planted);
        if (HasFailure()) break;
    }
    QFile::remove(pending.file());
    writeFile(pending.file(), whole);
    QFile::setPermissions(pending.file(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(pending.apply(), 0);
    EXPECT_FALSE(QFileInfo::exists(folders.prg + "K"));
    EXPECT_FALSE(QFileInfo::exists(pending.autostartEntry()));
}

namespace {
// True when call ends within ms and returns true; it runs in a child process, so one that would
// wait for ever is killed instead of the test.
bool EndsWithin(int ms, const std::function<bool()>& call) {
    const pid_t child = fork();
    if (child == 0) _exit(call() ? 0 : 1);
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (timer.elapsed() > ms) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        usleep(10000);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

// The installer's own lists (the pending work, the note of what a run made, a kept record) are read
// through the bounded reader: a named pipe in a list's place is refused at once, never waited on;
// a list larger than the bound is not read at all; a note's last line cut short (by a full disk)
// never names a path.
TEST_F(SystemTest, TheInstallersOwnListsAreReadWithinTheirBoundWithoutWaiting) {
    ASSERT_TRUE(ctx->setInstallFolder(folders.prg + "K/"));
    const MadeNote note(folders, CleanPath(folders.prg + "K"));
    const QString pending = Pending(*ctx).file(), kept = folders.win + "UNSETUP-0123456789abcdef.INI";
    const QByteArray line = ("DELETE\t" + folders.prg + "K/locked.txt\t" + folders.prg + "K\n").toUtf8();
    const QByteArray noted = ("FOLDER\t" + folders.prg + "K/data/\n").toUtf8();
    const struct { const char* what; QString file; std::function<bool()> readsNothing; QByteArray whole; } lists[] = {
        {"the pending list", pending, [&] { return Pending(*ctx).entries().isEmpty(); }, line},
        {"the note", note.file(), [&] { return note.read().folders.isEmpty(); }, noted},
        {"a kept record", kept, [&] { return !ReadPrivateFile(kept); }, "[SetupFolder]\r\nFolder=x\r\n"},
    };
    QDir().mkpath(folders.win);
    for (const auto& l : lists) {
        SCOPED_TRACE(l.what);
        QFile::remove(l.file);
        ASSERT_EQ(mkfifo(QFile::encodeName(l.file).constData(), 0600), 0);
        EXPECT_TRUE(EndsWithin(testsupport::waitMs(2000), l.readsNothing)) << "a named pipe was waited on or read";
        QFile::remove(l.file);
        writeFile(l.file, l.whole);
        ASSERT_TRUE(QFile(l.file).resize(kv::file::kIniLimit + 1));  // the rest sparse
        ASSERT_TRUE(QFile::setPermissions(l.file, QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_TRUE(EndsWithin(testsupport::waitMs(2000), l.readsNothing)) << "a list over the bound was read";
        QFile::resize(l.file, l.whole.size());
        EXPECT_FALSE(l.readsNothing()) << "the list itself is read";
        QFile::remove(l.file);
    }
    writeFile(note.file(), noted + "FOLDER\t" + QFile::encodeName(folders.prg) + "K/da");
    ASSERT_TRUE(QFile::setPermissions(note.file(), QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(note.read().folders, QStringList({folders.prg + "K/data/"}));
}
