// Another user at work beside the installation: a throw-away user of the machine owns or may
// write the folders around it, and a folder is swapped for a link while the uninstallation
// empties it. Nothing of the user's outside the installation goes, and the pages say why.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "installer/core/Errors.h"
#include "installer/core/WorkFolders.h"
#include "RunFixture.h"

using namespace kv::setup;
using kvtest::FakeRestarter;
using kvtest::FakeView;

namespace {

// A user of the machine made for one test and removed after it (root only).
class ThrowAwayUser {
public:
    ThrowAwayUser() {
        if (geteuid() != 0 || QStandardPaths::findExecutable("useradd").isEmpty()) return;
        name_ = QStringLiteral("kvt%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
        if (QProcess::execute("useradd", {"-M", "-N", "-r", "-s", "/usr/sbin/nologin", name_}) != 0) return;
        if (const passwd* pw = getpwnam(name_.toLatin1().constData())) uid_ = pw->pw_uid;
    }
    ~ThrowAwayUser() {
        if (!name_.isEmpty()) QProcess::execute("userdel", {name_});
    }
    bool made() const { return uid_ != 0; }
    uid_t uid() const { return uid_; }

private:
    QString name_;
    uid_t uid_ = 0;
};

const char* kPackage = R"([Title]
Setup=Shared
UnSetup=Shared
[Extend]
SetupSpeed=1
UnSetupOption=DeleteAll
[DefaultFolder]
Folder=(Prg)Shared
[MakeFolder]
Folder1=(App)
Folder2=(App)data
[CopyFile]
File1=(App)prog
File2=(App)notes.txt|data\notes.txt
)";

}  // namespace

class OtherUserTest : public kvtest::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        writeDescription(kPackage);
    }
    // A folder with its owner and mode (made when missing).
    void folder(const QString& p, uid_t owner, mode_t mode) {
        QDir().mkpath(p);
        ASSERT_EQ(chown(QFile::encodeName(p).constData(), owner, gid_t(-1)), 0) << qPrintable(p);
        ASSERT_EQ(chmod(QFile::encodeName(p).constData(), mode), 0) << qPrintable(p);
    }
};

// The folder and every folder above it: the user's (root's above it) and written by no one else,
// except a sticky folder like /tmp above it. The main page names the reason; so does the record.
TEST_F(OtherUserTest, AnotherUsersFolderIsNeverAnInstallationFolder) {
    ThrowAwayUser other;
    if (!other.made()) GTEST_SKIP() << "making a user of the machine needs root and useradd";
    const uid_t me = geteuid(), b = other.uid();
    folder(path("shared"), b, 0777);       // another user's folder that everyone writes
    folder(path("shared/kv"), me, 0755);   // ... with the user's own folder inside
    folder(path("theirs"), b, 0755);
    folder(path("theirs/kv"), me, 0755);
    folder(path("sticky"), 0, 01777);      // a shared folder like /tmp
    folder(path("sticky/kv"), me, 0755);
    folder(path("sticky/open"), me, 0777);
    folder(path("sticky/group"), me, 0775);
    folder(path("sticky/b"), b, 0755);
    folder(folders.prg + "mine", me, 0755);
    folder(folders.prg + "mine/open", me, 0757);
    const struct { QString folder; int expected; } cases[] = {
        {path("shared/new"), kUnsafeFolder},
        {path("shared/kv"), kUnsafeFolder},
        {path("theirs/kv"), kUnsafeFolder},
        {path("theirs/kv/deeper"), kUnsafeFolder},
        {path("sticky/kv"), kOk},
        {path("sticky/new"), kOk},
        {path("sticky/open"), kUnsafeFolder},
        {path("sticky/group"), kUnsafeFolder},
        {path("sticky/b"), kUnsafeFolder},
        {folders.prg + "mine", kOk},
        {folders.prg + "mine/open/kv", kUnsafeFolder},
    };
    auto s = session();
    for (const auto& c : cases) {
        EXPECT_EQ(s->ctx->guard.checkInstallFolder(c.folder), c.expected) << qPrintable(c.folder);
        EXPECT_EQ(s->folderProblem(c.folder).contains(QString::fromUtf8("ほかのユーザーも書き込めるフォルダ")), c.expected != kOk);
    }
    s.reset();
    const auto before = kvtest::snapshot(root);
    ui.shown.clear();
    EXPECT_EQ(installInto(path("shared/kv")), RunOutcome::Stopped);
    ASSERT_GE(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].text.contains(QString::fromUtf8("ほかのユーザーが、インストールしたプログラムを置き換えたり")))
        << qPrintable(ui.shown[0].text);
    EXPECT_EQ(kvtest::snapshot(root), before);

    // An installation whose folder another user takes over later is not uninstalled: the other
    // user could have swapped what the record names.
    folder(path("later"), me, 0755);
    ASSERT_EQ(installInto(path("later/kv")), RunOutcome::Finished) << qPrintable(lastLog);
    folder(path("later"), b, 0777);
    auto u = std::make_unique<Session>(QStringList{path("later/kv/UNSETUP.INI")}, pkg + "setup");
    EXPECT_FALSE(u->start());
    EXPECT_TRUE(u->error.contains(QString::fromUtf8("ほかのユーザーが所有するか書き込めるフォルダ"))) << qPrintable(u->error);
    EXPECT_TRUE(QFileInfo::exists(path("later/kv/prog")));
}

