// Runs that do not end as planned: an installation killed part of the way, whose next run takes
// over what it made, and a second installation of the same program into another folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include <QRandomGenerator>

#include "installer/core/Description.h"
#include "installer/core/Errors.h"
#include "RunFixture.h"
#include "tests/support/FullDisk.h"

using namespace kv::setup;
using kvtest::FakeRestarter;
using kvtest::FakeView;

namespace {

constexpr int kFiles = 40;

// After the killAfter-th copied file the run tells the test through a pipe and waits to be killed.
class StoppingView : public FakeView {
public:
    StoppingView(const QString& folder, int killAfter, int fd) : folder_(folder), killAfter_(killAfter), fd_(fd) {}
    void pause(int) override {
        if (QDir(folder_).entryList({"file*"}, QDir::Files).size() < killAfter_) return;
        const char ready = 'k';
        if (write(fd_, &ready, 1) != 1) _exit(3);
        for (;;) ::pause();
    }

private:
    QString folder_;
    int killAfter_, fd_;
};

}  // namespace

namespace {

// A file system of 256 KiB mounted over a folder for one test (root only).
struct SmallDisk {
    explicit SmallDisk(const QString& folder) : at(QFile::encodeName(CleanPath(folder))) {
        if (mount("tmpfs", at.constData(), "tmpfs", 0, "size=256k") != 0) error = errno;
    }
    ~SmallDisk() {
        if (mounted()) umount2(at.constData(), MNT_DETACH);
    }
    bool mounted() const { return error == 0; }
    QByteArray at;
    int error = 0;
};

}  // namespace

class InterruptedTest : public kvtest::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        QString d = QString::fromUtf8("[Title]\nProgram=Slow\nSetup=Slow\nUnSetup=Slow\n[Extend]\nSetupSpeed=1\n"
                                      "[DefaultFolder]\nFolder=(Prg)Slow\n[ProgramID]\nID=SLOW\n[MakeFolder]\n"
                                      "Folder1=(App)data\n[CopyFile]\n");
        for (int n = 1; n <= kFiles; ++n) {
            writeFile(pkg + QString("file%1").arg(n), QByteArray("file ") + QByteArray::number(n));
            d += QString("File%1=(App)file%1\n").arg(n);
        }
        writeDescription(d.toUtf8().constData());
        description = d;
    }
    QString description;
    QString slow() const { return folders.prg + "Slow/"; }
    // Installs into Slow/ through view, then hands the run to check.
    void installWith(FakeView& view, const std::function<void(const Runs&)>& check) {
        auto s = session();
        FakeRestarter restarter;
        InstallChoices c;
        c.folder = s->folder;
        Runs runs(*s, view, restarter);
        ASSERT_EQ(runs.install(c), RunOutcome::Finished);
        check(runs);
    }
    // The uninstallation by the record of Slow/ ends clean and leaves the programs' folder as it was.
    template <typename Snapshot>
    void uninstallLeaves(const Snapshot& before) {
        auto u = session({slow() + "UNSETUP.INI"});
        FakeView view;
        FakeRestarter restarter;
        Runs runs(*u, view, restarter);
        EXPECT_EQ(runs.uninstall(), RunOutcome::Finished);
        EXPECT_EQ(runs.errorLog, "");
        EXPECT_FALSE(QFileInfo::exists(slow()));
        EXPECT_EQ(kvtest::snapshot(folders.prg), before);
    }
};

