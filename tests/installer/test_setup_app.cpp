#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "installer/app/Windows.h"
#include "installer/core/Process.h"
#include "platform/file/runtimedir.h"
#include "RunFixture.h"
#include "tests/support/SpokenNames.h"
#include "tests/support/TabStops.h"
#include "tests/support/TestTime.h"

#include "SetupWindowFixture.h"

using namespace kv::setup;

TEST_F(SetupWindowTest, WithoutLicenceAndReadmeTheSecondClickShowsTheMainPage) {
    open();
    EXPECT_TRUE(shown(dlg->fraTitle));
    EXPECT_FALSE(shown(dlg->grpMessage));
    EXPECT_EQ(dlg->btnEvent->text(), QString::fromUtf8("インストール続行(&C)"));
    EXPECT_TRUE(dlg->lblTitleMessage->text().startsWith(QString::fromUtf8("　Fixture インストールプログラムへようこそ。")));
    dlg->btnEvent->click();
    EXPECT_FALSE(shown(dlg->fraTitle));
    EXPECT_TRUE(shown(dlg->grpMessage) && shown(dlg->grpSetupFolder) && shown(dlg->grpOption));
    EXPECT_EQ(dlg->btnEvent->text(), QString::fromUtf8("インストール開始(&S)"));
    EXPECT_TRUE(dlg->btnEvent->isEnabled());
    EXPECT_TRUE(dlg->chkSCutStartMenu->isChecked() && dlg->chkSCutDesktop->isChecked());
    EXPECT_FALSE(dlg->chkSCutStartUp->isEnabled());
    EXPECT_TRUE(dlg->grpSetupFolder->title().startsWith(QString::fromUtf8("インストールフォルダ(空き容量：")));
    EXPECT_TRUE(actions.isEmpty());
    dlg->btnEvent->click();
    EXPECT_EQ(actions, QList<PageFlow::Action>({PageFlow::Action::Install}));
}

// With the same word for both, a caption cannot tell the start of an installation from that of
// an uninstallation: the flow's state does.
TEST_F(SetupWindowTest, EqualWordsStillInstall) {
    QString d = QString::fromUtf8(kDescription);
    d.replace("[Extend]\n", QString::fromUtf8("[Extend]\nSetupString=セットアップ\nUnSetupString=セットアップ\n"));
    writeDescription(d.toUtf8().constData());
    open();
    dlg->btnEvent->click();
    EXPECT_EQ(dlg->btnEvent->text(), QString::fromUtf8("セットアップ開始(&S)"));
    dlg->btnEvent->click();
    EXPECT_EQ(actions, QList<PageFlow::Action>({PageFlow::Action::Install}));
}

TEST_F(SetupWindowTest, LicencePageAndLeavingWithoutAQuestion) {
    writeFile(pkg + "EULA.TXT", kv::text::toCp932Lossy(QString::fromUtf8("使用許諾契約書の本文")));
    withSection("[EULA]\nFile=\\EULA.TXT");
    open();
    dlg->btnEvent->click();
    EXPECT_TRUE(shown(dlg->fraReadme));
    EXPECT_EQ(dlg->fraReadme->title(), QString::fromUtf8("使用許諾契約書"));
    EXPECT_EQ(dlg->txtReadme->toPlainText(), QString::fromUtf8("使用許諾契約書の本文"));
    EXPECT_EQ(dlg->btnEvent->text(), QString::fromUtf8("同意する(&A)"));
    EXPECT_FALSE(dlg->btnEvent->isEnabled());
    dlg->chkEULARead->click();
    EXPECT_TRUE(dlg->btnEvent->isEnabled());
    dlg->chkEULARead->click();
    EXPECT_FALSE(dlg->btnEvent->isEnabled());
    EXPECT_EQ(dlg->btnEnd->text(), QString::fromUtf8("同意しない(&N)"));
    dlg->btnEnd->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_TRUE(ui.shown.isEmpty());
}

