#pragma once
// The station's modal dialogs: no title bar, centred on the main window, and the cancel keys
// seen before the focused control. Accepting hides the dialog and leaves it loaded with its
// answer; cancelling, or closing it by any other way than its buttons, unloads it.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kp {

class StationDialog : public QDialog {
    Q_OBJECT
public:
    explicit StationDialog(QWidget* parent = nullptr);

    // Esc, or the first character of AppNameText entry 2 (when that text exists).
    static bool IsCancelKey(int key, const QString& text);
    bool isCancelKey(int key, const QString& text) const {
        return key == Qt::Key_Escape || (cancelCharacter_ && IsCancelKey(key, text));
    }
    // Shows the dialog modally, centred on the main window (or its parent). False when the
    // person cancelled. A failure inside one of its handlers closes the dialog and is thrown
    // from here, to the pass that asked.
    bool showModal();
    // Shows the dialog centred as showModal does, but without the keyboard and without holding
    // back the other windows, and returns once it has closed.
    void showAside();
    // Cancels: the dialog closes and is deleted when control returns.
    virtual void cancel();
    bool cancelled() const { return cancelled_; }

protected:
    // Every child sees the cancel keys through this filter; call after building the controls.
    void installKeyPreview();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;  // Esc by default and the close of the window
    // Closes the dialog without the cancel meaning (FormFull, the message window's own close).
    void unload();
    // Runs a handler; a failure (which must not cross the event loop) unloads the dialog and is
    // kept for showModal to throw.
    void guarded(const std::function<void()>& handler);

    // The layout the code dialogs share: a question on dark blue, a large code field and the
    // default OK button; the caller connects the button.
    struct CodeEntry {
        QLabel* label;
        QLineEdit* text;
        QPushButton* button;
    };
    CodeEntry buildCodeEntry(qreal questionPointSize);

    bool cancelCharacter_ = true;  // the character of AppNameText entry 2 cancels too
    bool cancelled_ = false;

private:
    void centre();
    bool unloading_ = false;
    QString failure_;
};

}  // namespace kp
