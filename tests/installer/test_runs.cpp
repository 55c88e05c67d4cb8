#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "installer/core/Description.h"
#include "installer/core/Errors.h"
#include "installer/core/MadeNote.h"
#include "installer/core/Pending.h"
#include "installer/core/Process.h"
#include "installer/core/RunTexts.h"
#include <QProcess>
#include "RunFixture.h"

using namespace kv::setup;
using kvtest::FakeRestarter;
using kvtest::FakeView;

namespace {
// The sandbox without the installer's own folders (hives, package list, uninstaller; the work
// folders) and the temporary folder.
QMap<QString, QString> userFiles(const QString& root, const Folders& f) {
    QMap<QString, QString> all = kvtest::snapshot(root);
    const QString win = f.win.mid(root.size()), tmp = f.tmp.mid(root.size()), work = f.work.mid(root.size());
    for (auto it = all.begin(); it != all.end();) {
        if (it.key().startsWith(win) || it.key() + '/' == win || it.key().startsWith(tmp) || it.key().startsWith(work) ||
            it.key().endsWith("component.log"))
            it = all.erase(it);
        else
            ++it;
    }
    return all;
}
}  // namespace

class RunsTest : public kvtest::RunTest {};

TEST_F(RunsTest, WholeInstallationThenUninstallation) {
    const auto before = userFiles(root, folders);
    FakeView view;
    FakeRestarter restarter;
    {
        auto s = session();
        EXPECT_EQ(s->folder, app());
        EXPECT_TRUE(s->startMenu.ticked && s->desktop.ticked && !s->startUp.ticked);
        ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished);
    }
    EXPECT_EQ(lastLog, "");
    EXPECT_EQ(restarter.calls, 0);
    EXPECT_EQ(view.option2, "");
    EXPECT_EQ(view.finalMessage, QString::fromUtf8("インストールを完了しました。\r\n\r\n【アンインストールするには、次のコマンドを実行してください。】\r\n") +
                                     folders.win + "UNTAVSET.EXE \"" + app() + "UNSETUP.INI\"");

    // Files, with the package's times; the compressed one expanded under its stored name.
    EXPECT_EQ(readFile(app() + "prog"), readFile(pkg + "prog"));
    EXPECT_EQ(QFileInfo(app() + "prog").lastModified(), QFileInfo(pkg + "prog").lastModified());
    EXPECT_EQ(readFile(app() + "README.TXT"), readFile(FIXTURES "/szdd/readme.txt"));
    EXPECT_EQ(readFile(app() + "data/notes.txt"), "notes");
    EXPECT_EQ(readFile(app() + "a,b/c.txt"), "comma folder");
    EXPECT_EQ(readFile(folders.sys + "component.so"), readFile(pkg + "component.so"));
    EXPECT_EQ(readFile(path("component.log")), "register\n");
    EXPECT_EQ(kv::ini::GetPrivateProfileString("Settings", "Folder", {}, app() + "fixture.ini"), app());
    EXPECT_TRUE(QFileInfo(folders.sta + "Fixture/Fixture.desktop").isFile());
    EXPECT_TRUE(QFileInfo(folders.dsk + "Fixture readme.desktop").isFile());
    EXPECT_TRUE(QFileInfo(folders.win + "UNTAVSET.EXE").isFile());

    // Registry, shared count, association, uninstall entry.
    Registry& reg = ctx->registry;
    EXPECT_EQ(reg.value(Root::LocalMachine, "SOFTWARE\\Kelvara\\Fixture", "Path"), RegValue::str(app().chopped(1)));
    EXPECT_EQ(GetSharedCount(reg, folders.sys + "component.so"), 1);
    EXPECT_EQ(reg.value(Root::ClassesRoot, ".kvf", ""), RegValue::str("kvf_auto_file"));
    EXPECT_EQ(reg.value(Root::ClassesRoot, "kvf_auto_file\\shell\\open\\command", ""), RegValue::str(app() + "prog %1 "));
    const QString entry = kUninstallRoot + QString::fromUtf8("\\Fixture 表示ポート");
    EXPECT_EQ(reg.value(Root::LocalMachine, entry, "UninstallString"),
              RegValue::str(folders.win + "UNTAVSET.EXE \"" + app() + "UNSETUP.INI\""));
    EXPECT_EQ(kv::ini::GetPrivateProfileString("FIXTURE", "Folder", {}, folders.win + "TAVPKGS.INI"), app());

    // The record, byte for byte (CP932, CRLF). KV_WRITE_GOLDEN=1 writes the fixture anew.
    // The launchers' checksums depend on the sandbox's paths: they are those of the files.
    QString recordText = kv::text::fromCp932(readFile(app() + "UNSETUP.INI"));
    for (const QString& launcher : {folders.sta + "Fixture/Fixture.desktop", folders.dsk + "Fixture readme.desktop"}) {
        const QString line = kv::setup::FileSum(launcher) + ',' + launcher + "\r\n";
        EXPECT_TRUE(recordText.contains(line)) << qPrintable(line);
        recordText.replace(line, "<SUM>," + launcher + "\r\n");
    }
    if (qEnvironmentVariableIsSet("KV_WRITE_GOLDEN")) {
        QString actual = recordText;
        actual.replace(app(), "<APP>").replace(root, "<ROOT>");
        QByteArray bytes;
        ASSERT_TRUE(kv::text::toCp932(actual, bytes));
        writeFile(FIXTURES "/UNSETUP.golden.ini", bytes);
    }
    QFile golden(FIXTURES "/UNSETUP.golden.ini");
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    QString expect = kv::text::fromCp932(golden.readAll());
    expect.replace("<APP>", app()).replace("<ROOT>", root);
    QByteArray expectBytes;
    ASSERT_TRUE(kv::text::toCp932(expect, expectBytes));
    QByteArray actualBytes;
    ASSERT_TRUE(kv::text::toCp932(recordText, actualBytes));
    EXPECT_EQ(actualBytes, expectBytes) << qPrintable(recordText);

    // Files made by the program later, which the package names for deletion.
    writeFile(app() + "data/day.log", "log");

    // Uninstallation from the record's path, as the uninstall entry starts it.
    FakeView uview;
    {
        auto u = session({app() + "UNSETUP.INI"});
        ASSERT_TRUE(u->uninstallMode());
        EXPECT_EQ(u->folder, app());
        EXPECT_EQ(u->titleUnSetup, QString::fromUtf8("Fixture 表示ポート"));
        uview.sharedAnswers = {"Yes"};
        Runs runs(*u, uview, restarter);
        ASSERT_EQ(runs.uninstall(), RunOutcome::Finished);
        EXPECT_EQ(runs.errorLog, "");
        EXPECT_EQ(uview.shared.size(), 1);  // the last user of the shared component is asked
    }
    EXPECT_EQ(userFiles(root, folders), before);
    EXPECT_EQ(readFile(path("component.log")), "register\nunregister\n");
    EXPECT_FALSE(reg.keyExists(Root::LocalMachine, entry));
    EXPECT_FALSE(reg.keyExists(Root::LocalMachine, "SOFTWARE\\Kelvara\\Fixture"));
    EXPECT_FALSE(reg.keyExists(Root::ClassesRoot, ".kvf"));
    EXPECT_FALSE(reg.keyExists(Root::ClassesRoot, "kvf_auto_file"));
    EXPECT_EQ(GetSharedCount(reg, folders.sys + "component.so"), 0);
    EXPECT_FALSE(kv::ini::IniFile(folders.win + "TAVPKGS.INI").hasSection("FIXTURE"));
    EXPECT_EQ(QDir(folders.tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());  // work folders gone
    EXPECT_EQ(restarter.calls, 0);
}