// A real process installs and is killed (SIGKILL) after seven files. The next run finishes
// without finding its own files there, its record names all of them, and the uninstallation
// leaves nothing of the package.
TEST_F(InterruptedTest, AKilledRunIsTakenOverByTheNextOne) {
    const auto before = kvtest::snapshot(folders.prg);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        auto s = std::make_unique<Session>(QStringList{}, pkg + "setup");
        s->ctx->ui = &ui;
        if (!s->start()) _exit(2);
        StoppingView view(slow(), 7, ready[1]);
        FakeRestarter restarter;
        InstallChoices c;
        c.folder = s->folder;
        Runs(*s, view, restarter).install(c);
        _exit(1);  // never here: killed on the way
    }
    close(ready[1]);
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1) << "the installing process ended before its seventh file";
    close(ready[0]);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(QDir(slow()).entryList({"file*"}, QDir::Files).size(), 7);
    EXPECT_FALSE(QFileInfo::exists(slow() + "UNSETUP.INI"));

    ui.shown.clear();
    ASSERT_EQ(installInto(slow()), RunOutcome::Finished);
    EXPECT_EQ(lastLog, "");
    const kv::ini::IniFile rec(slow() + "UNSETUP.INI");
    EXPECT_EQ(NumberedValues(rec, "FoundFolder", "Folder"), QStringList());
    EXPECT_EQ(NumberedValues(rec, "DeleteFile", "File").size(), kFiles + 1);  // the record itself too
    EXPECT_EQ(NumberedValues(rec, "DeleteFolder", "Folder"), QStringList({slow() + "data/"}));
    EXPECT_EQ(QDir(folders.win).entryList({"UNFINISHED-*"}), QStringList());

    uninstallLeaves(before);
}

// A second installation of the same program into another folder is refused, naming the first
// and the command that uninstalls it; the package list, the uninstall entry and the first
// installation stay as they were. The same folder again, or another once the first is gone, is
// an installation like any other.
TEST_F(InterruptedTest, ASecondInstallationElsewhereIsRefusedNamingTheFirst) {
    ASSERT_EQ(installInto(slow()), RunOutcome::Finished);
    const QString other = folders.prg + "Again/";
    const auto before = kvtest::snapshot(folders.home);
    ui.shown.clear();
    EXPECT_EQ(installInto(other), RunOutcome::Stopped);
    ASSERT_GE(ui.shown.size(), 1);
    const QString text = ui.shown[0].text;
    EXPECT_TRUE(text.contains(QString::fromUtf8("このプログラムは、すでに次のフォルダにインストールされています。\r\n　") + slow())) << qPrintable(text);
    EXPECT_TRUE(text.contains(folders.win + "UNTAVSET.EXE \"" + slow() + "UNSETUP.INI\"")) << qPrintable(text);
    EXPECT_EQ(kvtest::snapshot(folders.home), before);
    auto s = session();
    EXPECT_EQ(s->folder, slow());  // the page offers the first folder
    EXPECT_EQ(s->folderProblem(slow()), "");
    EXPECT_FALSE(s->folderProblem(other).isEmpty());
    EXPECT_EQ(installInto(slow()), RunOutcome::Finished);

    auto u = session({slow() + "UNSETUP.INI"});
    FakeView view;
    FakeRestarter restarter;
    Runs(*u, view, restarter).uninstall();
    EXPECT_EQ(s->folderProblem(other), "");
    EXPECT_EQ(installInto(other), RunOutcome::Finished);
    EXPECT_EQ(kv::ini::IniFile(folders.win + "TAVPKGS.INI").readString("SLOW", "Folder", {}), other);
}

