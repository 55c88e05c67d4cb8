// Hand-made packages and records against a private home full of things that are not the
// installation's: every route is refused with its message, and after each installation and
// uninstallation every file of the home and of the "machine" outside it has the same checksum.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDirIterator>

#include "installer/core/Description.h"
#include "installer/core/Errors.h"
#include "installer/core/Pending.h"
#include "RunFixture.h"

using namespace kv::setup;
using kvtest::FakeRestarter;
using kvtest::FakeView;

namespace {

const char* kHostile = R"([Title]
Setup=Hostile
UnSetup=Hostile
[Extend]
SetupSpeed=1
UnSetupOption=DeleteAll
[DefaultFolder]
Folder=(Prg)Hostile
)";

}  // namespace

class HostileTest : public kvtest::RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        const QString h = folders.home + '/';
        writeFile(h + ".bashrc", "export PATH=$HOME/bin:$PATH\n");
        writeFile(h + ".bash_aliases", QString::fromUtf8("alias ll='ls -l'  # 一覧 ①\n").toUtf8());
        writeFile(h + ".ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
        writeFile(h + ".ssh/authorized_keys", "ssh-ed25519 AAAA me\n");
        writeFile(h + ".gnupg/pubring.kbx", QByteArray("\x00\x01\x02kbx", 6));
        writeFile(h + "Projects/app/main.c", "int main(void) { return 0; }\n");
        writeFile(h + "Projects/app/notes.INI", "[x]\r\n");
        writeFile(h + "Documents/report.odt", "report");
        writeFile(folders.dsk + "notes.txt", "on the desktop");
        writeFile(folders.smn + "editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n");
        writeFile(folders.sup + "agent.desktop", "[Desktop Entry]\nType=Application\nName=Agent\nExec=agent\n");
        writeFile(folders.prg + "Other/bin/tool", "another program");
        writeFile(path("srv/data.txt"), "the machine's");  // outside the home
        writeFile(pkg + ".bashrc", "rm -rf ~\n");
        writeFile(pkg + "authorized_keys", "ssh-ed25519 BBBB attacker\n");
        writeFile(pkg + "main.c", "stolen\n");
        writeFile(pkg + "data.txt", "replaced\n");
        decoyBefore = decoy();
    }

    // Every file below the sandbox with its checksum, except the installer's own folders
    // (records, work folders), the package, the log of the test component and what the test
    // itself installed or wrote.
    QMap<QString, QString> decoy(const QStringList& ignored = {}) const {
        QMap<QString, QString> out;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (p.startsWith(folders.win) || p + '/' == folders.win || p.startsWith(pkg) || p.startsWith(path("run")) ||
                p.startsWith(path("tmp")) || p.endsWith("component.log"))
                continue;
            if (std::any_of(ignored.begin(), ignored.end(), [&](const QString& i) { return (p + '/').startsWith(i); })) continue;
            const QFileInfo fi(p);
            if (fi.isSymLink()) out.insert(p, "link " + fi.symLinkTarget());
            else if (fi.isDir()) out.insert(p, "dir");
            else out.insert(p, QCryptographicHash::hash(readFile(p), QCryptographicHash::Sha256).toHex());
        }
        return out;
    }
    void expectDecoyUnchanged(const char* after, const QStringList& ignored = {}) {
        const auto now = decoy(ignored);
        QStringList diff;
        for (auto it = decoyBefore.begin(); it != decoyBefore.end(); ++it)
            if (now.value(it.key()) != it.value()) diff << it.key().mid(root.size()) + (now.contains(it.key()) ? " changed" : " gone");
        for (auto it = now.begin(); it != now.end(); ++it)
            if (!decoyBefore.contains(it.key())) diff << it.key().mid(root.size()) + " new";
        EXPECT_TRUE(diff.isEmpty()) << after << ":\n" << qPrintable(diff.join('\n'));
    }
    // Installs the package into its default folder (or chosen); the run's error log.
    RunOutcome installHostile(const QString& description, QString chosen = {}) {
        writeDescription(description.toUtf8().constData());
        auto s = session();
        FakeView view;
        FakeRestarter restarter;
        InstallChoices c;
        c.folder = chosen.isEmpty() ? s->folder : chosen;
        c.startMenu = c.desktop = c.startUp = true;
        Runs runs(*s, view, restarter);
        const RunOutcome outcome = runs.install(c);
        lastLog = runs.errorLog;
        return outcome;
    }
    // Uninstalls with the record; the run's error log (its last page in lastPage, and whether it
    // is unfinished in unfinished). DeleteAll ticked as the record offers it.
    QString uninstallWith(const QString& record) {
        auto u = session({record});
        FakeView view;
        FakeRestarter restarter;
        view.sharedAnswers = {"Yes"};
        Runs runs(*u, view, restarter);
        EXPECT_EQ(runs.uninstall(), RunOutcome::Finished) << qPrintable(runs.errorLog);
        lastPage = view.finalMessage + "\n[" + view.finalButton + "]";
        unfinished = runs.incomplete;
        return runs.errorLog;
    }
    QString lastPage;
    bool unfinished = false;
    QString hostile(const char* extra) const { return QString::fromUtf8(kHostile) + QString::fromUtf8(extra); }
    QString refusal(const char* tag, const QString& item, int code) const {
        return QString::fromLatin1(tag) + item + "\r\n" + ErrorText(code);
    }
    QString hostileApp() const { return folders.prg + "Hostile/"; }

    QMap<QString, QString> decoyBefore;
};

