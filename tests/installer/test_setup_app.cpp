#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include "installer/app/Windows.h"
#include "installer/core/Process.h"
#include "RunFixture.h"

using namespace kv::setup;

class SetupWindowTest : public kvtest::RunTest {
protected:
    std::unique_ptr<Session> s;
    std::unique_ptr<TfrmMain> dlg;
    kvtest::FakeRestarter restarter;
    ProcessRunner runner;
    QList<PageFlow::Action> actions;

    void open(const QStringList& args = {}) {
        s = session(args);
        s->ctx->runner = &runner;
        dlg = std::make_unique<TfrmMain>(*s, ui, restarter);
        dlg->onAction = [this](PageFlow::Action a) { actions << a; };
        dlg->start();
    }
    bool shown(QWidget* w) const { return !w->isHidden(); }
    void withSection(const char* text) {
        QString d = QString::fromUtf8(kDescription);
        d.replace("[DefaultFolder]", QString::fromUtf8(text) + "\n[DefaultFolder]");
        writeDescription(d.toUtf8().constData());
    }
};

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

TEST_F(SetupWindowTest, ASecondInstanceEndsAtOnce) {
    QDir().mkpath(path("run"));
    QLockFile held(path("run/TAVSETUP.lock"));
    ASSERT_TRUE(held.tryLock(0));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVARA_SETUP_ROOT", root);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    second.start(SETUP_PROGRAM, {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 0);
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
