// Runs whose writes fail on the way: a registry hive, the package list or a copy that cannot be
// written is a failed step (or stops the run before it changes anything), never a success.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <QProcess>

#include "installer/core/Registry.h"
#include "RunFixture.h"
#include "tests/support/FullDisk.h"

using namespace kv::setup;
using kvtest::FakeRestarter;
using kvtest::FakeView;

namespace {

// `from` mounted at `at` until the end of the scope (root only). A file mounted over itself
// reads as before, but nothing can take its name, so a write that replaces it whole fails; a
// small disk mounted at a folder fills up under it.
struct BindMount {
    BindMount(const QString& from, const QString& onto) : at(QFile::encodeName(CleanPath(onto))) {
        if (mount(QFile::encodeName(from).constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0) error = errno;
    }
    ~BindMount() {
        if (error == 0) umount2(at.constData(), MNT_DETACH);
    }
    QByteArray at;
    int error = 0;
};
struct HeldFile : BindMount {
    explicit HeldFile(const QString& file) : BindMount(file, file) {}
};

class RunsWithFailedWritesTest : public kvtest::RunTest {
protected:
    QString uninstallEntry() const { return kUninstallRoot + QString::fromUtf8("\\Fixture 表示ポート"); }
    // The uninstallation by the record; its last page in lastView.
    std::unique_ptr<Runs> uninstall() {
        lastView = FakeView{};
        lastView.sharedAnswers = {"Yes"};
        uninstalling = session({record()});
        auto runs = std::make_unique<Runs>(*uninstalling, lastView, restarter);
        EXPECT_EQ(runs->uninstall(), RunOutcome::Finished);
        return runs;
    }
    FakeView lastView;
    FakeRestarter restarter;
    std::unique_ptr<Session> uninstalling;
};

}  // namespace

// A registry change the uninstallation cannot write leaves it incomplete, naming each key left.
TEST_F(RunsWithFailedWritesTest, AnUninstallationWhoseRegistryCannotBeWrittenIsIncomplete) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    const struct {
        Root held;
        QStringList failed;  // the keys named as left
    } cases[] = {
        {Root::LocalMachine, {"(Local)SOFTWARE\\Kelvara\\Fixture\r\n", "(Local)" + kUninstallRoot + "\\Fixture"}},
        {Root::ClassesRoot, {"(Class).kvf\r\n", "(Class)kvf_auto_file\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failed.first().toStdString());
        QDir(app()).removeRecursively();
        QDir(folders.win).removeRecursively();
        installFixture();
        const HeldFile held(ctx->registry.hivePath(c.held));
        ASSERT_EQ(held.error, 0) << strerror(held.error);
        const std::unique_ptr<Runs> runs = uninstall();
        EXPECT_TRUE(runs->incomplete);
        for (const QString& key : c.failed)
            EXPECT_TRUE(runs->errorLog.contains("<Registry> " + key)) << qPrintable(key) << '\n' << qPrintable(runs->errorLog);
        EXPECT_TRUE(lastView.finalMessage.startsWith(QString::fromUtf8(
            "アンインストールは完了していません。次の処理が失敗しました。\r\n　・レジストリの削除(2件)\r\n")))
            << qPrintable(lastView.finalMessage);
        EXPECT_EQ(lastView.finalButton, QString::fromUtf8("アンインストール終了(&E)"));
    }
}

// After a step that failed (a registry hive that cannot be written, a file of the user's left in
// the installation folder) the record, or at least the copy the uninstallation keeps, stays: the
// last page names the same command, and once the cause is gone that command finishes the
// uninstallation, leaving nothing of the installation or the installer.
TEST_F(RunsWithFailedWritesTest, AFailedUninstallationIsFinishedByTheSameCommand) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    const QString kept = KeptRecordFile(folders, record());
    const struct {
        const char* what;
        std::function<std::function<void()>()> cause;  // makes the cause; gives what takes it away
        bool recordStays;
    } cases[] = {
        {"a hive that cannot be written",
         [&]() -> std::function<void()> {
             auto held = std::make_shared<HeldFile>(ctx->registry.hivePath(Root::LocalMachine));
             EXPECT_EQ(held->error, 0) << strerror(held->error);
             return [held]() mutable { held.reset(); };
         },
         true},
        {"a file of the user's in the installation folder",
         [&]() -> std::function<void()> {
             writeFile(app() + "mine.txt", "the user's");
             return [&] { QFile::remove(app() + "mine.txt"); };
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(app()).removeRecursively();
        QDir(folders.win).removeRecursively();
        installFixture();
        std::function<void()> takeAway = c.cause();
        {
            const std::unique_ptr<Runs> runs = uninstall();
            EXPECT_TRUE(runs->incomplete);
        }
        EXPECT_EQ(QFileInfo(record()).isFile(), c.recordStays);
        EXPECT_TRUE(QFileInfo(kept).isFile());
        EXPECT_TRUE(lastView.finalMessage.contains(QString::fromUtf8("もう一度次のコマンドを実行すると、残りの処理を行ってアンインストールを完了します。\r\n") +
                                                   UninstallCommand(folders, record())))
            << qPrintable(lastView.finalMessage);
        takeAway();
        {
            const std::unique_ptr<Runs> runs = uninstall();
            EXPECT_EQ(runs->errorLog, "");
            EXPECT_FALSE(runs->incomplete);
        }
        EXPECT_EQ(lastView.finalMessage, QString::fromUtf8("アンインストールを完了しました。"));
        EXPECT_FALSE(QFileInfo::exists(app()));
        EXPECT_FALSE(QFileInfo::exists(folders.win)) << qPrintable(QDir(folders.win).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' '));
    }
}

// Keys already gone are no failure.
TEST_F(RunsWithFailedWritesTest, RegistryKeysAlreadyGoneAreNoFailure) {
    installFixture();
    ASSERT_TRUE(ctx->registry.deleteKey(Root::LocalMachine, "SOFTWARE\\Kelvara\\Fixture"));
    ASSERT_TRUE(ctx->registry.deleteKey(Root::ClassesRoot, "kvf_auto_file"));
    const std::unique_ptr<Runs> runs = uninstall();
    EXPECT_FALSE(runs->incomplete);
    EXPECT_EQ(runs->errorLog, "");
    EXPECT_FALSE(QFileInfo::exists(app()));
    EXPECT_FALSE(ctx->registry.keyExists(Root::LocalMachine, uninstallEntry()));
}

// The package list that cannot be rewritten without the installation, a file the installer may
// not replace or on a full disk: a failed step.
TEST_F(RunsWithFailedWritesTest, APackageListThatMayNotBeReplacedIsAFailedStep) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    const QString list = folders.win + "TAVPKGS.INI";
    installFixture();
    const HeldFile held(list);
    ASSERT_EQ(held.error, 0) << strerror(held.error);
    const std::unique_ptr<Runs> runs = uninstall();
    EXPECT_TRUE(runs->incomplete);
    EXPECT_TRUE(runs->errorLog.contains("<SetupFile> " + list + "\r\n")) << qPrintable(runs->errorLog);
    EXPECT_TRUE(lastView.finalMessage.contains(QString::fromUtf8("　・記録の更新(1件)\r\n"))) << qPrintable(lastView.finalMessage);
}

TEST_F(RunsWithFailedWritesTest, APackageListOnAFullDiskIsAFailedStep) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    const QString list = folders.win + "TAVPKGS.INI";
    // The installer's folder full, its copy of the record kept already (as a run killed later left it).
    installFixture();
    writeFile(list, readFile(list) + "[OTHER]\r\nFolder=" + folders.prg.toUtf8() + "Other/\r\n");  // what stays needs room
    writeFile(KeptRecordFile(folders, record()), readFile(record()));
    QFile::setPermissions(KeptRecordFile(folders, record()), QFile::ReadOwner | QFile::WriteOwner);
    kptest::FullDisk disk("2m");
    if (!disk.ready()) GTEST_SKIP() << qPrintable(disk.why());
    ASSERT_EQ(QProcess::execute("cp", {"-a", folders.win + ".", disk.path()}), 0);
    const BindMount bound(disk.path(), folders.win);
    ASSERT_EQ(bound.error, 0) << strerror(bound.error);
    disk.fill();
    const std::unique_ptr<Runs> runs = uninstall();
    EXPECT_TRUE(runs->incomplete);
    EXPECT_TRUE(runs->errorLog.contains("<SetupFile> " + list + "\r\n" + QString::fromUtf8("ディスクに十分な空き領域がありません。")))
        << qPrintable(runs->errorLog);
    EXPECT_TRUE(lastView.finalMessage.contains(QString::fromUtf8("　・記録の更新(1件)\r\n"))) << qPrintable(lastView.finalMessage);
}

