#pragma once
// The window's place in the notification area: its icon (a small barcode) with the icon's
// menu, and hiding the window there. Where the desktop has no notification area the window is
// minimised instead, so that it stays reachable.
#include <QIcon>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TTrayIcon;

namespace kd::app {

class KodTray {
public:
    // Sets up `icon` for `window` (tip "Kodrixcode"); a double click on it runs `open`, as
    // the menu's "開く" does.
    KodTray(QWidget& window, TTrayIcon& icon, std::function<void()> open);

    QMenu* Menu;    // the icon's menu (TrayMenu), a child of the window
    QAction* Open;  // "開く" (Open1)
    QAction* Close; // "閉じる" (Close2)

    // Hides the window into the notification area, or minimises it where there is none.
    void hideWindow();
    // The icon's picture.
    static QIcon Picture();

private:
    QWidget& window_;
    TTrayIcon& icon_;
};

// Minimises the window; one not shown yet shows minimised when it is shown.
void Minimise(QWidget& window);

}  // namespace kd::app