TEST_F(RunsTest, ReinstallationMergesTheEarlierRecord) {
    FakeView view;
    FakeRestarter restarter;
    { auto s = session(); ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished); }
    // The next version drops notes.txt, adds extra.txt and no longer marks the component shared.
    writeFile(pkg + "extra.txt", "extra");
    QString d = QString::fromUtf8(kDescription);
    d.replace("File3=(App)notes.txt|data\\notes.txt\n", "File3=(App)extra.txt\n");
    d.replace("File5=(Sys)component.so,/S/R", "File5=(Sys)component.so,/R");
    writeDescription(d.toUtf8().constData());
    { auto s = session(); EXPECT_EQ(s->folder, app()); ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished); }

    const kv::ini::IniFile rec(app() + "UNSETUP.INI");
    const QStringList files = NumberedValues(rec, "DeleteFile", "File");
    EXPECT_EQ(files, QStringList({app() + "prog", app() + "README.TXT", app() + "data/notes.txt", app() + "a,b/c.txt",
                                  folders.sys + "component.so,/R/S", app() + "UNSETUP.INI", app() + "extra.txt"}));
    EXPECT_EQ(NumberedValues(rec, "DeleteFolder", "Folder"), QStringList({app() + "data/", app() + "a,b/"}));
    EXPECT_EQ(NumberedValues(rec, "DeleteShortCut", "File").size(), 4);  // two launchers, the submenu's two files
    EXPECT_EQ(NumberedValues(rec, "DeleteRegistry", "Key").size(), 1);
    EXPECT_EQ(rec.readString("RestoreRelate", "Key1", "?"), "kvf,");  // the class before the first run
    EXPECT_EQ(rec.readString("RestoreRelate", "Key2", "?"), "?");
    // One checksum line for each launcher and menu file, however often the installation ran.
    QStringList summed;
    for (const QString& line : NumberedValues(rec, kSumSection, "Sum")) summed << line.section(',', 1);
    EXPECT_EQ(summed.size(), 4) << qPrintable(summed.join('\n'));
    summed.removeDuplicates();
    EXPECT_EQ(summed.size(), 4) << qPrintable(summed.join('\n'));
}

// An [IniFile] value is never written into a file whose other lines cannot be read: the
// failure details name the file and why, and the file keeps its bytes.
TEST_F(RunsTest, AnIniFileThatIsNoTextIsNotChanged) {
    FakeView view;
    FakeRestarter restarter;
    { auto s = session(); ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished); }
    const QString file = app() + "fixture.ini";
    const QByteArray bad = readFile(file) + "; \x82\xFF\r\n";
    writeFile(file, bad);
    { auto s = session(); ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished); }
    EXPECT_TRUE(view.details.contains(QString::fromUtf8("<IniFile> ") + file + QString::fromUtf8(
        "\r\n文字として読めないバイト(CP932 でも UTF-8 でもないもの)があるファイルのため、書き換えません。\r\n"))) << qPrintable(view.details);
    EXPECT_EQ(readFile(file), bad);
}

