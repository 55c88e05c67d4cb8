#include "main/shell/MsgBox.h"

#include <QApplication>

#include "main/data/TextTables.h"
#include "platform/widgets/PlainText.h"

namespace kp {
namespace {
MsgBoxHandler& handler() {
    static MsgBoxHandler h;
    return h;
}
}  // namespace

int MsgBox(const QString& text, MsgButtons buttons, QWidget* parent, const QString& title) {
    if (handler()) return handler()(text, buttons);
    QMessageBox::StandardButtons b = QMessageBox::Ok;
    if (buttons == MsgButtons::OkCancel) b = QMessageBox::Ok | QMessageBox::Cancel;
    if (buttons == MsgButtons::YesNo) b = QMessageBox::Yes | QMessageBox::No;
    if (buttons == MsgButtons::YesNoCancel) b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    const bool question = buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel;
    QString caption = title;
    if (caption.isEmpty() && !LoadedTexts().AppNameText.isEmpty()) caption = AppNameText(0);
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information, caption, QString(), b, parent);
    kv::SetPlainText(box, text);
    return box.exec();
}

void MsgError(const QString& reason, QWidget* parent) { MsgBox(ErrorText(reason), MsgButtons::Ok, parent); }
void MsgError(const std::exception& e, QWidget* parent) { MsgBox(ErrorText(e), MsgButtons::Ok, parent); }

void SetMsgBoxHandler(MsgBoxHandler h) { handler() = std::move(h); }

}  // namespace kp