// Killed half way through a copy: the hidden new file beside its target was noted before a byte
// went into it, so the next run removes it, and the uninstallation then leaves nothing.
TEST_F(InterruptedTest, AFileCutShortByAKillIsRemovedByTheNextRun) {
    const auto before = kvtest::snapshot(folders.prg);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        SetCopyHook([&](const QString& temp) {
            if (!temp.contains("file5.")) return;
            if (write(ready[1], "k", 1) != 1) _exit(3);
            for (;;) ::pause();
        });
        auto s = std::make_unique<Session>(QStringList{}, pkg + "setup");
        s->ctx->ui = &ui;
        if (!s->start()) _exit(2);
        FakeView view;
        FakeRestarter restarter;
        InstallChoices c;
        c.folder = s->folder;
        Runs(*s, view, restarter).install(c);
        _exit(1);
    }
    close(ready[1]);
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1) << "the installing process ended before its fifth file";
    close(ready[0]);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const QStringList partial = QDir(slow()).entryList({".file5.*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(partial.size(), 1);

    ASSERT_EQ(installInto(slow()), RunOutcome::Finished) << qPrintable(lastLog);
    EXPECT_EQ(QDir(slow()).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
    uninstallLeaves(before);
}

// The record cannot be written: the installation stays noted as unfinished, so a second one into
// another folder is still refused, naming the first to be run again; run again there, it ends
// with its record like any other.
TEST_F(InterruptedTest, AnInstallationWithoutItsRecordStillKeepsASecondOneOut) {
    QDir().mkpath(slow() + "UNSETUP.INI");
    ASSERT_EQ(installInto(slow()), RunOutcome::Finished);
    ASSERT_FALSE(QFileInfo(slow() + "UNSETUP.INI").isFile());
    const QString other = folders.prg + "Again/";
    ui.shown.clear();
    EXPECT_EQ(installInto(other), RunOutcome::Stopped);
    ASSERT_GE(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].text.contains(QString::fromUtf8("このプログラムは、次のフォルダへのインストールが完了していません。\r\n　") + slow()))
        << qPrintable(ui.shown[0].text);
    EXPECT_FALSE(QFileInfo::exists(other));
    ASSERT_TRUE(QDir(slow() + "UNSETUP.INI").removeRecursively());
    ASSERT_EQ(installInto(slow()), RunOutcome::Finished);
    EXPECT_EQ(lastLog, "");
    EXPECT_TRUE(QFileInfo(slow() + "UNSETUP.INI").isFile());
    EXPECT_EQ(QDir(folders.win).entryList({"UNFINISHED-*"}), QStringList());
}

// On a disk that fills up a copy fails as a full disk, its partial file goes, and the last page
// says what to do: make room, then run again.
TEST_F(InterruptedTest, AFullDiskIsCalledAFullDisk) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const SmallDisk small(folders.prg);
    if (!small.mounted()) GTEST_SKIP() << "no tmpfs here: " << strerror(small.error);
    writeFile(pkg + "big", QByteArray(400 * 1024, 'x'));
    writeDescription((description + "File41=(App)big\n").toUtf8().constData());
    FakeView view;
    installWith(view, [&](const Runs& runs) {
        EXPECT_TRUE(runs.incomplete);
        EXPECT_TRUE(runs.errorLog.contains("<File> " + slow() + "big\r\n" + QString::fromUtf8("ディスクに十分な空き領域がありません。")))
            << qPrintable(runs.errorLog);
        EXPECT_FALSE(runs.errorLog.contains(QString::fromUtf8("アクセスが拒否されました。")));
        EXPECT_TRUE(view.finalMessage.contains(QString::fromUtf8("ディスクの空き容量が足りません。"))) << qPrintable(view.finalMessage);
        EXPECT_EQ(QDir(slow()).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
    });
}

// The installer's own folder fills up as the records are written: the uninstaller cannot be
// copied nor the uninstall entry made, each said as a full disk; the record, written elsewhere, is
// not said to be missing, and the last page names no command whose program is missing.
TEST_F(InterruptedTest, AFullDiskAtTheRecordsIsNamedAndNoMissingCommandOffered) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const SmallDisk small(folders.win);
    if (!small.mounted()) GTEST_SKIP() << "no tmpfs here: " << strerror(small.error);
    writeFile(pkg + "setup", QByteArray(64 * 1024, '#'));  // the uninstaller to be
    class FillingView : public FakeView {
    public:
        explicit FillingView(const QString& filler) : filler_(filler) {}
        void showStatus(const QString& text) override {
            FakeView::showStatus(text);
            if (filled_ || !text.contains(QString::fromUtf8("情報を更新しています"))) return;
            filled_ = true;
            QFile f(filler_);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
            const QByteArray block(1024, 'x');
            while (f.write(block) == block.size() && f.flush()) {}
        }
        QString filler_;
        bool filled_ = false;
    } view(folders.win + "filler");
    installWith(view, [&](const Runs& runs) {
        EXPECT_TRUE(runs.incomplete);
        EXPECT_TRUE(QFileInfo(slow() + "UNSETUP.INI").isFile());
        const QString full = QString::fromUtf8("ディスクに十分な空き領域がありません。");
        EXPECT_TRUE(runs.errorLog.contains("<SetupFile> " + folders.win + "UNTAVSET.EXE\r\n" + full)) << qPrintable(runs.errorLog);
        EXPECT_TRUE(runs.errorLog.contains("<SetupFile> " + folders.registryFolder() + "\r\n" + full)) << qPrintable(runs.errorLog);
        EXPECT_FALSE(runs.errorLog.contains("<UnSetupFile>"));
        EXPECT_FALSE(runs.errorLog.contains(QString::fromUtf8("アクセスが拒否されました。")));
        EXPECT_TRUE(view.finalMessage.contains(QString::fromUtf8("ディスクの空き容量が足りません。"))) << qPrintable(view.finalMessage);
        EXPECT_TRUE(view.finalMessage.contains(QString::fromUtf8("(UNTAVSET.EXE)をコピーできなかったため")));
        EXPECT_FALSE(view.finalMessage.contains(QString::fromUtf8("(UNSETUP.INI)を書き込めなかった")));
        EXPECT_FALSE(view.finalMessage.contains("UNTAVSET.EXE \""));
        EXPECT_FALSE(view.status.contains("UNTAVSET.EXE \""));
    });
}

