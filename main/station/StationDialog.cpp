#include "main/station/StationDialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <stdexcept>

#include "main/core/Define.h"
#include "main/core/MainModule.h"
#include "main/core/FormParent.h"

namespace kp {

StationDialog::StationDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setModal(true);
}

bool StationDialog::IsCancelKey(int key, const QString& text) {
    if (key == Qt::Key_Escape) return true;
    if (text.isEmpty() || App().AppNameText.size() <= 2) return false;
    const QString cancel = App().AppNameText[2];
    return !cancel.isEmpty() && text.at(0) == cancel.at(0);
}

void StationDialog::installKeyPreview() {
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

bool StationDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (isCancelKey(k->key(), k->text())) {
            cancel();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void StationDialog::keyPressEvent(QKeyEvent* event) {
    if (isCancelKey(event->key(), event->text())) {
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void StationDialog::reject() { cancel(); }

void StationDialog::cancel() {
    if (unloading_) return;
    App().CancelRequested = true;
    unload();
}

void StationDialog::unload() {
    if (unloading_) return;
    unloading_ = true;
    done(QDialog::Rejected);
    hide();
    deleteLater();
}

int StationDialog::showModal() {
    QWidget* anchor = MainWindow();
    if (!anchor) anchor = parentWidget();
    adjustSize();
    QRect area = anchor ? anchor->frameGeometry() : QRect();
    if (!area.isValid()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    }
    if (area.isValid()) move(area.center() - rect().center());
    const int result = exec();
    if (!failure_.isEmpty()) throw std::runtime_error(failure_.toStdString());
    return result;
}

void StationDialog::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        failure_ = QString::fromStdString(e.what());
        unload();
    }
}

}  // namespace kp
