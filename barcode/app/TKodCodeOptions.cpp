// TKodCode: option lists (the program's arguments, a hand-over) and the jobs that wait for the
// window to be idle.
#include "barcode/app/TKodCode.h"

#include <QAction>
#include <QComboBox>
#include <QStatusBar>

#include "barcode/app/KodTray.h"
#include "barcode/picture/TBarImage.h"

void TKodCode::SetBusy(bool on) {
    Busy = on;
    if (!on) idleJobs_.becameIdle();
}

void TKodCode::RunWhenIdle(std::function<void()> job) { idleJobs_.run(std::move(job)); }

TKodCode::OptionResult TKodCode::ProcessOptions() { return runOptions({}); }

TKodCode::OptionResult TKodCode::runOptions(const std::function<void()>& beforeDrawing) {
    using K = kd::app::OptionAction::Kind;
    OptionResult result;
    SetBusy(true);
    // The options' own changes draw nothing (their handlers' drawings wait for Busy, the
    // picture holds its rebuilds): the one drawing at the end counts.
    BarImage1->BeginUpdate();
    kd::app::KodState st = state();
    st.comment = false;
    QString saveName;
    optionListHasExit_ = false;
    const qsizetype n = OptionList.size();
    for (qsizetype i = 0; i < n && i < OptionList.size(); ++i) {
        const kd::app::OptionAction a = kd::app::ParseOptionLine(OptionList.at(i));
        if (kd::app::ApplyOptionToState(st, a)) continue;
        switch (a.kind) {
        case K::Skip:
        case K::AutomationSwitch: break;
        case K::Minimise: kd::app::Minimise(*this); break;
        case K::TrayClose:
            TrayResident = true;
            FormCloseQuery();
            break;
        case K::Save: saveName = a.text; break;
        case K::CopyKind: BarImage1->setBarPicture(a.value); break;
        case K::TrayOff: SetTrayResident(true); break;
        case K::TrayOn: SetTrayResident(false); break;
        case K::Exit:
            ExitRequested = true;
            optionListHasExit_ = true;
            break;
        default: break;
        }
    }
    showState(st);
    BarImage1->EndUpdate();
    if (beforeDrawing) beforeDrawing();
    DrawNow();
    result.drawn = lastDrawOk();
    result.reason = lastDrawError();
    if (!saveName.isEmpty()) {
        result.saveAsked = true;
        QString error;
        result.saved = SaveToFile(saveName, &error, &result.savedPath);
        if (!result.saved) {
            result.reason = error;
            // A scripted run (/EXIT) reports through its exit status and stderr, not a box
            // nobody sees.
            if (!optionListHasExit_) showError(QStringLiteral("Kodrixcode"), error);
        }
    }
    return result;
}

TKodCode::OptionResult TKodCode::applyOptionList(const QStringList& lines, bool atStart) {
    using K = kd::app::OptionAction::Kind;
    bool levelGiven = false;
    for (const QString& line : lines) {
        const K kind = kd::app::ParseOptionLine(line).kind;
        if (kind == K::Exit) ExitRequested = true;
        levelGiven = levelGiven || kind == K::QRLevel;
    }
    if (const QString refusal = kd::app::OptionListRefusal(lines); !refusal.isEmpty()) {
        // Refused whole: nothing changes, nothing is drawn.
        OptionResult refused;
        refused.reason = refusal;
        StatusBar1->showMessage(refusal);
        return refused;
    }
    OptionList = lines;
    // Turned on before the list's drawing, so that this one drawing is what reaches the
    // clipboard (rather than drawing a second time once it is on).
    AutoCopy->setChecked(true);
    return runOptions([this, atStart, levelGiven] {
        // The symbology options only select the list entry; the window follows them (at
        // the start as the code-type change does, giving the QR level list its default
        // unless the list named a level, which selects none when it is not one).
        if (atStart && !levelGiven && codeType() == kd::app::kQrCodeType && QRErr->currentIndex() < 0)
            QRErr->setCurrentIndex(1);
        ApplyCodeTypeLayout();
    });
}

int TKodCode::HandOver(const QStringList& lines) {
    for (const QString& line : lines) {
        if (line.contains(QChar(0))) {
            // Cut at the NUL, the code would be another one than the one sent.
            LastOptionResult = OptionResult();
            LastOptionResult.reason = NulCharacterReason();
            StatusBar1->showMessage(LastOptionResult.reason);
            return LastOptionResult.exitStatus();
        }
    }
    LastOptionResult = applyOptionList(lines, false);
    // /EXIT ends the script's own run (the sender); this instance is someone's window.
    ExitRequested = false;
    return LastOptionResult.exitStatus();
}

bool TKodCode::EndIfExitRequested() {
    if (!ExitRequested) return false;
    // Ends even when the window lives in the notification area; "TaskTary" is kept.
    ReallyClose = true;
    return FormCloseQuery();
}

int TKodCode::EndScriptedRun() {
    if (LastOptionResult.exitStatus() != 0) {
        QuitWithoutSettings();
        return LastOptionResult.exitStatus();
    }
    EndIfExitRequested();
    if (!SettingsWriteError.isEmpty()) {
        LastOptionResult.stored = false;
        LastOptionResult.reason = SettingsWriteError;
    }
    return LastOptionResult.exitStatus();
}