namespace {

// Counts the moments of a run (each status shown, each copy begun, each entry removed inside a
// folder); with killAt set, the process kills itself (SIGKILL, nothing cleaned up) at that one.
struct Moments {
    static int& count() { static int n = 0; return n; }
    static int& killAt() { static int n = 0; return n; }
    static void tick() {
        if (++count() == killAt()) raise(SIGKILL);
    }
    static void watch() {
        count() = 0;
        SetCopyHook([](const QString&) { tick(); });
        SetRemovalHook([](const QString&) { tick(); });
    }
    static void unwatch() {
        SetCopyHook({});
        SetRemovalHook({});
    }
};

class MomentView : public FakeView {
public:
    void showStatus(const QString& text) override {
        FakeView::showStatus(text);
        Moments::tick();
    }
};

}  // namespace

class KilledRunTest : public InterruptedTest {
protected:
    void SetUp() override {
        InterruptedTest::SetUp();
        // A launcher in a submenu as well, and a home that holds nothing yet: no ~/.local,
        // ~/.config or ~/.odbc.ini.
        writeDescription((description.replace("[CopyFile]", "[ShortCut]\nMake1=(App)file1\nName1=(Sta)Slow\\Slow\n[CopyFile]"))
                             .toUtf8().constData());
        ASSERT_TRUE(QDir(folders.home).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folders.home));
        bare = kvtest::snapshot(folders.home);
    }
    void TearDown() override {
        Moments::unwatch();
        InterruptedTest::TearDown();
    }
    RunOutcome run(bool uninstalling) {
        FakeRestarter restarter;
        MomentView view;
        if (uninstalling) {
            auto u = std::make_unique<Session>(QStringList{slow() + "UNSETUP.INI"}, pkg + "setup");
            u->ctx->ui = &ui;
            if (!u->start()) return RunOutcome::Stopped;
            Runs runs(*u, view, restarter);
            const auto outcome = runs.uninstall();
            lastLog = runs.errorLog;
            lastIncomplete = runs.incomplete;
            return outcome;
        }
        auto s = std::make_unique<Session>(QStringList{}, pkg + "setup");
        s->ctx->ui = &ui;
        if (!s->start()) return RunOutcome::Stopped;
        InstallChoices c;
        c.folder = slow();
        c.startMenu = true;
        Runs runs(*s, view, restarter);
        const auto outcome = runs.install(c);
        lastLog = runs.errorLog;
        lastIncomplete = runs.incomplete;
        return outcome;
    }
    bool lastIncomplete = false;
    // The number of moments of a whole run, counted in this process.
    int momentsOf(bool uninstalling) {
        Moments::watch();
        Moments::killAt() = 0;
        EXPECT_EQ(run(uninstalling), RunOutcome::Finished);
        Moments::unwatch();
        return Moments::count();
    }
    // The run in a process of its own, killed at moment `at`; true when it was killed.
    bool killedAt(bool uninstalling, int at) {
        const pid_t child = fork();
        if (child == 0) {
            Moments::watch();
            Moments::killAt() = at;
            run(uninstalling);
            _exit(0);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
    // Rounds killed at random moments of a run of `moments`, each checked by round(at).
    void eachKill(int moments, const std::function<void(int at)>& round) {
        ASSERT_GT(moments, 10);
        constexpr int kKills = 10;
        for (int k = 0; k < kKills && !HasFailure(); ++k) {
            const int at = 1 + int(QRandomGenerator::global()->bounded(moments + 1));
            SCOPED_TRACE("killed at moment " + std::to_string(at) + " of " + std::to_string(moments));
            round(at);
        }
    }
    void expectInstalled() {
        EXPECT_EQ(lastLog, "");
        const kv::ini::IniFile rec(slow() + "UNSETUP.INI");
        EXPECT_EQ(NumberedValues(rec, "DeleteFile", "File").size(), kFiles + 1);
        EXPECT_EQ(NumberedValues(rec, "FoundFolder", "Folder"), QStringList());
        EXPECT_EQ(QDir(slow()).entryList({"file*"}, QDir::Files).size(), kFiles);
        EXPECT_EQ(QDir(folders.win).entryList({"UNFINISHED-*", "UNSETUP-*"}, QDir::Files), QStringList());
    }
    void expectNothingLeft() {
        EXPECT_EQ(kvtest::changes(bare, kvtest::snapshot(folders.home)), "");
        EXPECT_FALSE(QFileInfo::exists(folders.home + "/.odbc.ini"));
    }
    QMap<QString, QString> bare;
};

// kill -9 at moments spread over the whole uninstallation, each followed by the same command
// again: it finishes, and the home is as it was before the installation, byte for byte (the
// folders the installation made to hold its folder, its menu files and the installer's own
// folder included). A kill after the end leaves nothing to do.
TEST_F(KilledRunTest, AnUninstallationKilledAtAnyMomentIsFinishedByRunningItAgain) {
    ASSERT_EQ(run(false), RunOutcome::Finished);
    const int moments = momentsOf(true);
    expectNothingLeft();
    eachKill(moments, [&](int at) {
        ASSERT_EQ(run(false), RunOutcome::Finished);
        expectInstalled();
        const bool killed = killedAt(true, at);
        if (killed || QFileInfo::exists(slow() + "UNSETUP.INI")) {
            ui.shown.clear();
            const auto again = run(true);
            // Only a kill in the last steps leaves no record to run by; the folder is tidied all the same.
            if (again != RunOutcome::Finished) {
                EXPECT_FALSE(QFileInfo::exists(slow()));
            }
            for (const auto& shown : ui.shown) EXPECT_FALSE(shown.text.contains(QString::fromUtf8("iniファイル読み込み失敗")));
        }
        expectNothingLeft();
    });
}

// kill -9 at moments spread over the whole installation, each followed by the same installation
// again: it finishes without finding its own files there, and the uninstallation then leaves the
// home as it was.
TEST_F(KilledRunTest, AnInstallationKilledAtAnyMomentIsFinishedByRunningItAgain) {
    const int moments = momentsOf(false);
    ASSERT_EQ(run(true), RunOutcome::Finished);
    expectNothingLeft();
    eachKill(moments, [&](int at) {
        killedAt(false, at);
        ASSERT_EQ(run(false), RunOutcome::Finished);
        expectInstalled();
        ASSERT_EQ(run(true), RunOutcome::Finished);
        EXPECT_EQ(lastLog, "");
        expectNothingLeft();
    });
}

// An uninstallation killed after its record went, then an installation into the same folder
// instead of the uninstall command: what is left there is the earlier installation's (by the copy
// of the record the uninstallation kept), never taken for the user's, and the next uninstallation
// leaves the home as it was.
TEST_F(KilledRunTest, InstallingOverAnUnfinishedUninstallationTakesItsLeftoversAsItsOwn) {
    ASSERT_EQ(run(false), RunOutcome::Finished);
    const QString record = slow() + "UNSETUP.INI", kept = KeptRecordFile(folders, record);
    QFile(record).copy(kept);
    ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::remove(record));
    ASSERT_EQ(run(false), RunOutcome::Finished);
    expectInstalled();
    EXPECT_FALSE(QFileInfo::exists(kept));
    ASSERT_EQ(run(true), RunOutcome::Finished);
    EXPECT_EQ(lastLog, "");
    expectNothingLeft();
}