TEST_F(RunsTest, LockedTargetIsReplacedAtRestartAndOnlyAChosenRestartHappens) {
    FakeView view;
    FakeRestarter restarter;
    { auto s = session(); ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished); }
    writeFile(pkg + "prog", "#!/bin/sh\nexit 1\n");  // a newer version
    { QFile f(pkg + "prog"); f.open(QIODevice::ReadWrite); f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime); }
    const int fd = open(QFile::encodeName(app() + "prog").constData(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);

    view.choice = 2;  // "no restart"
    { auto s = session(); ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished); }
    EXPECT_TRUE(view.status.contains(QString::fromUtf8("ファイルをコピーしています．．．ロックファイルあり\r\n")));
    EXPECT_TRUE(view.finalMessage.startsWith(QString::fromUtf8("　インストールを完了するには、いったんログアウトして、もう一度ログインする必要があります。")));
    EXPECT_EQ(view.option2, QString::fromUtf8("いいえ、ログアウトせずに、インストーラーを終了します。(&N)"));
    EXPECT_EQ(restarter.calls, 0);
    EXPECT_EQ(readFile(app() + "prog"), "#!/bin/sh\nexit 0\n");
    const QList<Pending::Entry> entries = Pending(*ctx).entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].target, app() + "prog");
    EXPECT_EQ(readFile(entries[0].source), "#!/bin/sh\nexit 1\n");

    view.choice = 1;  // "restart"
    { auto s = session(); ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished); }
    EXPECT_EQ(restarter.calls, 1);
    close(fd);
    EXPECT_EQ(Pending(*ctx).apply(), 0);
    EXPECT_EQ(readFile(app() + "prog"), "#!/bin/sh\nexit 1\n");
}

// A file in use whose replacement cannot be listed for the next login is a failed copy: the run
// ends incomplete and names the step, no restart is offered for it, and no copy waits unlisted.
TEST_F(RunsTest, ALockedTargetThatCannotWaitForTheNextLoginIsAFailedCopy) {
    FakeView view;
    FakeRestarter restarter;
    { auto s = session(); ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished); }
    writeFile(pkg + "prog", "#!/bin/sh\nexit 1\n");
    { QFile f(pkg + "prog"); f.open(QIODevice::ReadWrite); f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime); }
    const int fd = open(QFile::encodeName(app() + "prog").constData(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    QDir().mkpath(Pending(*ctx).file());  // the list for the next login cannot be written

    auto s = session();
    kv::setup::InstallChoices c;
    c.folder = s->folder;
    Runs runs(*s, view, restarter);
    ASSERT_EQ(runs.install(c), RunOutcome::Finished);
    close(fd);
    EXPECT_TRUE(runs.incomplete);
    EXPECT_TRUE(runs.errorLog.contains("<File> " + app() + "prog\r\n")) << qPrintable(runs.errorLog);
    EXPECT_TRUE(view.finalMessage.startsWith(QString::fromUtf8("インストールは完了していません。次の処理が失敗しました。\r\n　・ファイルのコピー(1件)\r\n")))
        << qPrintable(view.finalMessage);
    EXPECT_EQ(view.option2, "");
    EXPECT_EQ(view.finalButton, QString::fromUtf8("インストール終了(&E)"));
    EXPECT_FALSE(QFileInfo::exists(folders.win + "TVTMP1.TMP"));
    EXPECT_EQ(readFile(app() + "prog"), "#!/bin/sh\nexit 0\n");
}

TEST_F(RunsTest, AbortLeavesNoRecord) {
    for (int abortAfter : {0, 3, 8}) {
        FakeView view;
        FakeRestarter restarter;
        view.abortAfter = abortAfter;
        auto s = session();
        ASSERT_EQ(install(*s, view, restarter), RunOutcome::Aborted) << abortAfter;
        EXPECT_FALSE(QFileInfo::exists(app() + "UNSETUP.INI"));
        EXPECT_FALSE(QFileInfo::exists(folders.win + "TAVPKGS.INI"));
        EXPECT_FALSE(ctx->registry.keyExists(Root::LocalMachine, kUninstallRoot));
        EXPECT_EQ(view.nexts, 0);
    }
}

TEST_F(RunsTest, SharedFileCountedByOthersLosesOneCountSilently) {
    FakeView view;
    FakeRestarter restarter;
    { auto s = session(); ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished); }
    ChangeSharedCount(ctx->registry, folders.sys + "component.so", true);  // another package
    // Its record also asks for deletion at restart: a shared file kept is not a failure.
    QFile::copy(app() + "UNSETUP.INI", path("keep.ini"));
    {
        auto u = session({app() + "UNSETUP.INI"});
        Runs runs(*u, view, restarter);
        ASSERT_EQ(runs.uninstall(), RunOutcome::Finished);
        EXPECT_EQ(runs.errorLog, "");
        EXPECT_FALSE(runs.restartOffered);
    }
    EXPECT_TRUE(view.shared.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folders.sys + "component.so"));
    EXPECT_EQ(GetSharedCount(ctx->registry, folders.sys + "component.so"), 1);
}

TEST_F(RunsTest, ARecordCannotReachOutsideWhatItInstalled) {
    FakeView view;
    FakeRestarter restarter;
    { auto s = session(); ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished); }
    writeFile(path("home/precious.txt"), "mine");
    writeFile(path("home/Documents/notes.odt"), "mine");
    kv::ini::IniFile rec(app() + "UNSETUP.INI");
    rec.writeString("DeleteFile", "File20", path("home/precious.txt"));
    rec.writeString("DeleteFile", "File7", path("home/Documents/notes.odt"));
    rec.writeString("DeleteFolder", "Folder3", path("home/Documents/"));
    rec.writeString("DeleteShortCut", "File3", path("home/precious.txt"));
    ASSERT_TRUE(saveEdited(rec));
    auto u = session({app() + "UNSETUP.INI"});
    Runs runs(*u, view, restarter);
    view.sharedAnswers = {"Yes"};
    ASSERT_EQ(runs.uninstall(), RunOutcome::Finished);
    EXPECT_EQ(readFile(path("home/precious.txt")), "mine");
    EXPECT_EQ(readFile(path("home/Documents/notes.odt")), "mine");
    EXPECT_TRUE(runs.errorLog.contains("<File> " + path("home/Documents/notes.odt") + "\r\n" + ErrorText(kOutsidePlaces)));
    EXPECT_FALSE(QFileInfo::exists(app()));
}