TEST_F(SetupWindowTest, LeavingTheMainPageAsksFirst) {
    open();
    dlg->btnEvent->click();
    ui.answers = {kIdNo};
    dlg->show();
    dlg->btnEnd->click();
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].text, QString::fromUtf8("インストール/アンインストールは終了していません。\r\n終了してもよろしいですか？"));
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(SetupWindowTest, CheckerRunsOnEveryLaterClickAndAStaleResultNeverPasses) {
    const QString result = folders.win + "TVRESULT.INI";
    writeFile(pkg + "check.sh", QStringLiteral("#!/bin/sh\necho x >> '%1'\nprintf '[CheckResult]\\r\\nResult=ContinueInstall\\r\\n' > '%2'\n")
                                    .arg(path("checks.txt"), result).toUtf8());
    QFile(pkg + "check.sh").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(pkg + "README.TXT", "readme");
    withSection("[Readme]\nFile=README.TXT\nTitle=はじめに");
    {
        QString text = kv::text::fromCp932(readFile(pkg + "SETUP.INI"));
        text.replace("[Extend]\r\n", "[Extend]\r\nInstallChecker=check.sh\r\n");
        QByteArray bytes;
        kv::text::toCp932(text, bytes);
        writeFile(pkg + "SETUP.INI", bytes);
    }
    open();
    EXPECT_FALSE(QFileInfo::exists(path("checks.txt")));  // not before the title page
    dlg->btnEvent->click();  // → readme
    EXPECT_EQ(dlg->fraReadme->title(), QString::fromUtf8("はじめに"));
    dlg->btnEvent->click();  // → main page
    dlg->btnEvent->click();  // start
    EXPECT_EQ(readFile(path("checks.txt")), "x\nx\nx\n");
    EXPECT_FALSE(QFileInfo::exists(result));  // read and removed
    EXPECT_EQ(actions.size(), 1);

    // A checker that leaves no result, with an old "ContinueInstall" lying there: refused.
    writeFile(pkg + "check.sh", "#!/bin/sh\nexit 0\n");
    writeFile(result, "[CheckResult]\r\nResult=ContinueInstall\r\n");
    actions.clear();
    open();
    dlg->btnEvent->click();
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].caption, QString::fromUtf8("警告"));
    EXPECT_TRUE(ui.shown[0].text.startsWith(QString::fromUtf8("インストールチェック機能により、インストールは続行不可能と判断されました。")));
    EXPECT_FALSE(dlg->btnEvent->isEnabled());
    EXPECT_TRUE(dlg->btnEnd->isEnabled());
    dlg->btnEvent->click();
    EXPECT_TRUE(actions.isEmpty());
}

TEST_F(SetupWindowTest, UninstallModeShowsTheRecordsChoices) {
    {
        auto i = session();
        kvtest::FakeView view;
        ASSERT_EQ(install(*i, view, restarter), RunOutcome::Finished);
    }
    open({app() + "UNSETUP.INI"});
    EXPECT_TRUE(shown(dlg->grpMessage));
    EXPECT_EQ(dlg->btnEvent->text(), QString::fromUtf8("アンインストール開始(&S)"));
    EXPECT_EQ(dlg->txtFolder->text(), app());
    EXPECT_TRUE(dlg->txtFolder->isReadOnly());
    EXPECT_EQ(dlg->chkSCutDesktop->text(), QString::fromUtf8("*.INIファイル"));
    EXPECT_FALSE(dlg->chkSCutDesktop->isChecked());
    EXPECT_TRUE(dlg->chkOverWrite->isHidden());
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Fixture 表示ポート"));
    dlg->btnEvent->click();
    EXPECT_EQ(actions, QList<PageFlow::Action>({PageFlow::Action::Uninstall}));
}

// The environment of the tests' build of setup, in the sandbox, without a screen.
static QProcessEnvironment sandboxedEnvironment(const QString& root) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVARA_SETUP_ROOT", root);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

TEST_F(SetupWindowTest, ASecondInstanceEndsAtOnce) {
    QDir().mkpath(path("run"));
    QLockFile held(path("run/TAVSETUP.lock"));
    ASSERT_TRUE(held.tryLock(0));
    const QProcessEnvironment env = sandboxedEnvironment(root);
    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    second.start(SETUP_PROGRAM, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);  // it did nothing
    EXPECT_LT(t.elapsed(), 5000);
    // Without the lock held the installer stays up, showing its windows.
    held.unlock();
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(SETUP_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted());
    EXPECT_FALSE(first.waitForFinished(1500));
    first.kill();
    first.waitForFinished();
}

