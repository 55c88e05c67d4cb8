#pragma once
// The main window: a multiple-document frame that holds every other screen as a child window,
// with the toolbar as the program's only menu and the status bar.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <map>

#include "main/shell/Toolbar.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

namespace kp {

class FormParent : public QMainWindow, public ToolbarHost {
    Q_OBJECT
public:
    explicit FormParent(QWidget* parent = nullptr);
    ~FormParent() override;

    // The main window that is up (the last one created and not yet destroyed), or null.
    static FormParent* Instance();

    // The start-up: texts, title, toolbar captions, the outside component, site settings, login.
    // Throws on failure; Main ends the program then.
    void MDIForm_Load();
    // A click on toolbar position 1 to 20, as the toolbar's own buttons deliver it.
    void Toolbar1_ButtonClick(int position);
    // F6 and Shift+F6: the keyboard goes from the open screen to the toolbar, or from the toolbar
    // (or anywhere else) into the active screen, each to the control it last had there.
    void SwitchPane();
    // Shows the window at the display's available size, maximised where the window manager
    // allows it.
    void ShowMaximised();

    QMdiArea* mdiArea() const { return mdi_; }
    Toolbar& toolbar() { return toolbar_; }
    QToolBar* Toolbar1() const { return bar_; }
    QAction* ToolbarButton(int position) const { return actions_.at(static_cast<size_t>(position)); }

    // Status-bar panels 1 to 3 (panel 2: the station's present count; 3: the application name).
    void SetStatusText(int panel, const QString& text);
    QString StatusText(int panel) const;

    // The open screen of a toolbar button (its widget), or null when it is not open.
    QWidget* Screen(int button) const;
    // The button's screen, created and shown when it is not open; null when no screen is
    // registered for it or its start-up failed (the failure has been reported). Does not press
    // the button.
    QWidget* ShowScreen(int button);
    // Unloads a screen by its widget (a screen that closes itself calls this with `this`).
    void UnloadScreen(QWidget* screen);
    // The child windows that are open.
    QList<QMdiSubWindow*> childWindows() const;

    // ToolbarHost
    void OpenScreen(int button) override;
    void CloseScreen(int button) override;
    bool CloseActiveScreen() override;
    bool CloseAllScreens() override;
    void SetPresentCount(const QString& text) override { SetStatusText(2, text); }
    void EndProgram() override;
    void ShowMessage(const QString& text) override;
    void ToolbarChanged() override;

protected:
    // A close request of the window manager (Alt+F4, the taskbar) follows the End button's rules:
    // refused without the end right or while the station reads cards.
    void closeEvent(QCloseEvent* event) override;
    // A child window about to close asks its screen's unsaved changes first (MayClose).
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Status-bar panel 2 was written.
    void presentCountChanged(const QString& text);

private:
    QMdiSubWindow* addScreen(int button, QWidget* screen);
    QSize roomFor(const QWidget* screen, QSize wanted, QSize frame) const;
    void forget(QMdiSubWindow* sub);
    bool closeSub(QMdiSubWindow* sub);
    int buttonOf(QMdiSubWindow* sub) const;
    // With no child window open, the keyboard goes to the toolbar: the button of the screen that
    // closed, else the login button, else the first enabled one.
    void focusToolbarWhenIdle(int button);
    // The first enabled function button: `preferred` first, then the login button.
    QWidget* toolbarButtonFor(int preferred) const;

    QMdiArea* mdi_;
    QToolBar* bar_;
    std::array<QAction*, Toolbar::kButtons + 1> actions_{};
    std::array<QLabel*, 4> panels_{};
    Toolbar toolbar_;
    std::map<int, QMdiSubWindow*> open_;  // open screens by button; removed when destroyed
    bool syncing_ = false;                // the buttons are being set from the toolbar's state
    bool ending_ = false;                 // the end sequence has run: the window may go
    // The controls that had the keyboard last on the toolbar and in a screen, for F6.
    QPointer<QWidget> lastOnBar_, lastInScreen_;
};

}  // namespace kp
