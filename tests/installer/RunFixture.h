/*
 * Provides a gtest fixture for installer runs, built on SandboxTest, which lays out a package
 * folder holding the description, an installer and program script, text files, a readme from the
 * szdd fixtures and a component library. FakeView records what a run shows and answers from preset
 * fields, and FakeRestarter counts logouts. Tests call session() to start a Session, then
 * install() or installInto() to run Runs::install, which leaves the run's error log in lastLog.
 */
#pragma once
// A fixture package in the sandbox and fakes for the run's windows and the restart.
#include "installer/core/Description.h"
#include "installer/core/Run.h"
#include "installer/core/Session.h"
#include "platform/text/cp932.h"
#include "Sandbox.h"

namespace kvtest {

class FakeView : public kv::setup::RunView {
public:
    void begin() override { ++begun; }
    // status keeps the latest text; statuses keeps every text in order.
    void showStatus(const QString& text) override {
        status = text;
        statuses << text;
    }
    void showProgress(bool, int p, const QString&) override { percent = p; }
    void setAbortEnabled(bool e) override { abortEnabled = e; }
    // With abortAfter at its default -1 this never aborts; with abortAfter = 2, checks is
    // incremented before the comparison, so the first two calls give false and the third gives
    // true.
    bool aborted() override { return abortAfter >= 0 && ++checks > abortAfter; }
    void pause(int) override {}
    void waitForNext() override { ++nexts; }
    void showDetails(const QString& caption, const QString& text) override { details = caption + '\n' + text; }
    // Records all four texts and returns choice, which is 1 unless a test sets it.
    int finalPage(const QString& message, const QString& o1, const QString& o2, const QString& button) override {
        finalMessage = message;
        option1 = o1;
        option2 = o2;
        finalButton = button;
        return choice;
    }
    // Every question is recorded; answers come from sharedAnswers in order, and once they run out
    // an empty string is returned.
    QString askShared(const QString& text) override {
        shared << text;
        return sharedAnswers.isEmpty() ? QString() : sharedAnswers.takeFirst();
    }
    int begun = 0, nexts = 0, percent = 0, checks = 0, abortAfter = -1, choice = 1;
    bool abortEnabled = false;
    QString status, details, finalMessage, option1, option2, finalButton;
    QStringList shared, sharedAnswers, statuses;
};

class FakeRestarter : public kv::setup::Restarter {
public:
    // Always reports success and only counts the calls.
    bool logout() override { ++calls; return true; }
    int calls = 0;
};

class RunTest : public SandboxTest {
protected:
    // SandboxTest::SetUp must run first: path() needs its root, and the loop below needs its
    // folders.
    void SetUp() override {
        SandboxTest::SetUp();
        pkg = path("package/");
        // The folders a user's home has (or an installer makes) before anything is installed.
        for (const QString& f : {folders.prg, folders.sys, folders.smn, folders.dsk, folders.sup, folders.win})
            QDir().mkpath(f);
        writeFile(pkg + "setup", "#!/bin/sh\n# the installer program\n");
        writeFile(pkg + "prog", "#!/bin/sh\nexit 0\n");
        // Owner read, write and execute, so the script can be run.
        QFile(pkg + "prog").setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(pkg + "notes.txt", "notes");
        writeFile(pkg + "c.txt", "comma folder");
        QFile::copy(QStringLiteral(FIXTURES "/szdd/readme.txt_"), pkg + "readme.txt_");
        QFile::copy(QStringLiteral(COMPONENT_SO), pkg + "component.so");
        // The component's entry points append "register" or "unregister" to this file, so a test
        // can read which of them ran.
        qputenv("KV_FIXTURE_COMPONENT_LOG", path("component.log").toUtf8());
        writeDescription(kDescription);
    }
    void TearDown() override {
        qunsetenv("KV_FIXTURE_COMPONENT_LOG");
        SandboxTest::TearDown();
    }
    void writeDescription(const char* utf8) {
        QByteArray bytes;
        // The description is stored as CP932 with CRLF line ends; if the conversion fails, the
        // assertion returns from this helper before anything is written.
        ASSERT_TRUE(kv::text::toCp932(kv::text::toCrlf(QString::fromUtf8(utf8)), bytes));
        writeFile(pkg + "SETUP.INI", bytes);
    }
    // The fake message boxes are set on the session's context before start(), so any message that
    // start() shows is recorded. A failed start is reported with s->error, but the session is
    // still returned.
    std::unique_ptr<kv::setup::Session> session(const QStringList& args = {}) {
        auto s = std::make_unique<kv::setup::Session>(args, pkg + "setup");
        s->ctx->ui = &ui;
        EXPECT_TRUE(s->start()) << qPrintable(s->error);
        return s;
    }
    kv::setup::RunOutcome install(kv::setup::Session& s, FakeView& view, FakeRestarter& restarter) {
        kv::setup::InstallChoices c;
        c.folder = s.folder;
        c.startMenu = s.startMenu.ticked;
        c.desktop = s.desktop.ticked;
        kv::setup::Runs runs(s, view, restarter);
        const auto outcome = runs.install(c);
        // The error log is copied out before runs is destroyed on return.
        lastLog = runs.errorLog;
        return outcome;
    }
    // The package installed into chosen by a run of its own; its log in lastLog.
    kv::setup::RunOutcome installInto(const QString& chosen) {
        auto s = session();
        FakeView view;
        FakeRestarter restarter;
        // Only the folder is set here; the start menu and desktop choices keep their defaults,
        // unlike in install().
        kv::setup::InstallChoices c;
        c.folder = chosen;
        kv::setup::Runs runs(*s, view, restarter);
        const auto outcome = runs.install(c);
        lastLog = runs.errorLog;
        return outcome;
    }
    // Matches the description's default folder, (Prg)Fixture.
    QString app() const { return folders.prg + "Fixture/"; }
    QString record() const { return app() + "UNSETUP.INI"; }
    // The fixture package installed into its default folder, without a failure.
    void installFixture() {
        FakeView view;
        FakeRestarter restarter;
        auto s = session();
        ASSERT_EQ(install(*s, view, restarter), kv::setup::RunOutcome::Finished);
        ASSERT_EQ(lastLog, "");
    }
    // A record edited by hand, saved (to `at`, or where it was read) with its end line last again,
    // as an edit that keeps the record whole would leave it.
    static bool saveEdited(kv::ini::IniFile& rec, const QString& at = {}) {
        rec.removeSection(kv::setup::kRecordEndSection);
        rec.writeString(kv::setup::kRecordEndSection, kv::setup::kRecordEndKey, "1");
        return rec.save(at);
    }