// A runtime folder others may write is not used: a lock put there by another user stops nothing,
// and the installer shows its windows.
TEST_F(SetupWindowTest, ALockInARuntimeFolderOthersMayWriteStopsNothing) {
    QDir().mkpath(path("run"));
    ASSERT_EQ(chmod(QFile::encodeName(path("run")).constData(), 01777), 0);
    QLockFile held(path("run/TAVSETUP.lock"));
    ASSERT_TRUE(held.tryLock(0));
    QProcess setup;
    setup.setProcessEnvironment(sandboxedEnvironment(root));
    setup.start(SETUP_PROGRAM, {});
    ASSERT_TRUE(setup.waitForStarted());
    EXPECT_FALSE(setup.waitForFinished(testsupport::waitMs(1500)));
    setup.kill();
    setup.waitForFinished();
    // Its work folder is in the user's cache, made private, and none in the shared folder.
    EXPECT_EQ(QDir(path("run/kelvara-setup")).entryList({"TVTMP*"}, QDir::Dirs), QStringList({"TVTMPtest"}));
    EXPECT_TRUE(kv::file::IsPrivateFolder(path("home/.cache/kelvara-setup")));
    EXPECT_EQ(QDir(path("home/.cache/kelvara-setup")).entryList({"TVTMP*"}, QDir::Dirs).size(), 1);
}

// Only the tests' build takes a sandbox from the environment: the shipped program has no switch
// that moves its folders or lifts the refusal of root.
TEST(ShippedSetup, ObeysNoTestSwitch) {
    for (const auto& [program, expected] : {std::pair{SHIPPED_PROGRAM, false}, std::pair{SETUP_PROGRAM, true}}) {
        QFile f(QString::fromUtf8(program));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << program;
        EXPECT_EQ(f.readAll().contains("KELVARA_SETUP_ROOT"), expected) << program;
    }
}

namespace {
// Clicks through what a run waits for: "次へ(&N)", the failure details, the final page's button,
// the shared-file question ("はい(&Y)").
class Driver : public QObject {
public:
    // `byReturn`: the final page is left by Return on what has the keyboard there.
    explicit Driver(TfrmMain& d, bool byReturn = false) : d_(d), byReturn_(byReturn) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            QPushButton* next = d_.frmStatus->btnAbort;
            if (d_.frmCustomDlg->isVisible()) d_.frmCustomDlg->btnYes->click();
            else if (next->isEnabled() && next->text() == QString::fromUtf8("次へ(&N)")) next->click();
            else if (!d_.fraReadme->isHidden() && d_.btnEvent->isEnabled() && d_.btnEvent->text() == QString::fromUtf8("続行(&C)"))
                d_.btnEvent->click();  // the failure details
            else if (!d_.fraSelectType->isHidden() && d_.btnEvent->isEnabled()) {
                finalText = d_.lblSelectTypeMsg->text();
                if (byReturn_ && !returnSent) {
                    returnSent = true;
                    finalFocus = d_.focusWidget();
                    QTest::keyClick(finalFocus ? finalFocus : static_cast<QWidget*>(&d_), Qt::Key_Return);
                } else {
                    returnIgnored = byReturn_;
                    d_.btnEvent->click();
                }
            }
        });
        timer_.start();
    }
    QString finalText;
    QWidget* finalFocus = nullptr;
    bool returnSent = false;
    bool returnIgnored = false;
private:
    TfrmMain& d_;
    bool byReturn_;
    QTimer timer_;
};

// Runs programs at once and waits for them, so that what a run starts has finished.
class WaitingRunner : public ProgramRunner {
public:
    int run(const QString& program, const QStringList& args, bool) override {
        started << program;
        return QProcess::execute(program, args) == 0 ? 0 : 5;
    }
    int open(const QString& path, const QStringList& args) override { return run(path, args, true); }
    QStringList started;
};
}  // namespace