// The uninstallation empties a folder of the installation; before its first entry goes, the
// folder is swapped for a link to the home. The walk stays in the folder it opened, the link goes
// as a link, and the home keeps its files of the same names.
TEST_F(OtherUserTest, AFolderSwappedForALinkWhileItIsEmptiedIsNotFollowed) {
    const QString app = folders.prg + "Shared/";
    ASSERT_EQ(installInto(app), RunOutcome::Finished) << qPrintable(lastLog);
    const QString h = folders.home + '/';
    writeFile(h + ".bashrc", "the user's");
    writeFile(h + "projects/keep.txt", "the user's");
    for (const char* name : {".bashrc", "projects/keep.txt", "a1", "a2", "a3"}) writeFile(app + "data/" + name, "planted");
    auto homeBefore = kvtest::snapshot(folders.home);
    int swaps = 0;
    SetRemovalHook([&](const QString& entry) {
        if (swaps > 0 || !entry.startsWith(app + "data/")) return;
        ++swaps;
        ASSERT_TRUE(QDir().rename(app + "data", app + "moved"));
        ASSERT_TRUE(QFile::link(folders.home, app + "data"));
    });
    auto u = session({app + "UNSETUP.INI"});
    FakeView view;
    FakeRestarter restarter;
    Runs runs(*u, view, restarter);
    EXPECT_EQ(runs.uninstall(), RunOutcome::Finished);
    SetRemovalHook({});
    EXPECT_EQ(swaps, 1);
    auto homeAfter = kvtest::snapshot(folders.home);
    for (auto* snap : {&homeBefore, &homeAfter})
        for (auto it = snap->begin(); it != snap->end();)
            it = (folders.home + it.key() + '/').startsWith(app) || (folders.home + it.key()).startsWith(folders.win) ||
                         (folders.home + it.key() + '/') == folders.win
                     ? snap->erase(it) : std::next(it);
    EXPECT_EQ(homeAfter, homeBefore);
    EXPECT_FALSE(QFileInfo(app + "data").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(app + "moved/.bashrc"));
}

namespace {

// Answers the question "フォルダ作成" as the user would, but first lets another user act.
class RacingUi : public kvtest::FakeUi {
public:
    std::function<void()> before;
    int messageBox(const QString& text, const QString& caption, int flags) override {
        if (caption == QString::fromUtf8("フォルダ作成") && before) std::exchange(before, nullptr)();
        return FakeUi::messageBox(text, caption, flags);
    }
};

}  // namespace

// In a shared sticky folder another user makes a link to the user's own folder and the user types
// the link's path: another user's link anywhere on the path is refused (they could point it
// elsewhere later); the user's own link is followed, and the installation, its record and its
// launchers name the real folder.
TEST_F(OtherUserTest, AnotherUsersLinkOnThePathIsRefused) {
    ThrowAwayUser other;
    if (!other.made()) GTEST_SKIP() << "making a user of the machine needs root and useradd";
    const uid_t me = geteuid(), b = other.uid();
    writeDescription(kDescription);
    folder(path("sticky"), 0, 01777);
    folder(folders.home + "/Projects", me, 0700);
    writeFile(folders.home + "/Projects/mine.txt", "the user's");
    auto link = [&](const QString& at, const QString& to, uid_t owner) {
        ASSERT_TRUE(QFile::link(to, at)) << qPrintable(at);
        ASSERT_EQ(lchown(QFile::encodeName(at).constData(), owner, gid_t(-1)), 0);
    };
    link(path("sticky/Kelvara"), folders.home + "/Projects", b);
    link(path("sticky/theirs"), path("sticky"), b);
    link(path("sticky/own"), folders.home + "/Projects", me);
    link(path("sticky/chain"), path("sticky/Kelvara"), me);  // the user's link to theirs
    const struct { QString folder; int expected; } cases[] = {
        {path("sticky/Kelvara"), kForeignLink},
        {path("sticky/Kelvara/sub"), kForeignLink},
        {path("sticky/theirs/new"), kForeignLink},
        {path("sticky/chain"), kForeignLink},
        {path("sticky/own"), kOk},
        {path("sticky/own/sub"), kOk},
    };
    auto s = session();
    for (const auto& c : cases) {
        EXPECT_EQ(s->ctx->guard.checkInstallFolder(c.folder), c.expected) << qPrintable(c.folder);
        EXPECT_EQ(s->folderProblem(c.folder).contains(QString::fromUtf8("ほかのユーザーのシンボリックリンクを通るフォルダ")), c.expected == kForeignLink)
            << qPrintable(c.folder);
    }
    s.reset();
    const auto before = kvtest::snapshot(root);
    ui.shown.clear();
    EXPECT_EQ(installInto(path("sticky/Kelvara")), RunOutcome::Stopped);
    EXPECT_EQ(kvtest::snapshot(root), before);

    // The user's own link: the real folder is the installation folder everywhere.
    const QString real = folders.home + "/Projects/";
    {
        auto own = session();
        FakeView view;
        FakeRestarter restarter;
        InstallChoices c;
        c.folder = path("sticky/own");
        c.startMenu = true;
        Runs runs(*own, view, restarter);
        ASSERT_EQ(runs.install(c), RunOutcome::Finished) << qPrintable(runs.errorLog);
    }
    const kv::ini::IniFile rec(real + "UNSETUP.INI");
    EXPECT_EQ(rec.readString("SetupFolder", "Folder", {}), real);
    EXPECT_EQ(rec.readString("FoundFolder", "Folder1", {}), real);
    const QString launcher = QString::fromUtf8(readFile(folders.sta + "Fixture/Fixture.desktop"));
    EXPECT_TRUE(launcher.contains("Exec=" + real + "prog ")) << qPrintable(launcher);
    EXPECT_EQ(kv::ini::IniFile(folders.win + "TAVPKGS.INI").readString("FIXTURE", "Folder", {}), real);
}

