#pragma once
// TKodCode: the barcode maker's main window (one instance, KodCode) and the one place where
// its state lives. Every way in (the window itself, the command line, a second start's
// hand-over, the D-Bus services) only sets these controls and calls RB_Click, guarded by Busy.
// Its definitions are split by role: TKodCode.cpp (creation and settings), TKodCodeControls.cpp
// (controls, menus, views, dialogs), TKodCodeDrawing.cpp, TKodCodeOptions.cpp (option lists,
// hand-over, idle jobs), TKodCodeClipboard.cpp (copy, save, clipboard watching) and
// TKodCodeTray.cpp (notification area, showing and ending).
#include <QColor>
#include <QFont>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

#include "barcode/app/IdleQueue.h"
#include "barcode/app/KodState.h"
#include "barcode/qr/qrform.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QToolButton;
class TBarImage;
class TClipboardWatcher;
class THistoryEx;
class TIniGT;
class TSkyGroupCheckBox;
class TTrayIcon;
class TWinSpinEdit;
namespace kd::qr { class QrPictureView; }
namespace kd::app { class KodTray; }

class TKodCode : public QMainWindow, public TQRFormHost {
    Q_OBJECT
public:
    // `arguments`: the program's own arguments (without the program name); with any, they
    // are applied as option lines, automatic copy is turned on and the symbol is drawn.
    explicit TKodCode(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TKodCode() override;

    // What one option list did (for the scripted use with /EXIT).
    struct OptionResult {
        bool drawn = false;       // the last drawing produced a symbol
        bool saveAsked = false;   // a /SAVE: name was given
        bool saved = false;       // ... and its file was written
        QString savedPath;
        bool stored = true;       // the settings were written, where the run writes them
        QString reason;           // why the symbol was not drawn or saved, or the settings not
                                  // stored ("" when it was)
        int exitStatus() const { return drawn && (!saveAsked || saved) && stored ? 0 : 1; }
    };

    // --- operations the other ways in call (user-interface thread only) ---
    // Draws the symbol from the controls. Asked for while Busy is set (an option list or a
    // drawing in progress) it draws nothing: that work ends with the drawing that counts.
    void RB_Click() override;
    OptionResult ProcessOptions();
    // Saves the current symbol; ".bmp" or ".emf" (by the picture kind) is appended unless the
    // name already ends in it. True when the file was written. `error` gets the reason.
    bool SaveToFile(const QString& name, QString* error = nullptr, QString* writtenPath = nullptr);
    void Copy1Click();
    void CdTypeChange();
    void Close2Click();
    void DrawQRCode();
    void UpdateModeLabel();
    // Runs `job` now when no drawing or option list is in progress, otherwise as soon as Busy
    // clears (in order). The hand-over and the D-Bus "WRITE" wait this way: nothing here
    // spins an event loop while waiting.
    void RunWhenIdle(std::function<void()> job);
    // Sets or clears Busy; clearing it lets the jobs that wait in RunWhenIdle run (from the
    // event loop). Use this rather than writing Busy.
    void SetBusy(bool on);
    // The hand-over receiver: applies the lines as an option list, turns automatic copy on
    // and draws; returns the exit status of that list. /EXIT in the lines ends only the
    // sender: this instance keeps running (and shows no box for a failed save).
    int HandOver(const QStringList& lines);
    // Ends the program when an option list asked for it with /EXIT (writes the settings).
    bool EndIfExitRequested();
    // Ends a scripted run (/EXIT) that built the window, returning its exit status: a failed run
    // stores nothing of what it was given; one whose settings cannot be stored fails with that
    // reason (LastOptionResult).
    int EndScriptedRun();
    // The close query: true when the program may end (settings written), false when the
    // window only went into the notification area.
    bool FormCloseQuery();
    // Living in the notification area: the icon shows and the window is not shown at the
    // start (nor by the automation object's creation), or not.
    void SetTrayResident(bool on);
    // End of the desktop session: ends as a close with TrayResident off.
    void EndSession();
    // Ends the program without the close query: no settings and no input history are
    // written (an instance started for automation, when its last client has gone).
    void QuitWithoutSettings();
    // The automation object's Show: nonzero sets the show-main-window flag and shows the
    // window, 0 clears it and hides the window.
    void Show(int mode);
    // A later start without arguments (the user's, from the menu): shows the window and brings
    // it to the front, unless the notification-area icon is the way back to it. Where there is
    // no notification area this is what brings back a window that a client hid.
    void StartedAgain();
    // Shows the window at the start of the message loop when ShowMainForm is set.
    void StartShowing();
    // The last drawing produced a symbol (one-dimensional or QR, by the current code type).
    bool lastDrawOk() const;
    // Why it did not ("" when it did), as the status bar shows it.
    QString lastDrawError() const;
    // A NUL in a handed-over line; such a list is refused whole.
    static QString NulCharacterReason();

    // --- handlers, public so that tests and the services can run them ---
    void FormTypeClick(int view);  // 1 detailed, 2 simple 1, 3 simple 2
    void FStyleClick();
    void N7Click();
    void Open1Click();
    void CBWClick();
    void ClipboardWatcher1Change();
    void Edit1Change();
    void Edit5Click();
    void D1Click();
    void N2Click();
    void N10Click();
    void Button1Click();
    void Button2Click();
    void AddCodeCharClick();
    void KodrixA1Click();
    void QRSubBtnClick();
    void Contents1Click();
    void FormActivate();
    void FormShow();
    void BarImage1PaintedBar();
    // Picture kind for copy and save: 0 bitmap, 1 enhanced metafile, 2 metafile picture.
    void SetCopyKind(int kind);
    int CopyKind() const;
    // The chosen symbology's number (kd::kSymbologies), -1 for none; setting one outside the
    // table chooses none.
    int codeType() const;
    void setCodeType(int number);

    // TQRFormHost
    QWidget* hostWindow() override { return this; }
    void setEditCodeText(const QString& text) override;
    kd::qr::QrPicture qrPicture() const override;

    // --- controls (also their objectName) ---
    QWidget* Panel2;
    QLabel* Label4;
    QLabel* Mode;
    QToolButton *SpeedButton1, *CopyBtn, *ViewB1, *ViewB2, *ViewB3;
    QLineEdit* EditCode;
    QComboBox* Edit1;
    QComboBox* CdType;
    QComboBox* ThinWd;
    QCheckBox* BoxDraw;
    QWidget* CDpanel;
    QCheckBox* CHB1;
    QLineEdit *Edit2, *Edit3;
    QWidget* QRPanel;
    TWinSpinEdit* QRVer;
    QComboBox* QRErr;
    QPushButton* QRSubBtn;
    QWidget* Panel3;
    TSkyGroupCheckBox* AddCodeChar;
    QPushButton* Button1;
    QLabel* CharSmp;
    QPushButton* Button2;
    QWidget* Panel5;
    TSkyGroupCheckBox* Comnt;
    QLineEdit* ComntStr;
    QComboBox *ComntPos, *ComntAl;
    TWinSpinEdit *BarHeight, *LeftMargin, *TopMargin;
    QScrollArea* ScrollBox1;
    TBarImage* BarImage1;
    QLabel* BarImage1View;  // shows BarImage1's picture
    kd::qr::QrPictureView* Image1;
    QStatusBar* StatusBar1;

    // Menus and their items.
    QAction *N10, *Close1, *Copy1, *CopyMf, *CopyEmf, *CopyBm, *AutoCopy, *D1, *V1, *CBW;
    QAction *View1, *View2, *View3, *FStyle, *N7, *Font1, *C1, *Contents1, *KodrixA1;
    QAction *Open1, *Close2;
    QMenu *Edit5, *N2, *TrayMenu;

    // Non-visual parts.
    TIniGT* Ini;
    THistoryEx* HistoryEx1;
    TClipboardWatcher* ClipboardWatcher1;
    TTrayIcon* TrayIcon1;

    // --- state ---
    QStringList OptionList;
    QFont TextFont;
    QColor TextFontColor = Qt::black;
    bool TrayResident = false;
    bool ReallyClose = false;
    bool Loading = false;
    bool Busy = false;
    bool ExitRequested = false;
    QColor BarColorSetting = Qt::black;
    QColor BackColorSetting = Qt::white;
    // The application's show-main-window flag (read when the message loop starts).
    bool ShowMainForm = true;
    // Cleared by QuitWithoutSettings; the close query then writes nothing.
    bool WriteSettingsOnClose = true;
    // Why the close query could not store the settings ("" when it could, or wrote none). A
    // close asked by a person shows it in a box; a scripted run ends with it and status 1.
    QString SettingsWriteError;
    // Result of the last option list (the program's own arguments at creation).
    OptionResult LastOptionResult;

    // Asked by the close query after the settings are written, before the program ends:
    // false keeps it running (the automation object's "objects still in use" question).
    std::function<bool()> OnQueryEnd;

    // Modal dialogs and message boxes go through here; tests replace it.
    std::function<int(QDialog&)> ExecDialog;

    // The settings file for this program folder: Kodrixcd.ini beside the program, or in the
    // user's configuration folder when the program's folder is not writable.
    static QString SettingsPath();

signals:
    // The program should end now (the close was accepted).
    void Ended();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    // The rows of the options panel (Panel2), top to bottom, and the picture below it.
    void buildCodeRow();
    void buildSymbolRows();
    void buildTextRows();
    void buildSizeRow();
    void buildPicture(QWidget* central);
    void connectControls();
    void buildMenus();
    void connectMenus();
    // The body of RB_Click: the drawing that counts (copied when automatic copy is on).
    void DrawNow();
    // Applies OptionList; `beforeDrawing` adapts the window to the code type before the one
    // drawing of the list.
    OptionResult runOptions(const std::function<void()>& beforeDrawing);
    // An option list from outside (the program's arguments, a hand-over): automatic copy on,
    // the options applied, drawn once, copied once, saved when asked.
    OptionResult applyOptionList(const QStringList& lines, bool atStart);
    // Shows the drawn picture in the window (only while the window is shown).
    void showPicture();
    // RB_Click for showing and activating the window: draws without copying.
    void redrawForScreen();
    void setMenuIcons();
    void FormCreate(const QStringList& arguments);
    void ReadSettings();
    // Why the settings were not written ("" when they were).
    QString WriteSettings();
    // The window's values, and showing values in its controls (those an option line sets).
    kd::app::KodState state() const;
    void showState(const kd::app::KodState& st);
    void ApplyCodeTypeLayout();
    // Shows the options panel's rows that the view and the code type's layout show, and hides
    // the others: a control that is not shown takes neither the keyboard nor a key.
    void ApplyShownControls();
    // After a change of view or layout: when the control with the keyboard (`was` before the
    // change) is no longer shown or enabled, the next one that is takes it.
    void KeepKeyboardShown(QWidget* was);
    void HideToTray();
    // ClipboardWatcher1Change runs on every change of the clipboard, or never.
    void WatchClipboard(bool on);
    // The copy kind marked in the menu (-1 for none), and marking one (none for another value).
    int markedCopyKind() const;
    void markCopyKind(int kind);
    void showError(const QString& title, const QString& text);
    int execDialog(QDialog& d);

    kd::app::IdleQueue idleJobs_;
    std::unique_ptr<kd::app::KodTray> tray_;
    bool shownOnce_ = false;
    bool ended_ = false;
    kd::app::KodDrawing drawn_;
    bool drawing_ = false;
    bool refreshOnly_ = false;
    bool optionListHasExit_ = false;
    // The QR options are laid over the check-digit row (the layout of the last code-type change).
    bool qrLayout_ = false;
};

// The one main window of the running instance (null before it is created).
TKodCode* KodCode();