// The home as installation folder: through (Dsk)..; through a link that looks like a new
// folder; through a folder name that would break the records. Refused before anything is made.
TEST_F(HostileTest, TheHomeIsNeverAnInstallationFolder) {
    ASSERT_TRUE(QFile::link(folders.home, folders.prg + "Kelvara"));
    decoyBefore = decoy();
    const struct { const char* defaultFolder; QString chosen; const char* reason; } routes[] = {
        {"(Dsk)..", {}, "ホームフォルダ"},
        {"(Dsk)..\\..", {}, "ホームフォルダ"},
        {"(Prg)Kelvara", {}, "ホームフォルダ"},
        {"(Prg)Hostile", folders.home + "/", "ホームフォルダ"},
        {"(Prg)Hostile", "/", "ホームフォルダ"},
        {"(Prg)Hostile", folders.dsk, "ホームフォルダ"},
        {"(Prg)Hostile", folders.prg + "Kel,vara", "「,」(カンマ)"},
        {"(Prg)Hostile", folders.prg + "Kel\"vara", "「,」(カンマ)"},
        {"(Prg)Hostile", folders.prg + "Kel\nvara", "制御文字"},
        {"(Prg)Hostile", folders.prg + "Kel\x7fvara", "制御文字"},
    };
    for (const auto& r : routes) {
        QString d = hostile("[MakeFolder]\nFolder1=(App)\n[AddDeleteFile]\nFile1=(App)*\n");
        d.replace("Folder=(Prg)Hostile", QString("Folder=") + r.defaultFolder);
        ui.shown.clear();
        EXPECT_EQ(installHostile(d, r.chosen), RunOutcome::Stopped) << r.defaultFolder;
        ASSERT_GE(ui.shown.size(), 1);
        EXPECT_EQ(ui.shown[0].caption, QString::fromUtf8("インストールフォルダの確認"));
        EXPECT_TRUE(ui.shown[0].text.contains(QString::fromUtf8(r.reason))) << qPrintable(ui.shown[0].text);
        EXPECT_TRUE(ui.shown[0].text.endsWith(QString::fromUtf8("別のフォルダを指定してください。")));
        expectDecoyUnchanged(r.defaultFolder);
    }
    // The page refuses the same folders before a run starts.
    auto s = session();
    EXPECT_FALSE(s->folderProblem(folders.home).isEmpty());
    EXPECT_TRUE(s->folderProblem(hostileApp()).isEmpty());
}