TEST_F(SetupWindowTest, WholeRunsThroughTheWindows) {
    const auto before = kvtest::snapshot(folders.prg);
    open();
    dlg->onAction = nullptr;
    {
        Driver driver(*dlg);
        dlg->btnEvent->click();
        dlg->btnEvent->click();  // the run, to its end
        EXPECT_EQ(driver.finalText, QString::fromUtf8("インストールを完了しました。\n\n【アンインストールするには、次のコマンドを実行してください。】\n") +
                                        folders.win + "UNTAVSET.EXE \"" + app() + "UNSETUP.INI\"");
    }
    EXPECT_EQ(dlg->lastOutcome, RunOutcome::Finished);
    EXPECT_FALSE(dlg->lastIncomplete);
    EXPECT_EQ(dlg->exitStatus(), 0);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_TRUE(dlg->frmStatus->lblMessage->text().contains(QString::fromUtf8("【処理完了】")));
    ASSERT_TRUE(QFileInfo::exists(app() + "UNSETUP.INI"));

    open({app() + "UNSETUP.INI"});
    dlg->onAction = nullptr;
    dlg->show();  // as the program shows it: its buttons' default is settled at the first page
    Driver again(*dlg, true);  // the last page starts on its choice, and Return there ends it
    dlg->btnEvent->click();
    EXPECT_EQ(dlg->lastOutcome, RunOutcome::Finished);
    EXPECT_EQ(again.finalText, QString::fromUtf8("アンインストールを完了しました。"));
    EXPECT_EQ(dlg->exitStatus(), 0);
    EXPECT_EQ(again.finalFocus, static_cast<QWidget*>(dlg->optSelectType1));
    EXPECT_TRUE(again.returnSent);
    EXPECT_FALSE(again.returnIgnored);
    EXPECT_EQ(kvtest::snapshot(folders.prg), before);
}

// A run with a failed copy: the windows keep the last page's word (the installer ends with status 1).
TEST_F(SetupWindowTest, AnIncompleteInstallationEndsWithAFailure) {
    QFile::remove(pkg + "notes.txt");
    open();
    dlg->onAction = nullptr;
    Driver driver(*dlg);
    dlg->btnEvent->click();
    dlg->btnEvent->click();
    EXPECT_EQ(dlg->lastOutcome, RunOutcome::Finished);
    EXPECT_TRUE(dlg->lastIncomplete);
    EXPECT_EQ(dlg->exitStatus(), 1);
    EXPECT_TRUE(driver.finalText.startsWith(QString::fromUtf8("インストールは完了していません。"))) << qPrintable(driver.finalText);
    EXPECT_FALSE(dlg->frmStatus->lblMessage->text().contains(QString::fromUtf8("【処理完了】")));
}

