#include "barcode/app/ScriptedRun.h"

#include <QApplication>

#include "barcode/app/KodState.h"
#include "barcode/components/THistoryEx.h"
#include "barcode/components/TIniGT.h"
#include "barcode/picture/TBarImage.h"
#include "barcode/qr/qrdraw.h"

namespace kd::app {

std::optional<TKodCode::OptionResult> RunScriptedWithoutWindow(const QStringList& arguments) {
    using K = OptionAction::Kind;
    std::vector<OptionAction> actions;
    bool exitAsked = false;
    for (const QString& line : arguments) {
        const OptionAction a = ParseOptionLine(line);
        switch (a.kind) {
        case K::Minimise:
        case K::TrayClose:
        case K::TrayOff:
        case K::TrayOn:
        case K::AutomationSwitch: return std::nullopt;
        case K::Exit: exitAsked = true; break;
        default: break;
        }
        actions.push_back(a);
    }
    if (!exitAsked) return std::nullopt;
    if (const QString refusal = OptionListRefusal(arguments); !refusal.isEmpty()) {
        // Refused whole: nothing drawn, saved or stored.
        TKodCode::OptionResult refused;
        refused.reason = refusal;
        return refused;
    }

    TIniGT ini;
    ini.setFileName(TKodCode::SettingsPath());
    KodState st = ReadKodState(ini, QApplication::font());
    if (!st.placementStored) return std::nullopt;
    st.placement.show = 1;

    // The picture component as the window sets it up.
    TBarImage image;
    image.BeginUpdate();
    image.setAutoSize(true);
    image.setMatch(true);
    if (st.copyKind >= 0) image.setBarPicture(st.copyKind);
    image.setBarFont(st.font);
    image.setBarFontColor(st.fontColor);
    image.setBarColor(st.barColor);
    image.setBackColor(st.backColor);
    kd::qr::QrPictureView view;
    THistoryEx history;
    history.setObjectName(QStringLiteral("HistoryEx1"));
    history.setIniPath(ini.Path());
    history.LoadHistory();

    // An option list from outside turns automatic copy on; its one drawing is copied.
    st.autoCopy = true;
    st.comment = false;
    QString saveName;
    bool levelGiven = false;
    for (const OptionAction& a : actions) {
        levelGiven = levelGiven || a.kind == K::QRLevel;
        if (ApplyOptionToState(st, a)) continue;
        if (a.kind == K::Save) saveName = a.text;
        else if (a.kind == K::CopyKind) image.setBarPicture(a.value);
    }
    // A level named in the list that is none stays unselected, as in the window.
    if (st.codeType == kQrCodeType && st.qrLevel < 0 && !levelGiven) st.qrLevel = 1;

    TKodCode::OptionResult result;
    KodDrawing drawing;
    auto drawQr = [&] {
        QString status;
        DrawQrSymbol(st, image.BarPicture(), st.autoCopy, view, drawing, status);
    };
    if (st.codeType == kQrCodeType) {
        drawQr();
    } else {
        SetUpBarImage(image, st);
        image.EndUpdate();
        QObject::connect(&image, &TBarImage::OnPaintedBar, [&image] { image.CopyToClipboard(); });
        image.Redraw();
    }
    history.Add(st.code);
    result.drawn = DrawingOk(st, image, drawing);
    result.reason = DrawingError(st, image, drawing);
    if (!saveName.isEmpty()) {
        result.saveAsked = true;
        QString error;
        result.saved = SaveSymbol(st, image, view, drawing, drawQr, saveName, &error, &result.savedPath);
        if (!result.saved) result.reason = error;
    }
    // A failed run stores nothing of what it was given; a run whose settings cannot be stored
    // fails.
    if (result.exitStatus() == 0) {
        QString error = WriteKodState(ini, st);
        // A settings write refused whole (past the read limit, a full disk) leaves the file as it
        // was, as its message says: the history is not written into it either.
        if (QString why; ini.LastWriteError().isEmpty() && !history.SaveHistory(&why) && !why.isEmpty() && error.isEmpty())
            error = SettingsWriteFailure(ini.Path(), why);
        result.stored = error.isEmpty();
        result.reason = error;
    }
    return result;
}

}  // namespace kd::app