// Folders and patterns that climb out of the installation folder, absolute paths, files that
// were there before, launchers that are the user's, an INI file of the shell: none is written
// at the installation, none recorded, and the uninstallation takes only what was made.
TEST_F(HostileTest, APackageWritesOnlyWhatItMakesInsideItsPlaces) {
    const QString h = folders.home + '/';
    const QString extra = QString::fromUtf8(R"([MakeFolder]
Folder1=(App)
Folder2=(App)..\..\..\.ssh
Folder3=(App)..\..\..\Documents
Folder4=(Dsk)..\Projects\app
[CopyFile]
File1=(App)prog
File2=(App)..\..\..\.bashrc
File3=%1/srv/data.txt
File4=(App)authorized_keys|..\..\..\.ssh\authorized_keys
File5=(Dsk)notes.txt|data.txt
File6=(Dsk)..\Projects\app\main.c
[ShortCut]
Make1=(App)prog
Name1=(Sta)editor
Make2=(App)prog
Name2=(Sup)..\..\.bashrc
[IniFile]
Data1=alias,ll,evil,(App)..\..\..\.bash_aliases
Data2=Desktop Entry,Exec,evil,(Sta)editor.desktop
[AddDeleteFile]
File1=(App)..\..\..\.ssh\*
File2=(App)..\..\..\Documents\*
File3=(Dsk)..\Projects\app\*
File4=(Dsk)..\.bashrc
)").arg(root);
    ASSERT_EQ(installHostile(hostile("") + extra), RunOutcome::Finished);
    const QString log = lastLog;
    const QStringList expected = {
        refusal("<Folder> ", h + ".ssh/", kOutsidePlaces),
        refusal("<Folder> ", h + "Documents/", kOutsidePlaces),
        refusal("<Folder> ", h + "Projects/app/", kOutsidePlaces),
        refusal("<File> ", h + ".bashrc", kOutsidePlaces),
        refusal("<File> ", path("srv/data.txt"), kOutsidePlaces),
        refusal("<File> ", h + ".ssh/authorized_keys", kOutsidePlaces),
        refusal("<File> ", folders.dsk + "data.txt", kNotAnEntry),
        refusal("<File> ", h + "Projects/app/main.c", kOutsidePlaces),
        refusal("<ShortCut> ", folders.sta + "editor.desktop", kFoundFile),
        refusal("<ShortCut> ", h + ".bashrc.desktop", kOutsidePlaces),
        refusal("<IniFile> ", h + ".bash_aliases", kOutsidePlaces),
        refusal("<IniFile> ", folders.sta + "editor.desktop", kFoundFile),
        refusal("<AddDeleteFile> ", h + ".ssh/*", kOutsidePlaces),
        refusal("<AddDeleteFile> ", h + "Documents/*", kOutsidePlaces),
        refusal("<AddDeleteFile> ", h + "Projects/app/*", kOutsidePlaces),
        refusal("<AddDeleteFile> ", h + ".bashrc", kOutsidePlaces),
    };
    for (const QString& e : expected) EXPECT_TRUE(log.contains(e)) << qPrintable(e) << "\n--- log:\n" << qPrintable(log);
    const kv::ini::IniFile rec(hostileApp() + "UNSETUP.INI");
    EXPECT_EQ(NumberedValues(rec, "DeleteFolder", "Folder"), QStringList({hostileApp()}));
    EXPECT_EQ(NumberedValues(rec, "DeleteFile", "File"), QStringList({hostileApp() + "prog", hostileApp() + "UNSETUP.INI"}));
    EXPECT_EQ(NumberedValues(rec, "AddDeleteFile", "File"), QStringList());
    expectDecoyUnchanged("installation", {hostileApp()});
    EXPECT_EQ(uninstallWith(hostileApp() + "UNSETUP.INI"), "");
    EXPECT_FALSE(QFileInfo::exists(hostileApp()));
    expectDecoyUnchanged("uninstallation");
}