// The package the build lays out beside the staged installer: Kelvara installs into the
// user's programs folder with its menu entries and its new database, and goes again, leaving the
// home as it was: also when the programs it starts (the barcode maker's registration) have no
// runtime folder of the user's to use, since registering makes no lock and no ~/.cache.
TEST_F(SetupWindowTest, KelvaraPackageInstallsAndUninstalls) {
    const QString stage = QStringLiteral(KELVARA_STAGE_SETUP "/");
    if (!QFileInfo::exists(stage + "SETUP.INI")) GTEST_SKIP() << "the package is not staged";
    QDir().mkpath(folders.dsk);
    QDir().mkpath(folders.smn);
    QDir().mkpath(folders.dataHome + "/dbus-1/services");  // the user's bus services, shared with other programs
    for (const QString& f : {folders.sys, folders.win, folders.prg, folders.sup}) ASSERT_TRUE(QDir().rmdir(f)) << qPrintable(f);
    ASSERT_FALSE(QFileInfo::exists(folders.cacheHome));
    const auto before = kvtest::snapshot(folders.home);
    for (const QString& f : QDir(stage).entryList(QDir::Files)) {
        QFile::remove(pkg + f);
        ASSERT_TRUE(QFile::copy(stage + f, pkg + f)) << qPrintable(f);
    }
    const QString othersRuntime = path("others-run");
    QDir().mkpath(othersRuntime);
    const bool given = geteuid() == 0 && chown(QFile::encodeName(othersRuntime).constData(), 65534, gid_t(-1)) == 0 &&
                       chmod(QFile::encodeName(othersRuntime).constData(), 0700) == 0;
    const struct { const char* what; QString runtime; bool unset; } runtimes[] = {
        {"the user's runtime folder", path("run"), false},
        {"no runtime folder", {}, true},
        {"another user's runtime folder", othersRuntime, false},
    };
    for (const auto& r : runtimes) {
        SCOPED_TRACE(r.what);
        if (!r.unset && r.runtime == othersRuntime && !given) continue;  // giving a folder away needs root
        if (r.unset) qunsetenv("XDG_RUNTIME_DIR");
        else qputenv("XDG_RUNTIME_DIR", r.runtime.toUtf8());
        qputenv("KELVARA_ADMIN_CODE", "SANDBOX1");
        WaitingRunner waiting;
        auto inst = std::make_unique<Session>(QStringList{}, pkg + "setup");
        inst->ctx->ui = &ui;
        inst->ctx->runner = &waiting;
        ASSERT_TRUE(inst->start());
        const QString kelvara = folders.prg + "Kelvara/";
        EXPECT_EQ(inst->folder, kelvara);
        kvtest::FakeView view;
        {
            InstallChoices c;
            c.folder = inst->folder;
            c.startMenu = inst->startMenu.ticked;
            c.desktop = inst->desktop.ticked;
            Runs runs(*inst, view, restarter);
            ASSERT_EQ(runs.install(c), RunOutcome::Finished);
            EXPECT_EQ(runs.errorLog, "");
        }
        inst.reset();
        qunsetenv("KELVARA_ADMIN_CODE");
        EXPECT_TRUE(QFileInfo(kelvara + "KelvaraPlus/KelvaraPlus").isExecutable());
        EXPECT_TRUE(QFileInfo(kelvara + "Kodrixcd/Kodrixcd").isExecutable());
        EXPECT_TRUE(QFileInfo::exists(kelvara + "KelvaraPlus/sound/pikabu.wav"));
        EXPECT_EQ(readFile(kelvara + "KelvaraPlus/Label.ini"), readFile(stage + "Label.ini"));
        EXPECT_TRUE(QFileInfo::exists(kelvara + "KelvaraPlus/data/kelvara.db")) << qPrintable(waiting.started.join(' '));
        const QString menu = QString::fromUtf8(readFile(folders.sta + "Kelvara/KelvaraPlus.desktop"));
        EXPECT_TRUE(menu.contains("Exec=" + kelvara + "KelvaraPlus/KelvaraPlus\n")) << qPrintable(menu);
        EXPECT_TRUE(menu.contains("Path=" + kelvara + "KelvaraPlus\n"));
        EXPECT_TRUE(QFileInfo::exists(folders.sta + "Kelvara/Kodrixcd.desktop"));
        EXPECT_TRUE(QFileInfo::exists(folders.dsk + "KelvaraPlus.desktop"));
        // The barcode maker registered its bus service (in the private home) at the installation.
        const QString service = folders.dataHome + "/dbus-1/services/org.kelvara.Kodrixcd.service";
        EXPECT_TRUE(QString::fromUtf8(readFile(service)).contains(kelvara + "Kodrixcd/Kodrixcd")) << qPrintable(readFile(service));
        EXPECT_FALSE(QFileInfo::exists(folders.cacheHome));

        // Files the programs make as they run.
        writeFile(kelvara + "KelvaraPlus/kelvara20260401.log", "log");
        writeFile(kelvara + "Kodrixcd/Kodrixcd.ini", "[x]");
        const QString command = ctx->registry.value(Root::LocalMachine, kUninstallRoot + "\\Kelvara", "UninstallString")->text;
        EXPECT_EQ(command, folders.win + "UNTAVSET.EXE \"" + kelvara + "UNSETUP.INI\"");
        auto un = std::make_unique<Session>(QStringList{kelvara + "UNSETUP.INI"}, folders.win + "UNTAVSET.EXE");
        un->ctx->ui = &ui;
        un->ctx->runner = &waiting;
        ASSERT_TRUE(un->start());
        {
            Runs runs(*un, view, restarter);
            ASSERT_EQ(runs.uninstall(), RunOutcome::Finished);
            EXPECT_EQ(runs.errorLog, "");
            EXPECT_FALSE(runs.incomplete);
        }
        un.reset();
        // Exactly as it was, the installer's own folder (the uninstaller, its records) and the folders
        // made for the installation and its menu included; the bus service file too.
        EXPECT_EQ(kvtest::changes(before, kvtest::snapshot(folders.home)), "");
        EXPECT_FALSE(QFileInfo::exists(service));
    }
    qputenv("XDG_RUNTIME_DIR", path("run").toUtf8());
}

