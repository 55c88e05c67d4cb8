// TKodCode: copy and save in the chosen picture kind, and taking the code from the clipboard.
#include "barcode/app/TKodCode.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QStatusBar>

#include "barcode/components/TClipboardWatcher.h"
#include "barcode/picture/TBarImage.h"
#include "barcode/qr/qrdraw.h"

// The copy kind is not kept in the window: it is the picture component's own BarPicture value, so
// SetCopyKind and CopyKind both go through BarImage1.
int TKodCode::CopyKind() const { return BarImage1->BarPicture(); }

void TKodCode::SetCopyKind(int kind) {
    // The kind is stored in the component first, and N2Click then marks the menu from the
    // component's value, so the mark follows what BarImage1 holds.
    BarImage1->setBarPicture(kind);
    N2Click();
}

void TKodCode::N2Click() {
    // Any other kind shows as the bitmap, which is what it copies.
    const int kind = BarImage1->BarPicture();
    markCopyKind(kind == TBarImage::pbarWMF || kind == TBarImage::pbarEMF ? kind : int(TBarImage::pbarBMP));
}

void TKodCode::Copy1Click() {
    // With the QR code type the QR view's picture is copied; every other code type copies the
    // one-dimensional picture in BarImage1.
    if (codeType() == kd::app::kQrCodeType) Image1->picture().copyToClipboard();
    else BarImage1->CopyToClipboard();
    StatusBar1->showMessage(QStringLiteral("コピーしました."));
}

bool TKodCode::SaveToFile(const QString& name, QString* error, QString* writtenPath) {
    // SaveSymbol gets the window's current state, both picture components and the last drawing;
    // DrawQRCode is handed to it as a callable.
    return kd::app::SaveSymbol(state(), *BarImage1, *Image1, drawn_, [this] { DrawQRCode(); }, name, error,
                               writtenPath);
}

void TKodCode::N10Click() {
    QFileDialog dlg(this, QStringLiteral("バーコードに名前を付けて保存する"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters({QStringLiteral("BMPﾌｧｲﾙ(*.bmp)"), QStringLiteral("ﾒﾀﾌｧｲﾙ(*.emf)"),
                        QStringLiteral("全てのﾌｧｲﾙ(*)")});
    // A cancelled dialog, or one accepted without a file, saves nothing and shows nothing.
    if (execDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    QString error;
    // A failed save shows the reason SaveToFile gave, in a box titled with the window title.
    if (!SaveToFile(dlg.selectedFiles().constFirst(), &error)) showError(windowTitle(), error);
}

int TKodCode::markedCopyKind() const {
    // The three items share one exclusive action group, so at most one is checked; -1 comes back
    // only when none is.
    return CopyMf->isChecked()    ? int(TBarImage::pbarWMF)
           : CopyEmf->isChecked() ? int(TBarImage::pbarEMF)
           : CopyBm->isChecked()  ? int(TBarImage::pbarBMP)
                                  : -1;
}

void TKodCode::markCopyKind(int kind) {
    switch (kind) {
    case TBarImage::pbarWMF: CopyMf->setChecked(true); break;
    case TBarImage::pbarEMF: CopyEmf->setChecked(true); break;
    case TBarImage::pbarBMP: CopyBm->setChecked(true); break;
    // Any other value leaves the marks as they were.
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Clipboard watching

void TKodCode::WatchClipboard(bool on) {
    // Turning watching off only clears the watcher's callback; the clipboard handler is then not
    // called on changes.
    if (on) ClipboardWatcher1->setOnChange([this](QObject*) { ClipboardWatcher1Change(); });
    else ClipboardWatcher1->setOnChange(nullptr);
}

void TKodCode::CBWClick() {
    // The mark is inverted here; the menu's triggered handler puts Qt's own inversion back first,
    // so one trigger toggles once.
    CBW->setChecked(!CBW->isChecked());
    WatchClipboard(CBW->isChecked());
}

void TKodCode::ClipboardWatcher1Change() {
    // A change that arrives while the mark is off is ignored.
    if (!CBW->isChecked()) return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    QString text = data->text();
    // Characters below 32 (tabs, line breaks) are dropped, so "AB\r\nC" becomes "ABC" before it
    // reaches the code field.
    text.removeIf([](QChar c) { return c.unicode() < 32; });
    EditCode->setText(text);
    // The text goes to the field and to BarImage1; nothing is drawn here.
    BarImage1->setCode(text);
}