// An uninstallation lets go of its work folder (the copy of itself and of the record) and of the
// lock before its last page, so a kill there leaves nothing of the run.
TEST_F(KilledRunTest, AnUninstallationLeavesNoWorkFolderOrLockWhenItsLastPageShows) {
    ASSERT_EQ(run(false), RunOutcome::Finished);
    class LastPage : public FakeView {
    public:
        LastPage(const QString& work, const bool& released) : work_(work), released_(released) {}
        int finalPage(const QString& m, const QString& o1, const QString& o2, const QString& b) override {
            workFolders = QDir(work_).entryList({"TVTMP*"}, QDir::Dirs);
            releasedAtLastPage = released_;
            return FakeView::finalPage(m, o1, o2, b);
        }
        QString work_;
        const bool& released_;
        QStringList workFolders{"not shown"};
        bool releasedAtLastPage = false;
    };
    bool released = false;
    LastPage view(folders.work, released);
    FakeRestarter restarter;
    auto u = session({slow() + "UNSETUP.INI"});
    u->releaseRun = [&] { released = true; };
    EXPECT_EQ(QDir(folders.work).entryList({"TVTMP*"}, QDir::Dirs).size(), 1);  // this run's
    ASSERT_EQ(Runs(*u, view, restarter).uninstall(), RunOutcome::Finished);
    EXPECT_EQ(view.workFolders, QStringList());
    EXPECT_TRUE(view.releasedAtLastPage);
}