// Without its kept copy of the record a run killed later could not be finished: the
// uninstallation says so and removes nothing.
TEST_F(RunsWithFailedWritesTest, AnUninstallationThatCannotKeepItsRecordRemovesNothing) {
    installFixture();
    const QString kept = KeptRecordFile(folders, record());
    QDir().mkpath(kept);  // a folder where the copy goes
    const auto before = kvtest::snapshot(folders.home);
    FakeView view;
    FakeRestarter restarter;
    auto u = session({record()});
    ui.shown.clear();
    Runs runs(*u, view, restarter);
    EXPECT_EQ(runs.uninstall(), RunOutcome::Stopped);
    ASSERT_FALSE(ui.shown.isEmpty());
    // A folder in its place is no copy to read or to write over: named, with the reason.
    EXPECT_TRUE(ui.shown.last().text.contains(QString::fromUtf8("ファイル「") + kept + QString::fromUtf8("」を読み込めません: ファイルの代わりにフォルダがあります")))
        << qPrintable(ui.shown.last().text);
    EXPECT_TRUE(ui.shown.last().text.contains(QString::fromUtf8("アンインストール情報の控えを読めないため、何も削除せずにアンインストールを中止します。")))
        << qPrintable(ui.shown.last().text);
    EXPECT_EQ(ui.shown.last().caption, QString::fromUtf8("致命的エラー"));
    u.reset();
    EXPECT_EQ(kvtest::changes(before, kvtest::snapshot(folders.home)), "");
    EXPECT_TRUE(ctx->registry.keyExists(Root::LocalMachine, uninstallEntry()));
}