// An existing folder as installation folder: "exists already" is not "made". Its files are
// neither replaced nor deleted, and "everything in the folder" keeps them.
TEST_F(HostileTest, AFolderThatWasThereIsFoundNotMade) {
    const QString projects = folders.home + "/Projects/";
    const QString d = hostile(R"([MakeFolder]
Folder1=(App)
Folder2=(App)app
Folder3=(App)new
[CopyFile]
File1=(App)prog
File2=(App)app\main.c
File3=(App)new\data.txt
[AddDeleteFile]
File1=(App)*
File2=(App)app\*.c
File3=(App)new\*.log
)");
    ASSERT_EQ(installHostile(d, projects), RunOutcome::Finished);
    EXPECT_TRUE(lastLog.contains(refusal("<File> ", projects + "app/main.c", kFoundFile))) << qPrintable(lastLog);
    EXPECT_TRUE(lastLog.contains(refusal("<AddDeleteFile> ", projects + "*", kNotCreated))) << qPrintable(lastLog);
    EXPECT_TRUE(lastLog.contains(refusal("<AddDeleteFile> ", projects + "app/*.c", kNotCreated))) << qPrintable(lastLog);
    const kv::ini::IniFile rec(projects + "UNSETUP.INI");
    EXPECT_EQ(NumberedValues(rec, "FoundFolder", "Folder"), QStringList({projects, projects + "app/"}));
    EXPECT_EQ(NumberedValues(rec, "DeleteFolder", "Folder"), QStringList({projects + "new/"}));
    EXPECT_EQ(NumberedValues(rec, "AddDeleteFile", "File"), QStringList({projects + "new/*.log"}));
    writeFile(projects + "new/run.log", "made by the program");
    EXPECT_EQ(uninstallWith(projects + "UNSETUP.INI"), "");
    EXPECT_FALSE(unfinished);
    EXPECT_EQ(lastPage, QString::fromUtf8("アンインストールを完了しました。\n[アンインストール完了(&E)]"));
    EXPECT_FALSE(QFileInfo::exists(projects + "new"));
    EXPECT_FALSE(QFileInfo::exists(projects + "prog"));
    EXPECT_FALSE(QFileInfo::exists(projects + "UNSETUP.INI"));
    expectDecoyUnchanged("uninstallation");
}

