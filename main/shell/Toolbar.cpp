/*
 * Holds the enabled and pressed flags of toolbar positions 1 to 20 and turns logins and clicks
 * into changes to them and requests to a ToolbarHost. Set(0) is the logged-out state and clears
 * rights-derived session flags. Set(2) enables positions from the stored rights of the session's
 * login code and may open the station screen. ButtonClick toggles a position, asks the host to
 * close the active screen and then runs Click, which unpresses the other positions and opens,
 * closes or ends depending on the position. Each real flag change notifies the host; with no host,
 * only the flags change.
 */
#include "main/shell/Toolbar.h"

#include "main/data/Catalogue.h"
#include "main/shell/CmdExec.h"
#include "main/data/CommonFunction.h"
#include "main/data/Rights.h"
#include "main/data/Schema.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/shell/Screens.h"
#include "main/shell/FormParent.h"
#include "main/data/Settings.h"

namespace kp {

// Every position a login switches has a caption and an action, except button 10.
bool Toolbar::IsFunctionButton(int p) { return Rights::GovernsButton(p) && p != Rights::Button10; }

// Positions map to consecutive entries, except that 18 jumps to entry 13, so this table never
// returns 12. Unlisted positions give -1.
int Toolbar::CaptionEntry(int p) {
    switch (p) {
    case 2: return 0;
    case 3: return 1;
    case 4: return 2;
    case 6: return 3;
    case 7: return 4;
    case 8: return 5;
    case 9: return 6;
    case 11: return 7;
    case 12: return 8;
    case 13: return 9;
    case 14: return 10;
    case 15: return 11;
    case 18: return 13;
    case 19: return 14;
    case 20: return 15;
    default: return -1;
    }
}

QString Toolbar::ShortcutText(int p) {
    // Position 2 is special-cased. Every other function button gets the next character of keys by
    // counting the function buttons from 3 up to it, so the first function button after 2 gets
    // Alt+1, the next Alt+2, and so on.
    if (!IsFunctionButton(p)) return {};
    if (p == 2) return QStringLiteral("Alt+X");
    static const char keys[] = "1234567890ABCD";
    int n = 0;
    for (int q = 3; q < p; ++q)
        if (IsFunctionButton(q)) ++n;
    return QStringLiteral("Alt+") + QLatin1Char(keys[n]);
}

// Out-of-range positions read as false. The arrays have kButtons + 1 slots so that position p
// indexes slot p directly; slot 0 is unused.
bool Toolbar::enabled(int p) const { return p >= 1 && p <= kButtons && enabled_[p]; }
bool Toolbar::pressed(int p) const { return p >= 1 && p <= kButtons && pressed_[p]; }

void Toolbar::setEnabled(int p, bool on) {
    // Unchanged or out-of-range writes return early, so ToolbarChanged fires only on a real
    // change.
    if (p < 1 || p > kButtons || enabled_[p] == on) return;
    enabled_[p] = on;
    changed();
}

void Toolbar::setPressed(int p, bool on) {
    if (p < 1 || p > kButtons || pressed_[p] == on) return;
    pressed_[p] = on;
    changed();
}

void Toolbar::changed() {
    if (host_) host_->ToolbarChanged();
}

void Toolbar::message(const QString& text) {
    if (host_) host_->ShowMessage(text);
}

void Toolbar::tellAdministrator() {
    try {
        // Only administrators get the merge notices. Any failure, including the administrator
        // check, is shown as a message instead of being thrown.
        if (!IsAdministrator(Db(), Session().LoginCode)) return;
        for (const QString& text : TakeMergedIdNotices(Db())) message(text);
    } catch (const std::exception& e) {
        message(ErrorText(e));
    }
}

void Toolbar::Set(int mode) {
    LoginSession& a = Session();
    if (mode == 0) {
        // Disables 3 to 20 and then re-enables log-out (3) and log-in (4); positions 1 and 2 keep
        // their state.
        for (int p = 3; p <= kButtons; ++p) setEnabled(p, false);
        setEnabled(4, true);
        setEnabled(3, true);
        // Nobody is logged in: nothing derived from an operator's rights stays.
        a.AutoStartInOut = false;
        a.MaintenanceRight = false;
        commonEnd();
        return;
    }
    // Modes other than 0 and 2 change nothing.
    if (mode != 2) return;

    WriteLog(QString::fromUtf8("ツールバーメニュー設定開始"));
    if (const std::optional<Rights> r = StoredRights(Db(), a.LoginCode)) {
        a.AutoStartInOut = false;
        // Only positions 1..Purposes that the rights govern are set here; Extended and Messages
        // are set separately just below.
        for (int n = 1; n <= Rights::Purposes; ++n)
            if (Rights::GovernsButton(n)) setEnabled(n, r->allowsButton(n));
        WriteLog(QString::fromUtf8("ツールバーメニュー基本設定開始"));
        setEnabled(Rights::Extended, r->allowsButton(Rights::Extended));
        WriteLog(QString::fromUtf8("ツールバーメニューC05設定完了"));
        setEnabled(Rights::Messages, r->allowsButton(Rights::Messages));
        WriteLog(QString::fromUtf8("ツールバーメニューC06設定完了"));
        // Taken before the station check so that a failure there cannot leave the previous
        // operator's right in place.
        a.MaintenanceRight = r->mayMaintainStays();
        if (r->mayStartStation()) {
            try {
                // A failed settings load returns before tellAdministrator and commonEnd.
                // AutoStartInOut was already reset to false, so the station screen is not opened.
                a.AutoStartInOut = Settings::Load(Db()).ioStart();
            } catch (const std::exception& e) {
                message(ErrorText(e));
                return;
            }
        }
        WriteLog(QString::fromUtf8("入退室画面自動起動チェック完了"));
        tellAdministrator();
    } else {
        // Unknown login code: message 4, the code is cleared and Set(0) resets the session flags.
        // Positions 1 to 4 are then enabled, and the final commonEnd does nothing because
        // AutoStartInOut is false.
        message(MsgText(4));
        // No screen may act on a code that was not verified.
        a.LoginCode.clear();
        Set(0);
        for (int p = 1; p <= 4; ++p) setEnabled(p, true);
    }
    commonEnd();
}

void Toolbar::commonEnd() {
    // Opens screen 6 only when the last Set(2) found the station right and the setting on.
    if (!Session().AutoStartInOut) return;
    WriteLog(QString::fromUtf8("入退室画面起動"));
    if (host_) host_->OpenScreen(6);
}

void Toolbar::ButtonClick(int p) {
    if (!enabled(p)) return;
    // The flag is toggled before the host is asked, so the host sees the new state. If the active
    // screen refuses to close, the flag is toggled back. While busy, no screen is closed and Click
    // reports the refusal.
    setPressed(p, !pressed(p));
    if (!ScreensBusy() && host_ && !host_->CloseActiveScreen()) {
        setPressed(p, !pressed(p));  // the user stayed on the screen: the click is dropped
        return;
    }
    Click(p);
}

void Toolbar::Click(int p) {
    // Every click clears the present-count panel, even one that is then refused.
    if (host_) host_->SetPresentCount(QString());
    if (ScreensBusy()) {
        // The station is reading cards: nothing may change under its read loop.
        message(MsgText(23));
        setPressed(p, false);
        return;
    }
    // At most one position stays pressed: all others are released before the action runs.
    for (int q = 1; q <= kButtons; ++q)
        if (q != p) setPressed(q, false);

    switch (p) {
    case 2:
        // Ending is cancelled, and 2 released, if any screen stays open or the outside component
        // fails to end. Only after both succeed is the component object released and the program
        // ended.
        if (host_ && !host_->CloseAllScreens()) {
            setPressed(2, false);
            return;
        }
        try {
            if (CmdExecObject()) {
                CmdExecObject()->SetClosing(true);
                CmdExecObject()->End();
            }
        } catch (const std::exception& e) {
            message(ErrorText(e));
            setPressed(2, false);
            return;
        }
        CmdExecObject().reset();
        if (host_) host_->EndProgram();
        return;
    case 3:
        // Screens opened under the last operator's rights do not outlive the logout.
        if (host_ && !host_->CloseAllScreens()) {
            setPressed(3, false);
            return;
        }
        // The session ends only after every screen has closed. Positions 5 to 20 are disabled,
        // while 1 to 4 keep their state.
        EndSession();
        if (host_) host_->SetPresentCount(QString());
        for (int q = 5; q <= kButtons; ++q) setEnabled(q, false);
        return;
    case 4:
        EndSession();
        if (host_) host_->SetPresentCount(QString());
        if (!host_) return;
        // Log-in opens or closes its screen according to the pressed state the click just set.
        if (pressed(4)) host_->OpenScreen(4);
        else host_->CloseScreen(4);
        return;
    default:
        // Non-function positions, and any click when there is no host, do nothing here.
        if (!IsFunctionButton(p) || !host_) return;
        if (pressed(p)) host_->OpenScreen(p);
        else host_->CloseScreen(p);
        return;
    }
}

Toolbar* MainToolbar() {
    // Null when no FormParent instance is up, so ToolbarSet and ToolbarClick then do nothing.
    FormParent* w = FormParent::Instance();
    return w ? &w->toolbar() : nullptr;
}

void ToolbarSet(int mode) {
    if (Toolbar* t = MainToolbar()) t->Set(mode);
}

void ToolbarClick(int position) {
    if (Toolbar* t = MainToolbar()) t->Click(position);
}

}  // namespace kp
