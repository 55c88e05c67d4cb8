#pragma once
// One start of the installer: the mode, the folder table, the run's work folder, the description
// (or record) read from its copy there, and the values the windows are filled with.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "installer/core/Ops.h"
#include "platform/file/readfile.h"
#include "platform/ini/inifile.h"

namespace kv::setup {

struct Choice {
    QString caption;
    bool ticked = false;
    bool enabled = false;
    bool visible = true;
};

// The copy of a record that its uninstallation keeps in the installer's folder (owner-only) until
// it has removed everything else, so that a run killed after the record went is finished by
// running the same command again.
QString KeptRecordFile(const Folders& folders, const QString& record);
// False for a record that is there and readable but cut short (RecordIsWhole).
bool RecordFileIsWhole(const QString& path);
// The command that uninstalls the installation of record (as the uninstall entry stores it).
QString UninstallCommand(const Folders& folders, const QString& record);

class Session {
public:
    // programFile: the running program (copied into the work folder as the uninstaller).
    // args: the command line after the program name.
    Session(const QStringList& args, const QString& programFile);
    // With the folders the program detected (and its runtime folder opened) for its lock.
    Session(const QStringList& args, const QString& programFile, const Folders& folders);
    ~Session();

    bool uninstallMode() const { return setupMode == QLatin1String("UNSETUP"); }
    // Reads the description (with the defaults) into the values below; false when it is fatal.
    bool start();
    // Messages of the checks that may refuse an installation (RejectOS, earlier versions).
    struct Check { QString text, caption; int flags = 0; bool refuse = false; };
    QList<Check> installChecks() const;
    // Why the chosen folder cannot be the installation folder (the message), or empty.
    QString folderProblem(const QString& chosen) const;
    // Why the record cannot be uninstalled (a fatal line), or empty: its folder is one that no
    // installation may have, or the record does not lie in the folder it names.
    QString recordProblem() const;
    // The welcome text of the title page.
    QString welcomeText() const;
    // Removes the run's own work folder.
    void cleanup();
    // The run's work is done: its work folder goes, and then whatever the program set here (the
    // lock), so that nothing of the run is left when it is killed on its last page.
    void finishWork() {
        cleanup();
        if (releaseRun) releaseRun();
        releaseRun = nullptr;
    }
    std::function<void()> releaseRun;

    QString setupMode;  // "SETUP" or "UNSETUP"
    QString osName;
    QString error;      // fatal lines; not empty: only ending is possible
    QString programFile;
    QString argPath;    // the first argument
    std::unique_ptr<OpsContext> ctx;
    QString descriptionCopy;
    kv::ini::IniFile desc;
    QString setupString, unSetupString, titleSetup, titleUnSetup, programId, topMessage, credits;
    int setupSpeed = 350;
    bool enabled = true;
    QString folder;          // the installation folder shown in txtFolder
    Choice desktop, startMenu, startUp, sendTo;  // the four boxes (uninstall: extra files to delete)
    bool deleteAll = false;  // uninstall choice "DeleteAll"

    Folders& folders() { return ctx->folders; }
    const Folders& folders() const { return ctx->folders; }
    QString packageFile(const QString& relative) const;  // package folder + relative ("\" dropped)

private:
    kv::file::ReadResult readDescription(QString* original) const;
    QString resolveDefaultFolder() const;
    QString installedElsewhere(const QString& chosen, bool* unfinished) const;
    QString checkTarget(const QString& value, QString* title) const;
};

}  // namespace kv::setup
