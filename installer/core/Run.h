#pragma once
// The installation and uninstallation runs. They report through RunView (the progress window,
// the failure details, the final page, the four-button question) and ask through the Ui of
// the session's context; tests drive them with fakes.
#include <QString>
#include <QStringList>

#include "installer/core/Interfaces.h"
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
    bool restartNeeded = false;
    bool restartOffered = false;

private:
    void show(const QString& detail = {});
    void closeStep();
    QString expand(const QString& s) const;
    bool writeRecords(const QString& app, const QString& prevRecord, const QStringList lists[5],
                      const QStringList& restore);
    void finishInstall();
    int deleteRecordedFile(const QString& file, QString options, bool reported, QString* answer);
    bool insideRecord(const QString& path, const QStringList& roots) const;

    Session& s_;
    RunView& v_;
    Restarter& restarter_;
    OpsContext& c_;
    QString status_, step_;
};

}  // namespace kv::setup
