// TKodCode: the notification area, showing and hiding the window, and the end of the program.
#include "barcode/app/TKodCode.h"

#include <QAction>
#include <QCloseEvent>

#include "barcode/app/KodTray.h"
#include "barcode/components/TClipboardWatcher.h"
#include "barcode/components/THistoryEx.h"
#include "barcode/components/TTrayIcon.h"

// Residence and ShowMainForm are kept opposite, so a resident window starts hidden and a
// non-resident one is shown by StartShowing.
void TKodCode::SetTrayResident(bool on) {
    TrayResident = on;
    TrayIcon1->setVisible(on);
    ShowMainForm = !on;
}

void TKodCode::HideToTray() {
    ShowMainForm = false;
    tray_->hideWindow();
}

// The menu item's check is flipped here by hand, and residence then follows the new check state.
void TKodCode::N7Click() {
    N7->setChecked(!N7->isChecked());
    SetTrayResident(N7->isChecked());
}

void TKodCode::Open1Click() {
    ShowMainForm = true;
    // Clears only the minimised bit, so a maximised window comes back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TKodCode::Show(int mode) {
    if (mode != 0) {
        ShowMainForm = true;
        show();
    } else {
        ShowMainForm = false;
        hide();
    }
}

void TKodCode::StartedAgain() {
    // While the tray icon is visible, a second start leaves the window as it is.
    if (TrayIcon1->Shown()) return;
    Open1Click();
}

void TKodCode::StartShowing() {
    if (TrayResident) {
        HideToTray();
        if (!TrayIcon1->Shown()) show();  // shown minimised
        return;
    }
    if (ShowMainForm) show();
}

void TKodCode::Close2Click() {
    TrayIcon1->setVisible(false);
    ReallyClose = true;
    if (FormCloseQuery()) return;
}

bool TKodCode::FormCloseQuery() {
    // Repeated calls after the end return true without writing settings again or emitting Ended a
    // second time.
    if (ended_) return true;
    if (TrayResident && !ReallyClose) {
        HideToTray();
        return false;
    }
    if (WriteSettingsOnClose) {
        SettingsWriteError = WriteSettings();
        // A scripted exit reports the error through EndScriptedRun instead of a message box.
        if (!SettingsWriteError.isEmpty() && !ExitRequested) showError(QStringLiteral("Kodrixcode"), SettingsWriteError);
    }
    // A veto leaves ended_ false, so a later call runs the whole sequence again, including the
    // settings write.
    if (WriteSettingsOnClose && OnQueryEnd && !OnQueryEnd()) return false;
    // Detached so that clipboard changes no longer reach an ending window; FormActivate attaches
    // it again.
    ClipboardWatcher1->setOnChange(nullptr);
    ended_ = true;
    TrayIcon1->setVisible(false);
    hide();
    emit Ended();
    return true;
}

void TKodCode::closeEvent(QCloseEvent* e) {
    if (FormCloseQuery()) e->accept();
    else e->ignore();
}

void TKodCode::EndSession() {
    ReallyClose = true;
    TrayResident = false;
    FormCloseQuery();
}

void TKodCode::QuitWithoutSettings() {
    // Also skips the OnQueryEnd veto, which is asked only when settings are written.
    WriteSettingsOnClose = false;
    ReallyClose = true;
    FormCloseQuery();
}
