/*
 * Turns a line edit into a spin box with two auto-repeating tool buttons, which resizeEvent lays
 * over the right edge. The buttons and the up and down keys go through step: it reads Value, adds
 * Increment, limits the result with CheckValue and writes the text back. Typed characters are
 * filtered one by one by isValidChar, and the range is applied again when focus leaves.
 */
#include "barcode/components/TWinSpinEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QToolButton>

TWinSpinEdit::TWinSpinEdit(QWidget* parent) : QLineEdit(parent) {
    setText(QStringLiteral("0"));
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setCursor(Qt::ArrowCursor);
    }
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    connect(up_, &QToolButton::clicked, this, &TWinSpinEdit::UpClick);
    connect(down_, &QToolButton::clicked, this, &TWinSpinEdit::DownClick);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) OnChange(this);
    });
}

qint64 TWinSpinEdit::CheckValue(qint64 v) const {
    // Equal bounds mean no range, so with the defaults 0 and 0 every value passes.
    if (min_ == max_) return v;
    if (v < min_) return min_;
    if (v > max_) return max_;
    return v;
}

qint64 TWinSpinEdit::Value() {
    bool ok = false;
    const qint64 v = text().toLongLong(&ok, 10);
    if (ok) return v;
    // Text that is not a base-10 whole number, such as empty text or "1.5", is replaced by
    // MinValue, which also raises OnChange.
    setText(QString::number(min_));
    if (autoSelect_) selectAll();
    return min_;
}

void TWinSpinEdit::setValue(qint64 v) {
    const QString t = QString::number(v);
    if (t != text()) setText(t);
}

void TWinSpinEdit::step(qint64 delta) {
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    // With text 9, Increment 1 and range 0 to 9, the sum 10 is limited back to 9, and setValue
    // then leaves the text untouched.
    setValue(CheckValue(Value() + delta));
}

void TWinSpinEdit::UpClick() { step(increment_); }
void TWinSpinEdit::DownClick() { step(-increment_); }

bool TWinSpinEdit::isValidChar(QChar c) const {
    if (c == '\r' || c == '\n') return false;
    const bool control = c.unicode() < 32 || c.unicode() == 127;
    // With the editor off, only control characters other than backspace pass, so typing cannot
    // change the text.
    if (!editorEnabled_) return control && c != '\b';
    if (control) return true;
    return (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           QString(c) == QLocale().decimalPoint();
}

void TWinSpinEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Up) {
        UpClick();
        return;
    }
    if (e->key() == Qt::Key_Down) {
        DownClick();
        return;
    }
    // When editing is allowed, paste and cut go through whole; their text is not checked character
    // by character.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut)) {
        if (!editorEnabled_ || isReadOnly()) return;
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QString t = e->text();
    const bool editingKey = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete;
    // Keys typed with Control held and keys without text skip the filter; of those, only backspace
    // and delete are refused, and only when the editor is off.
    if (!t.isEmpty() && !(e->modifiers() & Qt::ControlModifier)) {
        for (QChar c : t) {
            if (!isValidChar(c)) {
                QApplication::beep();
                return;
            }
        }
    } else if (editingKey && !editorEnabled_) {
        QApplication::beep();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TWinSpinEdit::keyReleaseEvent(QKeyEvent* e) {
    QLineEdit::keyReleaseEvent(e);
    bool ok = false;
    const qint64 v = text().toLongLong(&ok, 10);
    if (ok && CheckValue(v) != v) setValue(v);
}

void TWinSpinEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    if (autoSelect_) selectAll();
}

void TWinSpinEdit::focusOutEvent(QFocusEvent* e) {
    setValue(CheckValue(Value()));
    QLineEdit::focusOutEvent(e);
}

void TWinSpinEdit::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    const int w = 15;
    const int h = height() / 2;
    up_->setGeometry(width() - w - 1, 1, w, h - 1);
    down_->setGeometry(width() - w - 1, h, w, height() - h - 1);
    setTextMargins(0, 0, w, 0);
}