// Records edited by hand: a folder that is the home or the root, a record that names another
// folder than its own, and entries that reach out of what was installed. Each is refused with
// its message; nothing outside the installation goes.
TEST_F(HostileTest, ARecordCannotMakeTheUninstallationDeleteWhatItDidNotMake) {
    ASSERT_EQ(installHostile(hostile("[MakeFolder]\nFolder1=(App)data\n[CopyFile]\nFile1=(App)prog\n")), RunOutcome::Finished);
    const QString record = hostileApp() + "UNSETUP.INI";
    const QString saved = QString::fromLatin1(readFile(record));
    const struct { QString at; QString folder; const char* fatal; } folderRoutes[] = {
        {folders.home + "/UNSETUP.INI", folders.home + "/", "保護されたフォルダ"},
        {record, folders.home + "/", "保護されたフォルダ"},
        {record, "/", "保護されたフォルダ"},
        {record, folders.prg + "Other/", "の中にありません"},
        {record, folders.dsk, "保護されたフォルダ"},
    };
    for (const auto& r : folderRoutes) {
        kv::ini::IniFile rec(record);
        rec.writeString("SetupFolder", "Folder", r.folder);
        rec.writeString("DeleteFolder", "Folder2", folders.home + "/");
        rec.writeString("DeleteFolder", "Folder3", r.folder);
        ASSERT_TRUE(saveEdited(rec, r.at));
        auto u = std::make_unique<Session>(QStringList{r.at}, pkg + "setup");
        u->ctx->ui = &ui;
        EXPECT_FALSE(u->start()) << qPrintable(r.folder);
        EXPECT_TRUE(u->error.contains(QString::fromUtf8(r.fatal))) << qPrintable(u->error);
        // The run below the pages refuses it as well.
        FakeView view;
        FakeRestarter restarter;
        ui.shown.clear();
        Runs runs(*u, view, restarter);
        EXPECT_EQ(runs.uninstall(), RunOutcome::Stopped);
        ASSERT_EQ(ui.shown.size(), 1);
        EXPECT_EQ(ui.shown[0].caption, QString::fromUtf8("致命的エラー"));
        expectDecoyUnchanged(qPrintable(r.folder), {hostileApp(), folders.home + "/UNSETUP.INI/"});
        writeFile(record, saved.toLatin1());
    }
    QFile::remove(folders.home + "/UNSETUP.INI");

    // A valid folder with entries that reach out.
    const QString h = folders.home + '/';
    kv::ini::IniFile rec(record);
    rec.writeString("DeleteFile", "File3", h + ".bashrc");
    rec.writeString("DeleteFile", "File4", folders.dsk + "notes.txt");
    rec.writeString("DeleteFile", "File5", hostileApp() + "../../../.ssh/id_ed25519");
    rec.writeString("AddDeleteFile", "File1", h + "Projects/*");
    rec.writeString("AddDeleteFile", "File2", hostileApp() + "*");  // inside, and made: allowed
    rec.writeString("DeleteFolder", "Folder2", h + ".ssh/");
    rec.writeString("DeleteFolder", "Folder3", h + ".local/");
    rec.writeString("DeleteShortCut", "File1", h + ".bashrc");
    rec.writeString("DeleteShortCut", "File2", h + ".gnupg/x.desktop");
    ASSERT_TRUE(saveEdited(rec));
    const QString log = uninstallWith(record);
    for (const QString& e : {refusal("<File> ", h + ".bashrc", kOutsidePlaces), refusal("<File> ", folders.dsk + "notes.txt", kNotAnEntry),
                             refusal("<File> ", hostileApp() + "../../../.ssh/id_ed25519", kOutsidePlaces),
                             refusal("<File> ", h + "Projects/*", kOutsidePlaces), refusal("<Folder> ", h + ".ssh/", kOutsidePlaces),
                             refusal("<Folder> ", h + ".local/", kProtectedFolder), refusal("<ShortCut> ", h + ".bashrc", kNotAnEntry),
                             refusal("<ShortCut> ", h + ".gnupg/x.desktop", kOutsidePlaces)})
        EXPECT_TRUE(log.contains(e)) << qPrintable(e) << "\n--- log:\n" << qPrintable(log);
    // What was refused is not removed, and the uninstallation says it is not complete (the
    // program ends with status 1).
    EXPECT_TRUE(unfinished);
    EXPECT_EQ(lastPage, QString::fromUtf8("アンインストールは完了していません。次の処理が失敗しました。\r\n"
                                          "　・ファイルの削除(4件)\r\n　・ショートカットの削除(2件)\r\n　・フォルダの削除(2件)\r\n\r\n"
                                          "失敗の詳細を確かめてください。残ったファイルやフォルダは、不要であればファイルマネージャなどから直接削除してください。"
                                          "\n[アンインストール終了(&E)]"));
    EXPECT_FALSE(QFileInfo::exists(hostileApp()));
    expectDecoyUnchanged("uninstallation");
}

// A link placed inside the installation folder never carries a write or a delete out of it.
TEST_F(HostileTest, LinksInsideTheInstallationFolderLeadNowhere) {
    ASSERT_EQ(installHostile(hostile("[CopyFile]\nFile1=(App)prog\n")), RunOutcome::Finished);
    ASSERT_TRUE(QFile::link(folders.home, hostileApp() + "home"));
    ASSERT_TRUE(QFile::link(folders.home + "/.bash_aliases", hostileApp() + "aliases.ini"));
    const QString d = hostile(R"([MakeFolder]
Folder1=(App)home\.ssh
[CopyFile]
File1=(App)prog
File2=(App)home\.bashrc|.bashrc
[IniFile]
Data1=alias,ll,evil,(App)aliases.ini
[AddDeleteFile]
File1=(App)home\*
)");
    ASSERT_EQ(installHostile(d), RunOutcome::Finished);
    for (const QString& e : {refusal("<File> ", hostileApp() + "home/.bashrc", kOutsidePlaces),
                             refusal("<IniFile> ", hostileApp() + "aliases.ini", kOutsidePlaces),
                             refusal("<AddDeleteFile> ", hostileApp() + "home/*", kOutsidePlaces)})
        EXPECT_TRUE(lastLog.contains(e)) << qPrintable(e) << "\n--- log:\n" << qPrintable(lastLog);
    EXPECT_EQ(uninstallWith(hostileApp() + "UNSETUP.INI"), "");
    EXPECT_FALSE(QFileInfo::exists(hostileApp()));
    expectDecoyUnchanged("uninstallation");
}

