/*
 * Implements the station's frameless dialogs. An event filter on every child and the dialog's own
 * key handler both test for the cancel keys, so Esc or the cancel character closes the dialog
 * before the focused control can act on it. Cancelling marks the dialog cancelled and unloads it.
 * Unloading happens once: it ends the dialog's loop as Rejected, hides it and schedules its
 * deletion. A handler failure is caught by guarded, stored, and thrown again from showModal or
 * showAside once their event loop has returned.
 */
#include "main/station/StationDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <stdexcept>

#include "main/data/TextTables.h"
#include "main/shell/MainModule.h"
#include "main/shell/FormParent.h"
#include "platform/widgets/PlainText.h"

namespace kp {

StationDialog::StationDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setModal(true);
}

bool StationDialog::IsCancelKey(int key, const QString& text) {
    if (key == Qt::Key_Escape) return true;
    // The table must have more than two entries before entry 2 is read; only the first character
    // of the key's text is compared.
    if (text.isEmpty() || LoadedTexts().AppNameText.size() <= 2) return false;
    const QString cancel = AppNameText(2);
    return !cancel.isEmpty() && text.at(0) == cancel.at(0);
}

void StationDialog::installKeyPreview() {
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

bool StationDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Returning true stops the key here, so the child it was meant for never sees it.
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
    // Once unloading has begun, a later cancel does not set cancelled_.
    if (unloading_) return;
    cancelled_ = true;
    unload();
}

void StationDialog::unload() {
    // The flag makes repeated calls harmless: done, hide and deleteLater each run at most once.
    if (unloading_) return;
    unloading_ = true;
    done(QDialog::Rejected);
    hide();
    deleteLater();
}

void StationDialog::centre() {
    QWidget* anchor = MainWindow();
    if (!anchor) anchor = parentWidget();
    // adjustSize comes first so that rect() holds the final size. For example, with an area
    // 1000×800 at (100,100) and a 640×300 dialog, the centres (599,499) and (319,149) move the
    // dialog to (280,350).
    adjustSize();
    QRect area = anchor ? anchor->frameGeometry() : QRect();
    // With no anchor, or an anchor without valid geometry, the primary screen's available area is
    // used. If there is none, the dialog stays where it is.
    if (!area.isValid()) {
        if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    }
    if (area.isValid()) move(area.center() - rect().center());
}

bool StationDialog::showModal() {
    centre();
    exec();
    if (!failure_.isEmpty()) throw std::runtime_error(failure_.toStdString());
    return !cancelled_;
}

void StationDialog::showAside() {
    setModal(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    // With no child able to take focus and the window neither activating nor taking focus, keys
    // stay with the window that had them.
    for (QWidget* w : findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
    centre();
    QEventLoop wait;
    connect(this, &QDialog::finished, &wait, &QEventLoop::quit);
    show();
    // If the dialog has already unloaded, finished has already been emitted and the wait would
    // never end.
    if (!unloading_) wait.exec();
    if (!failure_.isEmpty()) throw std::runtime_error(failure_.toStdString());
}

void StationDialog::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        failure_ = QString::fromStdString(e.what());
        unload();
    }
}

StationDialog::CodeEntry StationDialog::buildCodeEntry(qreal questionPointSize) {
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0, 0, 192));
    setPalette(p);
    setAutoFillBackground(true);
    setFixedSize(640, 300);
    CodeEntry c;
    c.label = new QLabel(this);
    c.label->setObjectName(QStringLiteral("Label1"));
    c.label->setGeometry(20, 20, 600, 110);
    c.label->setWordWrap(true);
    kv::ShowPlainText(c.label);
    QFont f = c.label->font();
    f.setPointSizeF(questionPointSize);
    c.label->setFont(f);
    c.label->setStyleSheet(QStringLiteral("color: rgb(255, 255, 192);"));
    c.text = new QLineEdit(this);
    c.text->setObjectName(QStringLiteral("Text1"));
    c.text->setGeometry(20, 150, 600, 60);
    QFont tf = c.text->font();
    tf.setPointSizeF(28);
    c.text->setFont(tf);
    // The question above is the box's caption: a screen reader reads it as the box's name.
    c.label->setBuddy(c.text);
    c.button = new QPushButton(this);
    c.button->setObjectName(QStringLiteral("Command1"));
    c.button->setGeometry(500, 230, 120, 50);
    // As the default button, it is pressed by Enter in the code field.
    c.button->setDefault(true);
    c.button->setAutoDefault(true);
    return c;
}

}  // namespace kp
