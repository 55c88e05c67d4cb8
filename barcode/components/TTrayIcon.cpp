/*
 * Manages one notification-area icon over a QSystemTrayIcon that is made on first showing. The
 * constructor takes an identifier from a program-wide registry, and the destructor hides the icon
 * and drops it from the registry. setVisible drives add and remove, while setIcon and setTipHelp
 * pass their changes on through modify only once the icon is shown. Clicks come back through
 * activated, which raises OnDblClick or pops up the left-button menu.
 */
#include "barcode/components/TTrayIcon.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <vector>

const char* const TTrayIcon::kError = "タスクトレイにアイコンを登録できません。";

namespace {
// Every icon of the program, in creation order.
std::vector<TTrayIcon*>& registry() {
    static std::vector<TTrayIcon*> r;
    return r;
}
constexpr int kMaxTip = 62;
}  // namespace

TTrayIcon::TTrayIcon(QObject* owner) : QObject(owner) {
    // The next identifier follows the last live icon, not the highest ever issued. With icons 1, 2
    // and 3, destroying 3 gives the next icon 3 again, while destroying 2 instead gives it 4.
    const int id = registry().empty() ? 1 : registry().back()->Id() + 1;
    if (id > 999) throw ETrayIconError(kError);
    id_ = id;
    registry().push_back(this);
}

TTrayIcon::~TTrayIcon() {
    remove();
    auto& r = registry();
    std::erase(r, this);
}

QList<int> TTrayIcon::RegisteredIds() {
    QList<int> ids;
    for (const TTrayIcon* t : registry()) ids << t->Id();
    return ids;
}

bool TTrayIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TTrayIcon::setIcon(const QIcon& icon) {
    icon_ = icon;
    if (icon_.isNull()) {
        setVisible(false);
        return;
    }
    if (shown_) modify();
}

void TTrayIcon::setTipHelp(const QString& tip) {
    // The tip is cut to 62 characters before comparing, so a longer tip whose first 62 characters
    // match the stored one changes nothing.
    const QString t = tip.left(kMaxTip);
    if (t == tip_) return;
    tip_ = t;
    if (shown_) modify();
}

void TTrayIcon::setVisible(bool v) {
    if (v == visible_) return;
    // Asking to show an icon with no image leaves visible_ false, and a later setIcon does not
    // show it by itself.
    visible_ = v && !icon_.isNull();
    if (visible_) add();
    else remove();
}

void TTrayIcon::setRBPopupMenu(QMenu* m) {
    rbMenu_ = m;
    if (sys_) sys_->setContextMenu(autoPopup_ ? m : nullptr);
}

void TTrayIcon::add() {
    if (!visible_ || shown_) return;
    if (!Available()) return;  // no notification area: stays not shown
    if (!sys_) {
        sys_ = new QSystemTrayIcon(this);
        connect(sys_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason r) { activated(r); });
    }
    // The right-button menu becomes the context menu only under AutoPopup. That setting is read
    // only here and in setRBPopupMenu, so a later change of AutoPopup takes effect at the next of
    // those calls.
    sys_->setContextMenu(autoPopup_ ? rbMenu_.data() : nullptr);
    modify();
    sys_->show();
    shown_ = true;
}

void TTrayIcon::modify() {
    if (!sys_) return;
    sys_->setIcon(icon_);
    sys_->setToolTip(tip_);
}

void TTrayIcon::remove() {
    if (sys_) sys_->hide();
    shown_ = false;
}

void TTrayIcon::activated(int reason) {
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        if (OnDblClick) OnDblClick(this);
        break;
    case QSystemTrayIcon::Trigger:
        if (autoPopup_ && lbMenu_) lbMenu_->popup(QCursor::pos());
        break;
    default:
        break;
    }
}