TEST_F(RunsTest, StartChecks) {
    const struct { const char* extend; bool refused; } cases[] = {
        {"RejectOS=Windows 95,Windows 98", false},
        {"RejectOS=Linux", false},  // whole items only: a part of the name is no match
        {"RejectOS=", false},
    };
    for (const auto& c : cases) {
        QString d = QString::fromUtf8(kDescription);
        d.replace("[Extend]\n", QString("[Extend]\n") + c.extend + "\n");
        writeDescription(d.toUtf8().constData());
        auto s = session();
        EXPECT_EQ(!s->installChecks().isEmpty(), c.refused) << c.extend;
    }
    QString d = QString::fromUtf8(kDescription);
    auto s0 = session();
    d.replace("[Extend]\n", "[Extend]\nRejectOS=Windows 95," + s0->osName + "\n");
    writeDescription(d.toUtf8().constData());
    auto s = session();
    ASSERT_EQ(s->installChecks().size(), 1);
    EXPECT_TRUE(s->installChecks()[0].refuse);

    // "NoData" means no check, even with a file of that name in the default folder.
    writeDescription(kDescription);
    writeFile(app() + "NoData", "x");
    EXPECT_TRUE(session()->installChecks().isEmpty());
    // An earlier installation of the identifier refuses and names its uninstall title.
    FakeView view;
    FakeRestarter restarter;
    { auto i = session(); ASSERT_EQ(install(*i, view, restarter), RunOutcome::Finished); }
    QString hard = QString::fromUtf8(kDescription);
    hard.replace("[ProgramID]", "[Caution]\nUnInstallCheckEx=IDCheck:FIXTURE\n[ProgramID]");
    writeDescription(hard.toUtf8().constData());
    const auto checks = session()->installChecks();
    ASSERT_EQ(checks.size(), 1);
    EXPECT_TRUE(checks[0].refuse);
    EXPECT_TRUE(checks[0].text.contains(QString::fromUtf8("【Fixture 表示ポート】")));
}

namespace {
// A package whose program runs from its folder (a station keeps its files in use).
constexpr const char* kStationDescription = R"([Title]
Setup=Station
UnSetup=Station
[Extend]
SetupSpeed=1
[DefaultFolder]
Folder=(Prg)Station
[ShortCut]
Make1=(App)station\station
Name1=(Sta)Station\Station
[MakeFolder]
Folder1=(App)station
[CopyFile]
File1=(App)station\station
File2=(App)station\Label.ini
[AddDeleteFile]
File1=(App)station\data.db
File2=(App)station\*.log
)";
}  // namespace

// The station program running from the installation: its program, database and logs stay in
// use, the uninstallation says so and offers the restart, and the next login finishes the job.
TEST_F(RunsTest, UninstallingWhileTheStationRunsFinishesAtTheNextLogin) {
    ASSERT_TRUE(QFile::copy("/usr/bin/sleep", pkg + "station"));
    writeFile(pkg + "Label.ini", "[Label]\r\n");
    writeDescription(kStationDescription);
    const QString app = folders.prg + "Station/";
    FakeView view;
    FakeRestarter restarter;
    { auto s = session(); ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished); }
    writeFile(app + "station/data.db", "database");
    writeFile(app + "station/day.log", "log");
    QProcess station;
    station.start(app + "station/station", {"300"});
    ASSERT_TRUE(station.waitForStarted());
    ASSERT_TRUE(QDir(folders.sup).removeRecursively());  // made for the pending work, it goes with it
    {
        auto u = session({app + "UNSETUP.INI"});
        Runs runs(*u, view, restarter);
        ASSERT_EQ(runs.uninstall(), RunOutcome::Finished);
        for (const char* f : {"station/station", "station/Label.ini", "station/data.db"})
            EXPECT_TRUE(runs.errorLog.contains(app + f + "\r\n" + ErrorText(kSharingViolation) +
                                               QString::fromUtf8("(追加情報)このファイルは次のログイン時に削除が試行されます。")))
                << f << "\n" << qPrintable(runs.errorLog);
        EXPECT_TRUE(runs.restartOffered);
        EXPECT_EQ(view.option2, QString::fromUtf8("いいえ、ログアウトせずに、アンインストーラーを終了します。(&N)"));
        // What waits for the next login is not a failure: the uninstallation is complete (status 0).
        EXPECT_FALSE(runs.incomplete);
        EXPECT_EQ(view.finalButton, QString::fromUtf8("アンインストール完了(&E)"));
    }
    for (const char* f : {"station/station", "station/Label.ini", "station/data.db", "station/day.log"})
        EXPECT_EQ(QFileInfo::exists(app + f), true) << f;  // nothing pulled from under the running station
    EXPECT_FALSE(QFileInfo::exists(app + "UNSETUP.INI"));
    EXPECT_TRUE(QFileInfo::exists(Pending(*ctx).autostartEntry()));
    // While it runs, the next login leaves it all; once it has ended, everything goes.
    EXPECT_GT(Pending(*ctx).apply(), 0);
    EXPECT_TRUE(QFileInfo::exists(app + "station/data.db"));
    station.kill();
    station.waitForFinished();
    EXPECT_EQ(Pending(*ctx).apply(), 0);
    EXPECT_FALSE(QFileInfo::exists(app));
    EXPECT_FALSE(QFileInfo::exists(Pending(*ctx).autostartEntry()));
    EXPECT_FALSE(QFileInfo::exists(folders.sup));
    EXPECT_TRUE(QFileInfo(folders.configHome).isDir());  // there before
}