// The folder passes the pages' check; then, before the run makes it, another user puts a link in
// its place. The run's own checks (when it starts, and by handles once the folder is made) refuse
// it, and nothing is written where the link leads.
TEST_F(OtherUserTest, ALinkPutInPlaceAfterThePagesCheckIsRefusedByTheRun) {
    ThrowAwayUser other;
    if (!other.made()) GTEST_SKIP() << "making a user of the machine needs root and useradd";
    const uid_t b = other.uid();
    folder(path("sticky"), 0, 01777);
    folder(path("elsewhere"), b, 0755);
    const QString chosen = path("sticky/kv");
    auto plant = [&] {
        ASSERT_TRUE(QFile::link(path("elsewhere"), chosen));
        ASSERT_EQ(lchown(QFile::encodeName(chosen).constData(), b, gid_t(-1)), 0);
    };
    for (const bool atQuestion : {false, true}) {
        QFile::remove(chosen);
        RacingUi racing;
        auto s = std::make_unique<Session>(QStringList{}, pkg + "setup");
        s->ctx->ui = &racing;
        ASSERT_TRUE(s->start());
        ASSERT_EQ(s->folderProblem(chosen), "");  // what the main page saw
        if (atQuestion) racing.before = plant;    // while the user answers "フォルダ作成"
        else plant();                             // between the main page and the run
        FakeView view;
        FakeRestarter restarter;
        InstallChoices c;
        c.folder = chosen;
        EXPECT_EQ(Runs(*s, view, restarter).install(c), RunOutcome::Stopped) << atQuestion;
        EXPECT_EQ(QDir(path("elsewhere")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList()) << atQuestion;
        EXPECT_FALSE(QFileInfo::exists(folders.win + "TAVPKGS.INI"));
    }
}

// The runtime folder is opened once and checked by what was opened; the lock and the work folders
// are made from that handle. Swapped for a link to another user's folder right after the check,
// it gets nothing through the link: the lock and the run's work folder lie in the folder that was
// checked, and go from there.
TEST_F(OtherUserTest, TheRuntimeFolderIsUsedByTheHandleThatWasChecked) {
    ThrowAwayUser other;
    if (!other.made()) GTEST_SKIP() << "making a user of the machine needs root and useradd";
    const QString run = path("run"), checked = path("run-checked"), theirs = path("theirs");
    folder(theirs, other.uid(), 0777);
    bool swapped = false;
    kv::file::SetRuntimeCheckedHook([&](const QString& dir) {
        if (dir != run) return;
        swapped = QFile::rename(run, checked) && QFile::link(theirs, run);
    });
    const Folders f = Folders::detect(pkg);
    kv::file::SetRuntimeCheckedHook({});
    ASSERT_TRUE(swapped);
    EXPECT_EQ(f.runtimeDir, run);
    RunLock lock(f);
    QString why;
    ASSERT_EQ(lock.take(&why), RunLock::Result::Taken) << qPrintable(why);
    const int work = OpenWorkFolders(f, &why);
    ASSERT_GE(work, 0) << qPrintable(why);
    const QString made = MakeRunFolder(f, work);
    close(work);
    ASSERT_TRUE(made.startsWith(run + "/kelvara-setup/TVTMP")) << qPrintable(made);
    const QString name = QFileInfo(CleanPath(made)).fileName();
    EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_TRUE(QFileInfo(checked + "/TAVSETUP.lock").isFile());
    EXPECT_TRUE(kv::file::IsPrivateFolder(checked + "/kelvara-setup/" + name));
    // The run's work folder goes by name (through the link nothing is found), the lock by the handle.
    QDir(checked + "/kelvara-setup/" + name).removeRecursively();
    QDir(checked + "/kelvara-setup/TVTMPtest").removeRecursively();
    lock.release();
    EXPECT_EQ(QDir(checked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(theirs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QFile::remove(run);
    QFile::rename(checked, run);
}