// The main page refuses a folder that cannot be an installation folder, says why, and stays.
TEST_F(SetupWindowTest, TheMainPageRefusesFoldersThatCannotBeInstallationFolders) {
    QDir().mkpath(folders.prg + "open");
    QFile::setPermissions(folders.prg + "open", QFileDevice::Permissions(0x7777));  // everyone writes it
    open();
    dlg->btnEvent->click();
    const struct { QString folder; const char* reason; } cases[] = {
        {folders.home + "/", "ホームフォルダ、システムのフォルダ"},
        {folders.dsk + "..", "ホームフォルダ、システムのフォルダ"},
        {folders.prg + "Kelvara, 2/", "「,」(カンマ)や「\"」(二重引用符)、改行などの制御文字を含むフォルダ"},
        {folders.prg + "\"Kelvara\"/", "「,」(カンマ)や「\"」(二重引用符)、改行などの制御文字を含むフォルダ"},
        {folders.prg + "nl\nx/", "改行などの制御文字を含むフォルダ"},
        {folders.prg + "tab\tx/", "改行などの制御文字を含むフォルダ"},
        {folders.prg + "open/Kelvara/", "ほかのユーザーも書き込めるフォルダ"},
    };
    for (const auto& c : cases) {
        ui.shown.clear();
        dlg->txtFolder->setText(c.folder);
        dlg->btnEvent->click();
        ASSERT_EQ(ui.shown.size(), 1) << qPrintable(c.folder);
        EXPECT_EQ(ui.shown[0].caption, QString::fromUtf8("インストールフォルダの確認"));
        EXPECT_TRUE(ui.shown[0].text.startsWith(c.folder + "\r\n\r\n")) << qPrintable(ui.shown[0].text);
        EXPECT_TRUE(ui.shown[0].text.contains(QString::fromUtf8(c.reason))) << qPrintable(ui.shown[0].text);
        EXPECT_TRUE(actions.isEmpty());
        EXPECT_TRUE(shown(dlg->grpSetupFolder));
        EXPECT_TRUE(dlg->btnEvent->isEnabled());
    }
    dlg->txtFolder->setText(app());
    dlg->btnEvent->click();
    EXPECT_EQ(actions, QList<PageFlow::Action>({PageFlow::Action::Install}));
}

TEST_F(SetupWindowTest, RootIsRefusedWithThePerUserInstallation) {
    s = session();
    s->ctx->folders.admin = true;
    dlg = std::make_unique<TfrmMain>(*s, ui, restarter);
    dlg->start();
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].caption, QString::fromUtf8("エラー"));
    EXPECT_TRUE(ui.shown[0].text.contains(QString::fromUtf8("各ユーザーの ~/.local/opt/Fixture/ です。")));
    EXPECT_FALSE(dlg->btnEvent->isEnabled());
    EXPECT_TRUE(dlg->btnEnd->isEnabled());
}