// An association the installation cannot write is a failed step; the installation is not
// complete.
TEST_F(RunsWithFailedWritesTest, AnAssociationThatCannotBeWrittenIsAFailedStep) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    ASSERT_TRUE(ctx->registry.setValue(Root::ClassesRoot, ".txt", {}, RegValue::str("txtfile")));
    const HeldFile held(ctx->registry.hivePath(Root::ClassesRoot));
    ASSERT_EQ(held.error, 0) << strerror(held.error);
    FakeView view;
    FakeRestarter restarter;
    auto s = session();
    InstallChoices c;
    c.folder = s->folder;
    Runs runs(*s, view, restarter);
    ASSERT_EQ(runs.install(c), RunOutcome::Finished);
    EXPECT_TRUE(runs.incomplete);
    EXPECT_TRUE(runs.errorLog.contains("<Relate> (Class).kvf\r\n")) << qPrintable(runs.errorLog);
    EXPECT_TRUE(view.finalMessage.startsWith(QString::fromUtf8("インストールは完了していません。次の処理が失敗しました。\r\n　・関連付けの設定(1件)\r\n")))
        << qPrintable(view.finalMessage);
    EXPECT_TRUE(view.status.contains(QString::fromUtf8("関連付けを設定しています．．．一部失敗\r\n"))) << qPrintable(view.status);
}

// An uninstallation killed after its record went is finished by the copy it kept; with no room
// to copy that into the work folder, the full disk is named, and nothing is taken as already
// done (nor the installer's folder tidied away).
TEST_F(RunsWithFailedWritesTest, ACopyOfTheRecordThatCannotBeWrittenIsAFullDiskNotACompletedRun) {
    kptest::FullDisk disk("256k");
    if (!disk.ready()) GTEST_SKIP() << qPrintable(disk.why());
    installFixture();
    const QString kept = KeptRecordFile(folders, record());
    writeFile(kept, readFile(record()));
    QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QDir(app()).removeRecursively());
    QDir().mkpath(folders.work);
    const BindMount bound(disk.path(), folders.work);
    ASSERT_EQ(bound.error, 0) << strerror(bound.error);
    disk.fill();
    const auto before = kvtest::snapshot(folders.win);
    {
        Session u({record()}, pkg + "setup");
        u.ctx->ui = &ui;
        EXPECT_FALSE(u.start());
        EXPECT_TRUE(u.error.contains(QString::fromUtf8("ディスクに十分な空き領域がありません。"))) << qPrintable(u.error);
        EXPECT_FALSE(u.error.contains(QString::fromUtf8("すでに完了"))) << qPrintable(u.error);
    }
    EXPECT_EQ(kvtest::changes(before, kvtest::snapshot(folders.win)), "");
    EXPECT_TRUE(QFileInfo(kept).isFile());
}