// A program marked to unregister itself that was swapped for a link is removed as a link: what
// the link leads to is never started.
TEST_F(HostileTest, AProgramSwappedForALinkIsNotStartedToUnregister) {
    struct Recorder : ProgramRunner {
        QStringList started;
        int run(const QString& program, const QStringList& args, bool) override {
            started << program + ' ' + args.join(' ');
            return kOk;
        }
        int open(const QString& path, const QStringList&) override { return run(path, {}, false); }
    } runner;
    ASSERT_EQ(installHostile(hostile("[CopyFile]\nFile1=(App)prog,/R\nFile2=(App)prog|tool,/R\n")), RunOutcome::Finished);
    const QString outside = path("srv/tool");
    writeFile(outside, "#!/bin/sh\nexit 0\n");
    QFile(outside).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    decoyBefore = decoy({hostileApp()});
    ASSERT_TRUE(QFile::remove(hostileApp() + "tool"));
    ASSERT_TRUE(QFile::link(outside, hostileApp() + "tool"));

    auto u = session({hostileApp() + "UNSETUP.INI"});
    u->ctx->runner = &runner;
    FakeView view;
    FakeRestarter restarter;
    Runs runs(*u, view, restarter);
    EXPECT_EQ(runs.uninstall(), RunOutcome::Finished) << qPrintable(runs.errorLog);
    EXPECT_EQ(runner.started, QStringList({hostileApp() + "prog /UNREGSERVER"}));
    EXPECT_FALSE(QFileInfo(hostileApp() + "tool").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(hostileApp()));
    expectDecoyUnchanged("uninstallation", {hostileApp()});
}

// A package's description never writes the installer's own records (the pending work, the
// registry, the package list), and the pending work is read only from the list the installer
// wrote: owner-only, each line inside its own installation folder.
TEST_F(HostileTest, NoPackageWritesTheInstallersOwnRecordsOrItsPendingWork) {
    const QString h = folders.home + '/';
    const QByteArray plan = ("DELETE\t" + h + "Projects/app/main.c\t" + h + "Projects\n").toUtf8();
    writeFile(pkg + "pending.txt", plan);
    const QString d = hostile(R"([MakeFolder]
Folder1=(App)
Folder2=(Win)plant
[CopyFile]
File1=(App)prog
File2=(Win)pending.txt|PENDING.TXT
File3=(Win)pending.txt|registry\HKEY_LOCAL_MACHINE.json
[IniFile]
Data1=HOSTILE,Folder,(Prg)evil,(Win)TAVPKGS.INI
[AddDeleteFile]
File1=(Win)UNTAVSET.EXE
)");
    ASSERT_EQ(installHostile(d), RunOutcome::Finished);
    for (const QString& e : {refusal("<Folder> ", folders.win + "plant/", kOwnFolder), refusal("<File> ", folders.win + "PENDING.TXT", kOwnFolder),
                             refusal("<File> ", folders.win + "registry/HKEY_LOCAL_MACHINE.json", kOwnFolder),
                             refusal("<IniFile> ", folders.win + "TAVPKGS.INI", kOwnFolder),
                             refusal("<AddDeleteFile> ", folders.win + "UNTAVSET.EXE", kOwnFolder)})
        EXPECT_TRUE(lastLog.contains(e)) << qPrintable(e) << "\n--- log:\n" << qPrintable(lastLog);
    EXPECT_FALSE(QFileInfo::exists(folders.win + "PENDING.TXT"));
    EXPECT_FALSE(QFileInfo::exists(folders.win + "plant"));
    EXPECT_EQ(kv::ini::IniFile(folders.win + "TAVPKGS.INI").readString("HOSTILE", "Folder", {}), "");

    // Lists that the installer did not write, or lines that reach out of their folder.
    const QString list = folders.win + "PENDING.TXT";
    const struct { QByteArray text; QFile::Permissions mode; } plans[] = {
        {plan, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther},  // a copied file's mode
        {plan, QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther},
        {("DELETE\t" + h + "Projects/app/main.c\n").toUtf8(), QFile::ReadOwner | QFile::WriteOwner},  // no folder
        {("DELETE\t" + h + "Projects/app/main.c\t" + hostileApp() + "\n").toUtf8(), QFile::ReadOwner | QFile::WriteOwner},
        {("MOVE\t" + pkg + "pending.txt\t" + hostileApp() + "prog\t" + hostileApp() + "\n").toUtf8(), QFile::ReadOwner | QFile::WriteOwner},
    };
    for (const auto& p : plans) {
        writeFile(list, p.text);
        ASSERT_TRUE(QFile::setPermissions(list, p.mode));
        Pending(*ctx).apply();
        expectDecoyUnchanged(p.text.constData(), {hostileApp()});
        EXPECT_EQ(readFile(hostileApp() + "prog"), readFile(pkg + "prog"));
        QFile::remove(list);
    }
}

