#pragma once
// The toolbar of the main window as plain state and logic: 20 positions, each enabled or not and
// pressed or not, the login state they follow from, and what a click does. The main window draws
// it, carries out the screen actions and shows the messages through ToolbarHost; tests drive it
// with a fake host.
#include <QString>
#include <array>
#include <functional>

namespace kp {

// What the toolbar asks of the window that owns it.
class ToolbarHost {
public:
    virtual ~ToolbarHost() = default;
    // Creates the button's screen when it is not open and shows it without blocking. Failures
    // are reported by the host, which keeps running.
    virtual void OpenScreen(int button) = 0;
    // Unloads the button's screen; nothing when it is not open.
    virtual void CloseScreen(int button) = 0;
    // Unloads the active child window; nothing when there is none. False when it stayed open (its
    // unsaved changes were kept at the user's word).
    virtual bool CloseActiveScreen() = 0;
    // Unloads every child window; false when one stayed open (the rest may still be open).
    virtual bool CloseAllScreens() = 0;
    // Status-bar panel 2 (the station's present count).
    virtual void SetPresentCount(const QString& text) = 0;
    // Ends the process at once (after the end sequence of the outside component).
    virtual void EndProgram() = 0;
    // A message with an OK button (a refused click, a wrong code, a failure with its reason).
    virtual void ShowMessage(const QString& text) = 0;
    // The enabled or pressed state of some position changed.
    virtual void ToolbarChanged() {}
};

class Toolbar {
public:
    static constexpr int kButtons = 20;
    // Positions that are buttons with a caption, a picture and a screen or action.
    static bool IsFunctionButton(int position);
    // The MenuText entry of a function button's caption; -1 for other positions.
    static int CaptionEntry(int position);
    // The key that presses a function button, as a key sequence's text ("Alt+1"); empty for other
    // positions. The screens take Alt with a digit, then a letter, in the toolbar's order; the
    // end of the program takes Alt+X, away from them.
    static QString ShortcutText(int position);

    explicit Toolbar(ToolbarHost* host = nullptr) : host_(host) {}
    void setHost(ToolbarHost* host) { host_ = host; }

    bool enabled(int position) const;
    bool pressed(int position) const;
    void setEnabled(int position, bool on);
    void setPressed(int position, bool on);

    // ToolbarSet: mode 0 the logged-out state, mode 2 the rights of Session().LoginCode.
    // A failure of the rights query is thrown to the caller.
    void Set(int mode);
    // Toolbar1_ButtonClick: a user's click on a position. Toggles its pressed state, unloads the
    // active child window unless the station is reading cards, and carries out the click.
    // A click on a disabled position is ignored.
    void ButtonClick(int position);
    // ToolbarClick: carries out a click after the position's pressed state has toggled.
    void Click(int position);

private:
    void changed();
    void message(const QString& text);
    // The first administrator to log in after IDs stored twice were merged is told so.
    void tellAdministrator();
    void commonEnd();
    ToolbarHost* host_;
    std::array<bool, kButtons + 1> enabled_{};
    std::array<bool, kButtons + 1> pressed_{};
};

// The toolbar of the main window that is up (FormParent::Instance()); null when there is none.
Toolbar* MainToolbar();
// ToolbarSet and ToolbarClick on the main window's toolbar.
void ToolbarSet(int mode);
void ToolbarClick(int position);

}  // namespace kp
