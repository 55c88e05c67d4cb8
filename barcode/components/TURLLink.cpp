/*
 * Makes a label act as a link. Entering remembers the text colour and swaps in LinkColor, and
 * leaving restores it and hides the hint. Moving the mouse builds, fills and places a frameless
 * hint window that shows Link, and a left click opens Target through the desktop.
 */
#include "barcode/components/TURLLink.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPalette>
#include <QToolTip>
#include <QUrl>

TURLLink::TURLLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFontColor(Qt::blue);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    hintColor_ = QToolTip::palette().color(QPalette::ToolTipBase);
    hintFont_ = font();
}

// The hint is a top-level window with no parent, so it is deleted here; QPointer makes hint_ null
// if it was destroyed first.
TURLLink::~TURLLink() { delete hint_; }

QString TURLLink::Target() const {
    return urlType_ == tpMAIL ? QStringLiteral("mailto:") + link_ : link_;
}

QColor TURLLink::FontColor() const { return palette().color(QPalette::WindowText); }

void TURLLink::setFontColor(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void TURLLink::enterEvent(QEnterEvent* e) {
    savedColor_ = FontColor();
    setFontColor(linkColor_);
    QLabel::enterEvent(e);
}

void TURLLink::leaveEvent(QEvent* e) {
    if (savedColor_.isValid()) setFontColor(savedColor_);
    hideHint();
    QLabel::leaveEvent(e);
}

void TURLLink::mouseMoveEvent(QMouseEvent* e) {
    // The hint is placed only while it is not visible, so it stays where it first appeared until a
    // leave or a click hides it.
    if (enableShowHint_ && !(hint_ && hint_->isVisible())) {
        if (!hint_) {
            hint_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint |
                                            Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
            hint_->setAttribute(Qt::WA_ShowWithoutActivating);
            hint_->setAutoFillBackground(true);
            hint_->setContentsMargins(2, 2, 0, 0);
        }
        QPalette p = hint_->palette();
        p.setColor(QPalette::Window, hintColor_);
        hint_->setPalette(p);
        hint_->setFont(hintFont_);
        hint_->setText(link_);
        const QFontMetrics fm(hintFont_);
        // The size comes from the hint font's metrics, with a few pixels added to cover the
        // 2-pixel top and left margins.
        hint_->resize(fm.horizontalAdvance(link_) + 6, fm.height() + 3);
        hint_->move(e->globalPosition().toPoint() + QPoint(hintOffsetX_, hintOffsetY_));
        hint_->show();
    }
    QLabel::mouseMoveEvent(e);
}

void TURLLink::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        QDesktopServices::openUrl(QUrl(Target()));
        hideHint();
    }
    QLabel::mousePressEvent(e);
}

void TURLLink::hideHint() {
    if (hint_) hint_->hide();
}