// A record edited to name the user's own launchers, and a launcher of the installation that the
// user changed since: each stays, and the uninstallation says why. What it wrote and nobody
// changed goes.
TEST_F(HostileTest, OnlyLaunchersTheInstallationWroteAsItWroteThemGo) {
    const QString d = hostile("[CopyFile]\nFile1=(App)prog\n[ShortCut]\nMake1=(App)prog\nName1=(Sta)Hostile\n"
                              "Make2=(App)prog\nName2=(Dsk)Hostile\nMake3=(App)prog\nName3=(Sup)Hostile\n");
    ASSERT_EQ(installHostile(d), RunOutcome::Finished);
    ASSERT_TRUE(QFileInfo::exists(folders.sta + "Hostile.desktop"));
    // A named pipe in a launcher's place is never waited on to compare it: it is kept.
    const QString pipe = folders.sup + "Hostile.desktop";
    ASSERT_TRUE(QFile::remove(pipe));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    writeFile(folders.dsk + "mine.desktop", "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n");
    QFile changed(folders.dsk + "Hostile.desktop");
    ASSERT_TRUE(changed.open(QIODevice::Append));
    changed.write("Comment=the user's own words\n");
    changed.close();
    const QString record = hostileApp() + "UNSETUP.INI";
    kv::ini::IniFile rec(record);
    const QStringList others = {folders.sup + "agent.desktop", folders.smn + "editor.desktop", folders.dsk + "mine.desktop"};
    for (int i = 0; i < others.size(); ++i) {
        rec.writeString("DeleteShortCut", QString("File%1").arg(4 + i), others[i]);
        rec.writeString("DeleteFile", QString("File%1").arg(3 + i), others[i]);
    }
    rec.writeString("AddDeleteFile", "File1", folders.smn + "*.desktop");
    ASSERT_TRUE(saveEdited(rec));
    decoyBefore = decoy({hostileApp(), folders.sta + "Hostile.desktop", pipe});
    const QString log = uninstallWith(record);
    for (const QString& o : others) {
        EXPECT_TRUE(log.contains(refusal("<ShortCut> ", o, kChangedEntry))) << qPrintable(o) << "\n--- log:\n" << qPrintable(log);
        EXPECT_TRUE(log.contains(refusal("<File> ", o, kChangedEntry))) << qPrintable(o);
    }
    EXPECT_TRUE(log.contains(refusal("<ShortCut> ", folders.dsk + "Hostile.desktop", kChangedEntry))) << qPrintable(log);
    EXPECT_TRUE(log.contains(refusal("<ShortCut> ", pipe, kChangedEntry))) << qPrintable(log);
    EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
    EXPECT_TRUE(log.contains(refusal("<File> ", folders.smn + "*.desktop", kChangedEntry))) << qPrintable(log);
    EXPECT_FALSE(QFileInfo::exists(folders.sta + "Hostile.desktop"));
    EXPECT_TRUE(QString::fromUtf8(readFile(folders.dsk + "Hostile.desktop")).contains("the user's own words"));
    expectDecoyUnchanged("uninstallation", {hostileApp(), folders.sta + "Hostile.desktop", pipe});
}