// The record cannot be written (a folder stands in its place): the run says it failed, never
// "完了", and enters nothing to uninstall. The installer's records folder is not a folder: the
// note of what the run makes cannot be written there, so the run makes nothing and says why.
TEST_F(RunsTest, ARecordThatCannotBeWrittenIsAFailure) {
    QDir().mkpath(app() + "UNSETUP.INI");
    FakeView view;
    FakeRestarter restarter;
    ui.shown.clear();
    auto s = session();
    ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished);
    EXPECT_TRUE(view.status.contains(QString::fromUtf8("アンインストール情報を更新しています．．．失敗\r\n"))) << qPrintable(view.status);
    EXPECT_FALSE(view.status.contains(QString::fromUtf8("から行うことができます")));
    // The page names what is missing, never a command whose record is missing.
    const QString cannot = QString::fromUtf8("アンインストール情報(UNSETUP.INI)を書き込めなかったため、完了するまでこのプログラムのアンインストールはできません。");
    EXPECT_TRUE(view.status.contains(cannot)) << qPrintable(view.status);
    EXPECT_FALSE(view.status.contains("UNTAVSET.EXE \""));
    EXPECT_FALSE(view.finalMessage.contains(QString::fromUtf8("完了しました")));
    EXPECT_TRUE(view.finalMessage.startsWith(QString::fromUtf8("インストールは完了していません。次の処理が失敗しました。\r\n")))
        << qPrintable(view.finalMessage);
    EXPECT_TRUE(view.finalMessage.contains(QString::fromUtf8("　・記録の更新(")));
    EXPECT_TRUE(view.finalMessage.contains(cannot)) << qPrintable(view.finalMessage);
    EXPECT_FALSE(view.finalMessage.contains("UNTAVSET.EXE \""));
    EXPECT_TRUE(lastLog.contains("<UnSetupFile> " + app() + "UNSETUP.INI\r\n")) << qPrintable(lastLog);
    ASSERT_FALSE(ui.shown.isEmpty());
    EXPECT_EQ(ui.shown.last().caption, QString::fromUtf8("警告"));  // the offer of the details
    EXPECT_FALSE(ctx->registry.keyExists(Root::LocalMachine, kUninstallRoot + QString::fromUtf8("\\Fixture 表示ポート")));

    QDir(app()).removeRecursively();
    QDir(folders.win).removeRecursively();
    writeFile(folders.win.chopped(1), "not a folder");
    const auto before = kvtest::snapshot(folders.home);
    FakeView blocked;
    ui.shown.clear();
    auto again = session();
    EXPECT_EQ(install(*again, blocked, restarter), RunOutcome::Stopped);
    const QString note = MadeNote(folders, CleanPath(app())).file();
    ASSERT_FALSE(ui.shown.isEmpty());
    const auto said = std::find_if(ui.shown.begin(), ui.shown.end(), [&](const kvtest::FakeUi::Shown& m) { return m.text.contains(note); });
    ASSERT_NE(said, ui.shown.end());
    EXPECT_TRUE(said->text.startsWith(QString::fromUtf8("インストールの経過を記録できないため、インストールを続行できません。\r\n") + note + ": "))
        << qPrintable(said->text);
    EXPECT_FALSE(QFileInfo::exists(app()));
    EXPECT_EQ(kvtest::changes(before, kvtest::snapshot(folders.home)), "");
}

// The registry's folder is not a folder: the package's key and the uninstall entry cannot be
// written, and the last page says so; never "完了".
TEST_F(RunsTest, ARegistryKeyThatCannotBeWrittenIsAFailure) {
    writeFile(folders.registryFolder().chopped(1), "not a folder");
    FakeView view;
    FakeRestarter restarter;
    auto s = session();
    kv::setup::InstallChoices c;
    c.folder = s->folder;
    Runs runs(*s, view, restarter);
    ASSERT_EQ(runs.install(c), RunOutcome::Finished);
    EXPECT_TRUE(runs.incomplete);
    EXPECT_TRUE(runs.errorLog.contains("<Registry> (Local)SOFTWARE\\Kelvara\\Fixture\r\n")) << qPrintable(runs.errorLog);
    EXPECT_TRUE(view.finalMessage.contains(QString::fromUtf8("　・レジストリキーの作成(1件)\r\n"))) << qPrintable(view.finalMessage);
    EXPECT_TRUE(view.status.contains(QString::fromUtf8("レジストリキーを作成しています．．．一部失敗\r\n"))) << qPrintable(view.status);
}

// The hive of the uninstall entries cut short (or anything else that cannot be read in its
// place): neither an installation nor the uninstallation starts; the page names the hive and
// why, and the hive keeps its bytes (the uninstall command in it is not lost).
TEST_F(RunsTest, AHiveCutShortStopsEveryRunAndIsNeverReplaced) {
    ASSERT_EQ(installInto(app()), RunOutcome::Finished);
    const QString hive = ctx->registry.hivePath(Root::LocalMachine);
    const QByteArray whole = readFile(hive);
    ASSERT_TRUE(whole.contains("UninstallString"));
    const QByteArray cut = whole.left(whole.size() * 2 / 3);
    writeFile(hive, cut);
    const auto before = kvtest::snapshot(root);
    for (const QStringList& args : {QStringList{}, QStringList{app() + "UNSETUP.INI"}}) {
        SCOPED_TRACE(args.isEmpty() ? "installing" : "uninstalling");
        Session s(args, pkg + "setup");
        s.ctx->ui = &ui;
        EXPECT_FALSE(s.start());
        EXPECT_TRUE(s.error.startsWith(QString::fromUtf8("エラーが発生しました。\r\nファイル「%1」を読み込めません: ファイルの内容が壊れています（").arg(hive)))
            << qPrintable(s.error);
        EXPECT_TRUE(s.error.endsWith(QString::fromUtf8("このファイルは書き換えていません。\r\n\r\n処理は続行できません。"))) << qPrintable(s.error);
    }
    EXPECT_EQ(readFile(hive), cut);
    EXPECT_EQ(kvtest::changes(before, kvtest::snapshot(root)), "");
}

