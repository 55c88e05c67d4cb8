#pragma once
// The installation and uninstallation runs. They report through RunView (the progress window,
// the failure details, the final page, the four-button question) and ask through the Ui of
// the session's context; tests drive them with fakes.
#include <QList>
#include <QPair>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "installer/core/Interfaces.h"
#include "installer/core/MadeNote.h"
#include "installer/core/Session.h"

namespace kv::setup {

class RunView {
public:
    virtual ~RunView() = default;
    virtual void begin() = 0;                        // hide the pages, show the progress window
    virtual void showStatus(const QString& text) = 0;
    virtual void showProgress(bool visible, int percent, const QString& label) = 0;
    virtual void setAbortEnabled(bool enabled) = 0;
    virtual bool aborted() = 0;                      // the user confirmed the abort
    virtual void pause(int ms) = 0;
    virtual void waitForNext() = 0;                  // completion text: "次へ(&N)" until clicked
    virtual void showDetails(const QString& caption, const QString& text) = 0;  // waits for "続行(&C)"
    // The final page; returns 1 or 2 (the radio button chosen). An empty option2 is hidden.
    virtual int finalPage(const QString& message, const QString& option1, const QString& option2,
                          const QString& button) = 0;
    // The four-button question: "Yes", "No", "Delete", "Save", or empty when closed otherwise.
    virtual QString askShared(const QString& text) = 0;
};

struct InstallChoices {
    QString folder;
    bool overwrite = true;
    bool desktop = false, startMenu = false, startUp = false, sendTo = false;
};

enum class RunOutcome { Finished, Stopped, Aborted };

class Runs {
public:
    Runs(Session& session, RunView& view, Restarter& restarter);

    RunOutcome install(const InstallChoices& choices);
    RunOutcome uninstall();

    // What the last run did, for its callers and tests.
    QString errorLog;
    int failureCount = 0;
    QStringList failedSteps;  // the step of each failure, as the last page names them
    bool diskFull = false;    // a failure was a full disk
    bool incomplete = false;  // the run ended with failures: not "完了" (the program's status is 1)
    bool restartNeeded = false;
    bool restartOffered = false;

private:
    // The five deletion lists of a record, in the order of its sections.
    enum List { kFolders, kFiles, kShortCuts, kRegistry, kAddFiles, kListCount };

    // What an installation gathers from one step for the next.
    struct InstallRun {
        InstallChoices choices;
        QList<QPair<QString, QString>> relations;  // [Relate] Name, File
        QStringList copyEntries;
        qint64 totalBytes = 0;
        bool sizesKnown = true;
        QString app, prevRecord;
        QStringList lists[kListCount];
        QStringList restore;  // saved associations: extension "," previous class
        QStringList found;    // folders that were there before (the record's [FoundFolder])
        QStringList above;    // folders made to hold the installation or its menu files (the record's [MadeAbove])
        QStringList created;  // folders of this installation (resolved): what is inside is its own
        QSet<QString> owned;  // files of this installation that were there already (resolved)
        bool lockedReplaced = false;
        bool recordFailed = false;
        bool uninstallerMissing = false;  // UNTAVSET.EXE could not be copied
        MadeNote note;        // what this run (and aborted ones before it) made, on disk
        QHash<QString, QString> sums;  // launcher → checksum of what the installation wrote
        int busFoldersMade = 0;        // 1: the bus services folder, 2: its dbus-1 folder too
        int busMissing = 0;            // of them, missing before the run (a registration may make them)
    };
    struct UninstallRun {
        QString app, patterns;
        bool deleteAll = false;
        bool appCreated = true;
        bool scheduled = false;    // a delete waits for the next start
        QStringList folders;       // [DeleteFolder]
        QStringList found;         // [FoundFolder], resolved
        QStringList created;       // folders the installation made, resolved
        QStringList waiting;       // what waits for the next start, resolved
        QString answer;            // of the shared-file question, kept for "Delete" and "Save"
        QHash<QString, QString> sums;  // launcher → checksum of what the installation wrote
        QString record, kept;      // the record (resolved) and its copy kept until the end
        bool recordListed = false; // the record names itself: it goes last
        bool retry = false;        // a step failed that may succeed later: the record and its copy stay
    };

    // Steps of the installation; each returns false when the run ends there (outcome_ says how).
    void beginInstall();
    void readRelations();
    bool measureSources();
    bool checkFreeSpace();
    bool checkInstallFolder();
    bool noteFirst();
    QString noteFailureText(int error) const;
    QStringList missingFolders(const QString& path) const;
    bool carryEarlierRecord();
    void takeOverUnfinishedRuns();
    // True when the run may write path: new, the installation's own, or inside its folders.
    bool mayReplace(const QString& path) const;
    bool insideCreated(const QString& path, const QStringList& created, const QStringList& found) const;
    bool makeFolders();
    bool copyFiles();
    bool copyOne(const QString& raw, int& diskNo, int& done, qint64& doneBytes);
    bool makeShortcuts();
    int noteMadeFolders(const QString& path);
    void keepLauncher(const QString& written);
    void makeSubmenu(const QString& sub);
    bool writeRegistry();
    bool writeIniFiles();
    void addDeletionsOfDescription();
    bool makeAssociations();
    void updateRecords();
    void runPrograms();
    void offerInstallDetails();
    QString incompleteMessage() const;
    // "<what> は完了していません…" and each failed step once, with how often it failed.
    QString failedStepsText(const QString& what) const;
    void finishInstall();
    int writeRecords();
    int writeUninstallEntry();
    int writeFailure() const;
    QString cannotUninstall() const;
    void noteLauncher(const QString& path);
    // 0 when path is no launcher or the installation's own as it wrote it, else kChangedEntry.
    int launcherRefusal(const QString& path) const;

    // Steps of the uninstallation.
    bool beginUninstall();
    void dropPackageListEntry();
    void readFolders();
    void deleteFiles();
    void deleteFile(const QString& raw, bool reported);
    void deleteShortcuts();
    void deleteFolders();
    void deleteRegistryKeys();
    void restoreAssociations();
    void deleteUninstallEntry();
    void removeKey(Root root, const QString& key, const QString& shown);
    void deleteInstallFolder();
    void removeFoldersAbove();
    void removeDataSourcesAndBus();
    void tidyAfterwards();
    void offerUninstallDetails();
    QString unfinishedUninstallMessage() const;
    void finishUninstall();
    int deleteRecordedFile(const QString& file, QString options, QString* answer);
    int deleteOne(const QString& file, const QString& options);
    // A folder that keeps what is in use: it goes (with everything in it) at the next start.
    bool scheduleFolder(const QString& folder, bool everything);
    void restart();

    void show(const QString& detail = {});
    void closeStep();
    // Closes the current step with its result and starts the next one under heading.
    void nextStep(const QString& heading);
    // A failure of item; why (a text naming a file that cannot be read) in place of the code's.
    void fail(const QString& tag, const QString& item, int code, const QString& why = {});
    bool stop();                    // the stop message; the run ends
    bool abortedNow();              // the abort check
    QString expand(const QString& s) const;

    Session& s_;
    RunView& v_;
    Restarter& restarter_;
    OpsContext& c_;
    QString status_, step_;
    RunOutcome outcome_ = RunOutcome::Finished;
    InstallRun in_;
    UninstallRun un_;
};

}  // namespace kv::setup