    // Its UnSetup title names the uninstall entry that the tests look up.
    // SetupWindowTest::withSection edits this text by inserting a section before [DefaultFolder].
    static constexpr const char* kDescription = R"([Title]
Program=Fixture
Setup=Fixture セットアップ
UnSetup=Fixture 表示ポート
[Extend]
SetupSpeed=1
[DefaultFolder]
Folder=(Prg)Fixture
[ProgramID]
ID=FIXTURE
[MakeFolder]
Folder1=(App)data
Folder2=(App)a,b
[CopyFile]
File1=(App)prog
File2=(App)readme.txt_
File3=(App)notes.txt|data\notes.txt
File4=(App)a,b\c.txt
File5=(Sys)component.so,/S/R
[ShortCut]
Make1=(App)prog,-x "a b"
Name1=(Sta)Fixture\Fixture
Make2=(App)README.TXT
Name2=(Dsk)Fixture readme
[Registry]
Key1=(Local)SOFTWARE\Kelvara\Fixture
Name1=Path
Value1=(Str)(Pdd)(App)
[IniFile]
Data1=Settings,Folder,(App),(App)fixture.ini
[Relate]
Name1=kvf,Fixture file
File1=open,(App)prog,%1,,0
[DeleteRegistry]
Key1=(Local)SOFTWARE\Kelvara\Fixture
[AddDeleteFile]
File1=(App)fixture.ini
File2=(App)data\*.log
)";

    // Ends with a slash, so file names are appended directly.
    QString pkg;
    // Empty after a run that logged no failure, which installFixture asserts.
    QString lastLog;
};

}  // namespace kvtest
