// TKodCode: drawing the symbol and showing it, and drawing again when the window is shown.
#include "barcode/app/TKodCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QShowEvent>
#include <QStatusBar>

#include "barcode/components/TClipboardWatcher.h"
#include "barcode/components/THistoryEx.h"
#include "barcode/components/TWinSpinEdit.h"
#include "barcode/encoders/symbologies.h"
#include "barcode/picture/TBarImage.h"
#include "barcode/qr/qrdraw.h"

void TKodCode::RB_Click() {
    if (Loading || Busy) return;
    DrawNow();
}

void TKodCode::DrawNow() {
    SetBusy(true);
    drawing_ = true;
    StatusBar1->clearMessage();
    if (codeType() == kd::app::kQrCodeType) {
        DrawQRCode();
    } else {
        // Every property would redraw on its own: the picture is drawn once, at the end.
        BarImage1->BeginUpdate();
        kd::app::SetUpBarImage(*BarImage1, state());
        BarImage1->EndUpdate();
        BarImage1->Redraw();
    }
    // A refusal is never a blank picture without a word.
    if (!lastDrawOk()) StatusBar1->showMessage(lastDrawError());
    HistoryEx1->Add(EditCode->text());
    drawing_ = false;
    SetBusy(false);
}

bool TKodCode::lastDrawOk() const { return kd::app::DrawingOk(state(), *BarImage1, drawn_); }

QString TKodCode::lastDrawError() const { return kd::app::DrawingError(state(), *BarImage1, drawn_); }

QString TKodCode::NulCharacterReason() { return QStringLiteral("引き渡された文字列に NUL 文字（U+0000）があります"); }

void TKodCode::showPicture() {
    // A window that is never shown (a scripted run) has no use for a screen copy.
    if (!isVisible()) return;
    const QImage shown = BarImage1->PictureIsMetafile() ? BarImage1->Metafile().toImage()
                                                        : BarImage1->Bitmap();
    BarImage1View->setPixmap(QPixmap::fromImage(shown));
    BarImage1View->resize(shown.size());
    if (codeType() != kd::app::kQrCodeType && ScrollBox1->widget())
        ScrollBox1->widget()->resize(shown.size());
}

void TKodCode::BarImage1PaintedBar() {
    showPicture();
    UpdateModeLabel();
    // Only the drawing that counts goes to the clipboard: not the pictures made while the
    // settings are restored or while an option list is being applied.
    if (AutoCopy->isChecked() && !Loading && !refreshOnly_ && (!Busy || drawing_)) BarImage1->CopyToClipboard();
}

void TKodCode::DrawQRCode() {
    QString status;
    kd::app::DrawQrSymbol(state(), BarImage1->BarPicture(), AutoCopy->isChecked() && !refreshOnly_, *Image1,
                          drawn_, status);
    if (!status.isEmpty()) StatusBar1->showMessage(status);
    if (drawn_.qrOk && ScrollBox1->widget()) ScrollBox1->widget()->resize(Image1->size());
}

int TKodCode::codeType() const { return kd::SymbologyNumberAt(CdType->currentIndex()); }

void TKodCode::setCodeType(int number) { CdType->setCurrentIndex(kd::SymbologyPosition(number)); }

void TKodCode::UpdateModeLabel() {
    const int type = codeType();
    const kd::Symbology* symbology = kd::SymbologyOf(type);
    QString text = symbology ? QLatin1String(symbology->modeName) : QStringLiteral("UnKnown");
    const int thin = ThinWd->currentIndex();
    text += thin >= 0 && thin <= 2 ? QStringLiteral(" %1×").arg(thin + 1) : QStringLiteral(" ?×");
    if (CHB1->isChecked()) text += QStringLiteral("CD ");
    if (kd::SymbologyTakes(type, kd::kStartStop)) {
        if (!Edit2->text().isEmpty()) text += Edit2->text().at(0);
        text += '/';
        if (!Edit3->text().isEmpty()) text += Edit3->text().at(0);
    }
    Mode->setText(text);
}

void TKodCode::ApplyCodeTypeLayout() {
    const bool qr = codeType() == kd::app::kQrCodeType;
    QWidget* keyboard = focusWidget();
    qrLayout_ = qr;
    ApplyShownControls();
    Image1->setVisible(qr);
    BarImage1View->setVisible(!qr);
    for (QWidget* w : {Panel3, Panel5, static_cast<QWidget*>(LeftMargin),
                       static_cast<QWidget*>(TopMargin), static_cast<QWidget*>(BarHeight)})
        w->setEnabled(!qr);
    KeepKeyboardShown(keyboard);
}

void TKodCode::CdTypeChange() {
    if (QRErr->currentIndex() < 0) QRErr->setCurrentIndex(1);
    ApplyCodeTypeLayout();
    RB_Click();
}

// ---------------------------------------------------------------------------------------------
// Showing and activating the window

void TKodCode::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QMainWindow::changeEvent(e);
}

void TKodCode::showEvent(QShowEvent* e) {
    if (!shownOnce_) {
        shownOnce_ = true;
        setMenuIcons();
    }
    QMainWindow::showEvent(e);
    if (!e->spontaneous()) {
        showPicture();
        FormShow();
    }
}

void TKodCode::FormShow() {
    if (!EditCode->text().isEmpty()) redrawForScreen();
}

void TKodCode::FormActivate() {
    ClipboardWatcher1->setOnChange([this](QObject*) { ClipboardWatcher1Change(); });
    redrawForScreen();
}

void TKodCode::redrawForScreen() {
    // Showing or activating the window draws the same symbol again for the screen; the
    // clipboard already holds it from the drawing that made it.
    refreshOnly_ = true;
    RB_Click();
    refreshOnly_ = false;
}