TEST_F(RunsTest, ARestartThatCannotBeAskedForIsSaid) {
    QString d = QString::fromUtf8(kDescription);
    d.replace("[ProgramID]", "[ExecuteFile]\nFile=WINDOWS_REBOOT\n[ProgramID]");
    writeDescription(d.toUtf8().constData());
    class Refusing : public FakeRestarter {
        bool logout() override { ++calls; return false; }
    } restarter;
    FakeView view;
    auto s = session();
    ASSERT_EQ(install(*s, view, restarter), RunOutcome::Finished);
    EXPECT_EQ(restarter.calls, 1);
    ASSERT_FALSE(ui.shown.isEmpty());
    EXPECT_EQ(ui.shown.last().caption, QString::fromUtf8("警告"));
    EXPECT_TRUE(ui.shown.last().text.startsWith(QString::fromUtf8("ログアウトを要求できませんでした。")));
}

// Work folders of runs that were killed go at the next start; this run's goes at its end.
TEST_F(RunsTest, StaleWorkFoldersAreCleaned) {
    writeFile(folders.work + "TVTMP1/SETUPB.EXE", "old");
    writeFile(folders.work + "TVTMPabcdef/SETUP.INI", "old");
    writeFile(folders.work + "keep.txt", "not a work folder");
    {
        auto s = session();
        const QStringList now = QDir(folders.work).entryList({"TVTMP*"}, QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(now.size(), 1);
        EXPECT_EQ(folders.work + now[0] + '/', s->ctx->workFolder);
        EXPECT_EQ(QFileInfo(folders.work).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    }
    EXPECT_EQ(QDir(folders.work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"keep.txt"}));
}

TEST_F(RunsTest, RootIsToldToInstallPerUser) {
    auto s = session();
    s->ctx->folders.admin = true;
    const auto checks = s->installChecks();
    ASSERT_EQ(checks.size(), 1);
    EXPECT_TRUE(checks[0].refuse);
    EXPECT_EQ(checks[0].caption, QString::fromUtf8("エラー"));
    EXPECT_TRUE(checks[0].text.startsWith(QString::fromUtf8("root(管理者)としてのインストールはできません。"))) << qPrintable(checks[0].text);
    EXPECT_TRUE(checks[0].text.contains(pkg + "setup"));
    EXPECT_TRUE(checks[0].text.contains(QString::fromUtf8("各ユーザーの ~/.local/opt/Fixture/ です。")));
}

// The pages speak of this desktop: the final page names the command that uninstalls and the
// program to run with a space before its parameters; no page names Windows or its control panel;
// a logout (never a reboot) is what the restart asks for.
TEST_F(RunsTest, ThePagesNameTheUninstallCommandAndTheLogout) {
    QString d = QString::fromUtf8(kDescription);
    d += "[ExecuteFile]\nFile=(App)prog,-x \"a b\",CreateProcess\n";
    writeDescription(d.toUtf8().constData());
    auto s = session();
    FakeView view;
    FakeRestarter restarter;
    view.choice = 2;  // do not start the program
    ASSERT_EQ(install(*s, view, restarter), kv::setup::RunOutcome::Finished);
    const QString command = folders.win + "UNTAVSET.EXE \"" + app() + "UNSETUP.INI\"";
    EXPECT_TRUE(view.finalMessage.contains(QString::fromUtf8("【アンインストールするには、次のコマンドを実行してください。】\r\n") + command))
        << qPrintable(view.finalMessage);
    EXPECT_TRUE(view.finalMessage.contains("\r\n" + app() + "prog -x \"a b\"")) << qPrintable(view.finalMessage);
    EXPECT_TRUE(view.status.contains(command)) << qPrintable(view.status);
    for (const QString& text : {s->welcomeText(), view.status, view.finalMessage, view.option1, view.option2})
        for (const char* word : {"Windows", "追加と削除", "再起動", "エクスプローラ"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(word))) << word << ": " << qPrintable(text);
}

// The uninstallation of the last installation leaves nothing of it: the user's data source of
// its database (not another one), the bus services folder its program made at registration, and
// the installer's own folders. A bus folder that was there before stays.
TEST_F(RunsTest, TheLastUninstallationLeavesNothingBehind) {
    struct BusRunner : kv::setup::ProgramRunner {
        QString services;
        int run(const QString& program, const QStringList& args, bool) override {
            const QString file = services + "/org.kelvara.Test.service";
            if (args == QStringList{"/REGSERVER"}) {
                QDir().mkpath(services);
                QFile f(file);
                return f.open(QIODevice::WriteOnly) && f.write(("Exec=" + program).toUtf8()) > 0 ? 0 : 5;
            }
            QFile::remove(file);
            return 0;
        }
        int open(const QString&, const QStringList&) override { return 0; }
    };
    QString d = QString::fromUtf8(kDescription);
    d.replace("File1=(App)prog\n", "File1=(App)prog,/R\n");
    writeDescription(d.toUtf8().constData());
    const QString odbc = folders.home + "/.odbc.ini";
    qputenv("ODBCINI", odbc.toLocal8Bit());  // unixODBC's user file (the home of the password file otherwise)
    qputenv("ODBCSYSINI", path("etc").toLocal8Bit());
    const QString other = "[other]\nDriver=SQLite3\nDatabase=" + path("srv/other.db") + "\n";
    for (const bool busThere : {false, true}) {
        const QString services = folders.dataHome + "/dbus-1/services";
        if (busThere) QDir().mkpath(services);
        BusRunner runner;
        runner.services = services;
        auto s = session();
        s->ctx->runner = &runner;
        FakeView view;
        FakeRestarter restarter;
        ASSERT_EQ(install(*s, view, restarter), kv::setup::RunOutcome::Finished) << qPrintable(lastLog);
        s.reset();
        ASSERT_TRUE(QFileInfo::exists(services + "/org.kelvara.Test.service"));
        writeFile(odbc, ("[kelvara]\nDriver=SQLite3\nDatabase=" + app() + "data/kelvara.db\n" + other).toUtf8());
        auto u = session({app() + "UNSETUP.INI"});
        u->ctx->runner = &runner;
        view.sharedAnswers = {"Yes"};  // the shared component goes too
        kv::setup::Runs runs(*u, view, restarter);
        EXPECT_EQ(runs.uninstall(), kv::setup::RunOutcome::Finished);
        EXPECT_EQ(runs.errorLog, "");
        u.reset();
        const QString left = QString::fromUtf8(readFile(odbc));
        EXPECT_FALSE(left.contains("[kelvara]")) << qPrintable(left);
        EXPECT_TRUE(left.contains("[other]")) << qPrintable(left);
        EXPECT_EQ(QFileInfo::exists(services), busThere);
        EXPECT_EQ(QFileInfo::exists(folders.dataHome + "/dbus-1"), busThere);
        EXPECT_FALSE(QFileInfo::exists(folders.win)) << qPrintable(QDir(folders.win).entryList().join(' '));
        EXPECT_FALSE(QFileInfo::exists(app()));
        if (busThere) {  // a file that held only the installation's data source goes with it
            writeFile(odbc, ("[kelvara]\nDriver=SQLite3\nDatabase=" + app() + "data/kelvara.db\n").toUtf8());
            ASSERT_EQ(installInto(app()), kv::setup::RunOutcome::Finished);
            auto again = session({app() + "UNSETUP.INI"});
            view.sharedAnswers = {"Yes"};
            kv::setup::Runs(*again, view, restarter).uninstall();
            EXPECT_FALSE(QFileInfo::exists(odbc));
        }
    }
    qunsetenv("ODBCINI");
    qunsetenv("ODBCSYSINI");
}

// A round trip into a folder typed as "~/My Apps/Fixture" in a home without any of the folders an
// installation makes: the folder is the user's alone, the launchers show in a submenu of their
// own, and the uninstallation leaves the home exactly as it was, the installer's folder included.
TEST_F(RunsTest, ARoundTripLeavesTheHomeExactlyAsItWas) {
    for (const QString& f : {folders.sys, folders.win, folders.prg, folders.smn, folders.dsk, folders.sup})
        ASSERT_TRUE(QDir().rmdir(f)) << qPrintable(f);
    const auto before = kvtest::snapshot(folders.home);
    const QString typed = "~/My Apps/Fixture", app = folders.home + "/My Apps/Fixture/";
    FakeView view;
    FakeRestarter restarter;
    {
        auto s = session();
        InstallChoices c;
        c.folder = typed;
        c.startMenu = c.desktop = true;
        ASSERT_EQ(Runs(*s, view, restarter).install(c), RunOutcome::Finished);
    }
    ASSERT_TRUE(QFileInfo::exists(app + "UNSETUP.INI")) << qPrintable(lastLog);
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(app).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(kv::ini::IniFile(app + "UNSETUP.INI").readString("SetupFolder", "Folder", {}), app);
    bool shownWhere = false;
    for (const QString& st : view.statuses)
        shownWhere = shownWhere || st.contains(QString::fromUtf8("【作成先】") + folders.sta + "Fixture/Fixture\r\n");
    EXPECT_TRUE(shownWhere);
    const QString launcher = QString::fromUtf8(readFile(folders.sta + "Fixture/Fixture.desktop"));
    EXPECT_TRUE(launcher.contains("\nCategories=X-tavset-Fixture;\n")) << qPrintable(launcher);
    EXPECT_EQ(readFile(folders.menuDirs + "tavset-Fixture.directory"), "[Desktop Entry]\nVersion=1.0\nType=Directory\nName=Fixture\n");
    const QString menu = QString::fromUtf8(readFile(folders.menuMerged + "tavset-Fixture.menu"));
    for (const char* part : {"<Name>Applications</Name>", "<Name>Fixture</Name>", "<Directory>tavset-Fixture.directory</Directory>",
                             "<Category>X-tavset-Fixture</Category>"})
        EXPECT_TRUE(menu.contains(part)) << part << qPrintable(menu);

    view.sharedAnswers = {"Yes"};
    {
        auto u = session({app + "UNSETUP.INI"});
        Runs runs(*u, view, restarter);
        ASSERT_EQ(runs.uninstall(), RunOutcome::Finished);
        EXPECT_EQ(runs.errorLog, "");
    }
    EXPECT_EQ(kvtest::snapshot(folders.home), before);

    // "~name" is no folder of the user's: refused, as a folder named "~" below the working one.
    auto s = session();
    EXPECT_TRUE(s->folderProblem("~other/Kelvara").contains(QString::fromUtf8("「~」で始まるフォルダは"))) << qPrintable(s->folderProblem("~other/Kelvara"));
    EXPECT_EQ(s->folderProblem("~/Kelvara"), "");
}

// A copy that fails: the last page says the installation is not complete, which step failed and
// how to finish or remove it; the program to start afterwards is not started (what it needs may be
// what failed), and the windows end the installer with a failure status.
TEST_F(RunsTest, AFailedCopyIsNeverReportedAsComplete) {
    QString d = QString::fromUtf8(kDescription);
    d += "[ExecuteFile]\nFile=(App)prog,,CreateProcess\n";
    writeDescription(d.toUtf8().constData());
    QFile::remove(pkg + "c.txt");
    auto s = session();
    FakeView view;
    FakeRestarter restarter;
    kv::setup::InstallChoices c;
    c.folder = s->folder;
    Runs runs(*s, view, restarter);
    ASSERT_EQ(runs.install(c), RunOutcome::Finished);
    EXPECT_TRUE(runs.incomplete);
    EXPECT_TRUE(view.finalMessage.startsWith(QString::fromUtf8("インストールは完了していません。次の処理が失敗しました。\r\n　・ファイルのコピー(1件)\r\n")))
        << qPrintable(view.finalMessage);
    EXPECT_TRUE(view.finalMessage.contains(QString::fromUtf8("もう一度同じフォルダにインストールすると、残りの処理を行ってインストールを完了します。")));
    EXPECT_TRUE(view.finalMessage.contains(folders.win + "UNTAVSET.EXE \"" + app() + "UNSETUP.INI\""));
    EXPECT_FALSE(view.finalMessage.contains(QString::fromUtf8("完了しました")));
    EXPECT_FALSE(view.finalMessage.contains(QString::fromUtf8("以下のプログラムが実行されます")));
    EXPECT_EQ(view.option1, QString::fromUtf8("インストーラを終了します。(&Y)"));
    EXPECT_EQ(view.finalButton, QString::fromUtf8("インストール終了(&E)"));
    EXPECT_TRUE(view.status.contains(QString::fromUtf8("【処理終了】\r\n　インストールは完了していません。"))) << qPrintable(view.status);
}

// The same round trip in a home that has nothing yet (no ~/.local, no ~/.config): what the
// installation made to hold its folder, its menu files and the installer's folder, and what the
// work for the next login made, all go at that login, and the home is as it was.
TEST_F(RunsTest, ARoundTripThroughTheNextLoginLeavesABareHomeBare) {
    ASSERT_TRUE(QFile::copy("/usr/bin/sleep", pkg + "station"));
    writeFile(pkg + "Label.ini", "[Label]\r\n");
    writeDescription(kStationDescription);
    ASSERT_TRUE(QDir(folders.home).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(folders.home));
    const auto bare = kvtest::snapshot(folders.home);
    const QString app = folders.prg + "Station/";
    FakeView view;
    FakeRestarter restarter;
    {
        auto s = session();
        InstallChoices c;
        c.folder = s->folder;
        c.startMenu = true;
        ASSERT_EQ(Runs(*s, view, restarter).install(c), RunOutcome::Finished);
    }
    QProcess station;
    station.start(app + "station/station", {"300"});
    ASSERT_TRUE(station.waitForStarted());
    {
        auto u = session({app + "UNSETUP.INI"});
        Runs runs(*u, view, restarter);
        ASSERT_EQ(runs.uninstall(), RunOutcome::Finished);
        EXPECT_FALSE(runs.incomplete) << qPrintable(runs.errorLog);
        EXPECT_TRUE(runs.restartOffered);
    }
    station.kill();
    station.waitForFinished();
    EXPECT_EQ(Pending(*ctx).apply(), 0);
    EXPECT_EQ(kvtest::changes(bare, kvtest::snapshot(folders.home)), "");
}

// A program the run waits for ([RunProgram], as the Kelvara package makes its database): the
// run shows it as a step, and when it fails the installation is not complete, the last page names
// the step (the windows end with status 1); installing again runs it again and completes.
TEST_F(RunsTest, AProgramTheRunWaitsForIsAStepOfIt) {
    writeFile(pkg + "make-db", "#!/bin/sh\nexec test -e \"$1\"\n");
    QFile::setPermissions(pkg + "make-db", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString d = QString::fromUtf8(kDescription);
    d.replace("File5=(Sys)component.so,/S/R\n", "File5=(Sys)component.so,/S/R\nFile6=(App)make-db\n");
    d += QString::fromUtf8("[RunProgram]\nName1=データベースの作成\nFile1=(App)make-db,\"") + path("room") + "\"\n";
    writeDescription(d.toUtf8().constData());
    kv::setup::ProcessRunner runner;
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room ? "with room" : "without room");
        if (room) writeFile(path("room"), "");
        auto s = session();
        s->ctx->runner = &runner;
        FakeView view;
        FakeRestarter restarter;
        InstallChoices c;
        c.folder = s->folder;
        Runs runs(*s, view, restarter);
        ASSERT_EQ(runs.install(c), RunOutcome::Finished);
        EXPECT_EQ(runs.incomplete, !room);
        EXPECT_TRUE(view.status.contains(QString::fromUtf8("データベースの作成を行っています．．．") + (room ? "完了" : "失敗") + "\r\n"))
            << qPrintable(view.status);
        if (room) {
            EXPECT_EQ(runs.errorLog, "");
            EXPECT_TRUE(view.finalMessage.startsWith(QString::fromUtf8("インストールを完了しました。"))) << qPrintable(view.finalMessage);
        } else {
            EXPECT_TRUE(runs.errorLog.contains("<RunProgram> " + app() + "make-db \"" + path("room") + "\"\r\n" +
                                               QString::fromUtf8("プログラムが終了コード 1 で終了しました。")))
                << qPrintable(runs.errorLog);
            EXPECT_TRUE(view.finalMessage.startsWith(QString::fromUtf8("インストールは完了していません。次の処理が失敗しました。\r\n　・データベースの作成(1件)\r\n")))
                << qPrintable(view.finalMessage);
            EXPECT_EQ(view.finalButton, QString::fromUtf8("インストール終了(&E)"));
        }
    }
}