// A disk that is full before the installation starts (0 bytes free) or fills up on the way: the
// run ends unfinished, having made nothing it could not note first (at 0 bytes it makes nothing
// and leaves nothing); once there is room, installing again finishes it, with nothing of it taken
// for the user's, and the uninstallation leaves the home as it was.
TEST_F(KilledRunTest, AFullDiskIsFinishedByInstallingAgainOnceThereIsRoom) {
    kptest::FullDisk disk("2m");
    if (!disk.ready()) GTEST_SKIP() << qPrintable(disk.why());
    const QByteArray home = QFile::encodeName(folders.home);
    ASSERT_EQ(mount(QFile::encodeName(disk.path()).constData(), home.constData(), nullptr, MS_BIND, nullptr), 0) << strerror(errno);
    struct Unbind {
        QByteArray at;
        ~Unbind() { umount2(at.constData(), MNT_DETACH); }
    } unbind{home};
    bare = kvtest::snapshot(folders.home);
    const QString filler = disk.filePath(".filler");
    for (const qint64 room : {0, 4096, 16384, 65536, 131072}) {  // the package needs about 200 KiB
        SCOPED_TRACE("room: " + std::to_string(room) + " bytes");
        disk.fill();
        ASSERT_TRUE(QFile(filler).resize(std::max<qint64>(0, QFileInfo(filler).size() - room)));
        ui.shown.clear();
        const RunOutcome first = run(false);
        EXPECT_TRUE(first == RunOutcome::Stopped || lastIncomplete) << "a run on a full disk was told as complete";
        if (room == 0) {
            EXPECT_EQ(first, RunOutcome::Stopped);
            EXPECT_TRUE(std::any_of(ui.shown.begin(), ui.shown.end(), [](const kvtest::FakeUi::Shown& m) {
                return m.text.contains(QString::fromUtf8("ディスクの空き容量が足りません。"));
            })) << "the full disk is not named";
            auto left = kvtest::snapshot(folders.home);
            left.remove("/.filler");
            EXPECT_EQ(kvtest::changes(bare, left), "");
        } else if (first == RunOutcome::Finished) {
            EXPECT_TRUE(lastLog.contains(QString::fromUtf8("ディスクに十分な空き領域がありません。"))) << qPrintable(lastLog);
        }
        ASSERT_TRUE(QFile::remove(filler));
        ASSERT_EQ(run(false), RunOutcome::Finished);
        expectInstalled();
        ASSERT_EQ(run(true), RunOutcome::Finished);
        EXPECT_EQ(lastLog, "");
        expectNothingLeft();
    }
}
