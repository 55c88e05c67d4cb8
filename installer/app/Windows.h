#pragma once
// The installer's four windows. They show and forward: the page sequence is PageFlow, the runs
// are Runs, and every question goes through the Ui interface.
#include <QDialog>
#include <QEventLoop>
#include <QWidget>
#include <functional>
#include <memory>

#include "installer/core/Interfaces.h"
#include "installer/core/PageFlow.h"
#include "installer/core/Run.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace kv::setup {

// Message boxes with the flags of the descriptions' authors.
class QtUi : public Ui {
public:
    int messageBox(const QString& text, const QString& caption, int flags) override;
};

// The full-screen background: a gradient, the package title and the credits.
class TfrmBack : public QWidget {
    Q_OBJECT
public:
    TfrmBack();
    void setTitle(const QString& title);
    void setCredits(const QString& credits);
protected:
    void paintEvent(QPaintEvent*) override;
private:
    QLabel* lblBackTitle1;
    QLabel* lblPrgTitle1;
};

// The four-button question of the uninstallation.
class TfrmCustomDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCustomDlg(QWidget* parent = nullptr);
    // "Yes", "No", "Delete", "Save", or empty when closed another way.
    QString ask(const QString& text);
    QLabel* lblMessage;
    QPushButton *btnYes, *btnNo, *btnDelete, *btnSave;
private:
    QString answer_;
};

// The progress window.
class TfrmStatus : public QDialog {
    Q_OBJECT
public:
    TfrmStatus(Ui& ui, QWidget* parent = nullptr);
    QLabel* lblMessage;
    QGroupBox* fraStatus;
    QProgressBar* prgStatus;
    QLabel* lblStatus;
    QPushButton* btnAbort;
    // The button aborts during a run, goes on from the completion text, and does nothing else.
    enum class Mode { Idle, Run, Next };
    Mode mode = Mode::Idle;
    bool abortConfirmed = false;
    QString unSetupString;
    std::function<void()> onNext;  // "次へ(&N)" clicked
    void fit();  // grows with the progress text
protected:
    void closeEvent(QCloseEvent* e) override;
private:
    void btnAbortClick();
    Ui& ui_;
};

// The page dialog.
class TfrmMain : public QDialog, public RunView {
    Q_OBJECT
public:
    TfrmMain(Session& session, Ui& ui, Restarter& restarter, TfrmBack* back = nullptr);
    ~TfrmMain() override;

    // The start sequence: fills the windows and shows the first page.
    void start();
    // Called instead of starting a run (tests); the run starts when it is not set.
    std::function<void(PageFlow::Action)> onAction;

    // Components, named as the windows' documentation names them.
    QGroupBox* fraTitle;
    QLabel* lblTitleA2;
    QLabel* lblTitleMessage;
    QGroupBox* fraReadme;
    QPlainTextEdit* txtReadme;
    QCheckBox* chkEULARead;
    QGroupBox* grpMessage;
    QLabel* lblMessage;
    QGroupBox* grpSetupFolder;
    QLineEdit* txtFolder;
    QPushButton* btnRefer;
    QGroupBox* grpOption;
    QCheckBox* chkOverWrite;
    QGroupBox* fraShortCut;
    QCheckBox *chkSCutDesktop, *chkSCutStartMenu, *chkSCutStartUp, *chkSCutSendTo;
    QLabel* lblUnSetupInfo;
    QGroupBox* fraSelectType;
    QLabel* lblSelectTypeMsg;
    QRadioButton *optSelectType1, *optSelectType2;
    QPushButton* btnEvent;
    QPushButton* btnEnd;
    TfrmStatus* frmStatus;
    TfrmCustomDlg* frmCustomDlg;

    PageFlow& flow() { return flow_; }
    RunOutcome lastOutcome = RunOutcome::Stopped;  // as long as no run has finished
    bool lastIncomplete = false;  // the run ended with failures
    // The program's status: 0 only when a run finished all it set out to; a start that was
    // refused, left before a run, stopped or aborted, or a run with failures, ends with 1.
    int exitStatus() const { return lastOutcome == RunOutcome::Finished && !lastIncomplete ? 0 : 1; }

    // RunView
    void begin() override;
    void showStatus(const QString& text) override;
    void showProgress(bool visible, int percent, const QString& label) override;
    void setAbortEnabled(bool enabled) override;
    bool aborted() override;
    void pause(int ms) override;
    void waitForNext() override;
    void showDetails(const QString& caption, const QString& text) override;
    int finalPage(const QString& message, const QString& option1, const QString& option2, const QString& button) override;
    QString askShared(const QString& text) override;

protected:
    void reject() override;  // Esc and the close box: only through the buttons

private:
    static constexpr QSize kDesigned{492, 298};
    void buildTitleAndTextPages(QVBoxLayout* layout);
    void buildMainPage(QVBoxLayout* layout);
    void buildFinalPage(QVBoxLayout* layout);
    void render();
    void showOnly(QWidget* page);
    void btnEventClick();
    void btnEndClick();
    void txtFolderChange();
    // The shortcut boxes are named with their group's title.
    void nameShortcutBoxes();
    void startRun(PageFlow::Action action);
    void waitForEvent();  // until btnEvent is clicked (disabled)

    Session& s_;
    Ui& ui_;
    Restarter& restarter_;
    TfrmBack* back_;
    PageFlow flow_;
    QEventLoop* waiting_ = nullptr;
    bool running_ = false;
};

}  // namespace kv::setup