// Assistive technology reads the captions: buttons and boxes by their text, labels by theirs,
// the folder field by its group; never the internal names.
TEST_F(SetupWindowTest, AccessibleNamesAreTheCaptions) {
    open();
    dlg->btnEvent->click();
    auto name = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    EXPECT_EQ(name(dlg->btnEvent), QString::fromUtf8("インストール開始(S)"));
    EXPECT_EQ(name(dlg->btnEnd), QString::fromUtf8("インストール終了(E)"));
    EXPECT_EQ(name(dlg->btnRefer), QString::fromUtf8("参照(R)"));
    EXPECT_EQ(name(dlg->chkSCutDesktop), QString::fromUtf8("ショートカットの作成：デスクトップ"));
    EXPECT_EQ(name(dlg->chkSCutSendTo), QString::fromUtf8("ショートカットの作成：送る"));
    EXPECT_EQ(name(dlg->txtFolder), QString::fromUtf8("インストールフォルダ"));
    EXPECT_EQ(name(dlg->lblMessage), dlg->lblMessage->text());
    EXPECT_FALSE(dlg->lblMessage->text().isEmpty());
    EXPECT_EQ(name(dlg->frmStatus->btnAbort), QString::fromUtf8("中断(A)"));
    EXPECT_EQ(name(dlg->frmStatus->prgStatus), QString::fromUtf8("進行状況"));
    for (QWidget* w : dlg->findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
            EXPECT_NE(name(w), w->objectName()) << qPrintable(w->objectName());
}

// Every box of every page has a name: the title, the licence, the main page and the last page.
void SetupWindowTest::everyPage(const std::function<void(const char* page)>& check) {
    writeFile(pkg + "EULA.TXT", kv::text::toCp932Lossy(QString::fromUtf8("使用許諾契約書の本文")));
    withSection("[EULA]\nFile=\\EULA.TXT");
    open();
    dlg->show();
    for (const char* page : {"title", "licence", "main"}) {
        check(page);
        if (std::string_view(page) == "licence") dlg->chkEULARead->click();
        dlg->btnEvent->click();
    }
    dlg->onAction = nullptr;
    Driver driver(*dlg);
    QTimer::singleShot(0, dlg.get(), [&check] { check("last"); });
    dlg->finalPage(QStringLiteral("完了"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("終了(&E)"));
}

TEST_F(SetupWindowTest, EveryBoxOfEveryPageHasAName) {
    everyPage([this](const char* page) {
        SCOPED_TRACE(page);
        kptest::ExpectEveryInputNamed(dlg.get());
    });
}

// No two Tab stops of a window read alike (the same name in the same role): each page of the
// installer's window, the status window and the question of a shared file.
TEST_F(SetupWindowTest, NoTwoTabStopsOfAWindowReadAlike) {
    everyPage([this](const char* page) {
        SCOPED_TRACE(page);
        EXPECT_GT(kptest::ExpectTabStopsReadApart(dlg.get()), 1);
        if (std::string_view(page) != "main") return;
        for (QDialog* window : {static_cast<QDialog*>(dlg->frmStatus), static_cast<QDialog*>(dlg->frmCustomDlg)}) {
            SCOPED_TRACE(window->objectName().toStdString());
            window->show();
            EXPECT_GT(kptest::ExpectTabStopsReadApart(window), 0);
            window->hide();
        }
    });
}

// After the folder dialog, the keyboard is back on 参照, also when it was opened by its Alt key
// from another control.
TEST_F(SetupWindowTest, TheFolderDialogGivesTheKeyboardBackToItsButton) {
    open();
    dlg->btnEvent->click();
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    dlg->btnEvent->setFocus();
    const QString before = dlg->txtFolder->text();
    bool cancelled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&cancelled] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && qobject_cast<QDialog*>(modal)) {
            cancelled = true;
            static_cast<QDialog*>(modal)->reject();
        }
    });
    poll.start(10);
    dlg->btnRefer->click();  // as its Alt key does: the keyboard stays where it was
    poll.stop();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(dlg->txtFolder->text(), before);
    EXPECT_EQ(dlg->focusWidget(), dlg->btnRefer);
}

// Return presses the focused button of the installer's windows, the tool buttons of the folder
// dialog too: 参照 by Return opens the dialog, whose parent-folder button by Return goes up.
TEST_F(SetupWindowTest, ReturnPressesTheFocusedButton) {
    open();
    dlg->btnEvent->click();
    const QString start = path("choose/here");
    ASSERT_TRUE(QDir().mkpath(start));
    dlg->txtFolder->setText(start);
    dlg->show();
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    QString shown, afterReturn;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser || !shown.isEmpty()) return;
        shown = chooser->directory().absolutePath();
        if (auto* up = chooser->findChild<QToolButton*>("toParentButton")) {
            up->setFocus();
            QTest::keyClick(up, Qt::Key_Return);
            afterReturn = chooser->directory().absolutePath();
        }
        chooser->reject();
    });
    poll.start(10);
    dlg->btnRefer->setFocus();
    QTest::keyClick(dlg->btnRefer, Qt::Key_Return);
    poll.stop();
    EXPECT_EQ(shown, QDir(start).absolutePath());
    EXPECT_EQ(afterReturn, QFileInfo(QDir(start).absolutePath()).path());
    EXPECT_EQ(dlg->txtFolder->text(), start);
}

