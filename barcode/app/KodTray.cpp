/*
 * Sets up the window's notification-area icon, its two-item menu and a drawn barcode picture, and
 * hides the window there, or minimises it when the icon is not shown.
 */
#include "barcode/app/KodTray.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "barcode/components/TTrayIcon.h"

namespace kd::app {

KodTray::KodTray(QWidget& window, TTrayIcon& icon, std::function<void()> open) : window_(window), icon_(icon) {
    Menu = new QMenu(&window);
    Open = Menu->addAction(QStringLiteral("開く(&O)"));
    Open->setObjectName(QStringLiteral("Open1"));
    Menu->addSeparator();
    Close = Menu->addAction(QStringLiteral("閉じる(&X)"));
    Close->setObjectName(QStringLiteral("Close2"));
    icon_.setIcon(Picture());
    icon_.setTipHelp(QStringLiteral("Kodrixcode"));
    icon_.setRBPopupMenu(Menu);
    // The callback is moved into the double-click handler, which keeps it from then on.
    icon_.OnDblClick = [open = std::move(open)](QObject*) { open(); };
}

void KodTray::hideWindow() {
    if (icon_.Shown()) {
        window_.hide();
        return;
    }
    Minimise(window_);
}

void Minimise(QWidget& window) {
    if (window.isVisible()) window.showMinimized();
    else window.setWindowState(window.windowState() | Qt::WindowMinimized);
}

QIcon KodTray::Picture() {
    QPixmap pm(32, 32);
    pm.fill(Qt::white);
    QPainter p(&pm);
    // Bar widths in units of two pixels, alternating dark and light from dark; a dark bar is drawn
    // one pixel narrower, e.g. the first covers x 3 to 5.
    const int bars[] = {2, 1, 1, 3, 1, 2, 2, 1, 3, 1, 1, 2};
    int x = 3;
    bool dark = true;
    for (int w : bars) {
        if (dark) p.fillRect(x, 4, w * 2 - 1, 24, Qt::black);
        x += w * 2;
        dark = !dark;
    }
    return QIcon(pm);
}

}  // namespace kd::app