// During a run the abort button asks, and only "はい" aborts; afterwards it goes on.
TEST_F(SetupWindowTest, TheAbortButtonAsksAndAborts) {
    open();
    TfrmStatus& status = *dlg->frmStatus;
    dlg->begin();
    status.btnAbort->setEnabled(true);
    ui.answers = {kIdNo, kIdYes};
    status.btnAbort->click();
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown[0].caption, QString::fromUtf8("中断の確認"));
    EXPECT_FALSE(dlg->aborted());
    status.btnAbort->click();
    EXPECT_TRUE(dlg->aborted());
    status.hide();
}

// The uninstaller removes its own program file while it runs (the running program keeps what it
// has open): with nothing left to do, the installer's folder goes whole.
TEST_F(SetupWindowTest, TheRunningUninstallerLeavesNothingOfItself) {
    const QString uninstaller = folders.win + "UNTAVSET.EXE";
    ASSERT_TRUE(QFile::copy(SETUP_PROGRAM, uninstaller));
    ASSERT_TRUE(QFile(uninstaller).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QDir().rmdir(folders.sys));
    QProcess p;
    p.setProcessEnvironment(sandboxedEnvironment(root));
    p.start(uninstaller, {"--apply-pending"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folders.win)) << qPrintable(QDir(folders.win).entryList(QDir::AllEntries | QDir::Hidden).join(' '));
}

// At the login, a pending list that is not whole (here a named pipe in its place) is named with
// the reason where the session logs it, the run ends with status 1, and the list and the
// uninstaller that would apply it stay.
TEST_F(SetupWindowTest, ALoginRunRefusingItsPendingListSaysSoAndEndsWithAFailure) {
    const QString uninstaller = folders.win + "UNTAVSET.EXE", list = folders.win + "PENDING.TXT";
    ASSERT_TRUE(QFile::copy(SETUP_PROGRAM, uninstaller));
    ASSERT_TRUE(QFile(uninstaller).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_EQ(mkfifo(QFile::encodeName(list).constData(), 0600), 0);
    QProcess p;
    p.setProcessEnvironment(sandboxedEnvironment(root));
    p.start(uninstaller, {"--apply-pending"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString said = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(said.contains(QString::fromUtf8("ファイル「") + list + QString::fromUtf8("」を読み込めません: ファイルではなく名前付きパイプです")))
        << qPrintable(said);
    EXPECT_TRUE(QFileInfo(uninstaller).isFile());
    struct stat st;
    EXPECT_TRUE(lstat(QFile::encodeName(list).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// kelvara-initdb on a disk too small for the database: it says so in Japanese (kelvara-newdb shows
// that) and leaves nothing of the database, its journal files included.
TEST_F(SetupWindowTest, ADatabaseThatCannotBeMadeIsToldAndLeavesNothing) {
    const QString initdb = QStringLiteral(KELVARA_STAGE_SETUP "/kelvara-initdb");
    if (!QFileInfo::exists(initdb)) GTEST_SKIP() << "the package is not staged";
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const QByteArray at = QFile::encodeName(path("small"));
    QDir().mkpath(path("small"));
    if (mount("tmpfs", at.constData(), "tmpfs", 0, "size=32k") != 0) GTEST_SKIP() << "no tmpfs here";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVARA_ADMIN_CODE", "SMALL1");
    p.setProcessEnvironment(env);
    p.start(initdb, {path("small/kelvara.db")});
    const bool ended = p.waitForFinished(30000);
    const QStringList left = QDir(path("small")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    umount2(at.constData(), MNT_DETACH);
    ASSERT_TRUE(ended);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).startsWith(QString::fromUtf8("ディスクに十分な空き領域がありません。")));
    EXPECT_EQ(left, QStringList());
}
