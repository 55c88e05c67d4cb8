#pragma once
// The waiting message of a person, shown at the station before the read is recorded.
#include <functional>

#include "main/station/StationDialog.h"
#include "main/station/WaitingMessage.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kp {

class FormMsgSHow : public StationDialog {
    Q_OBJECT
public:
    // The window of a message; `markRead` marks it read when its button is pressed.
    FormMsgSHow(WaitingMessage message, std::function<void()> markRead, QWidget* parent = nullptr);
    // Fills the window with the message. A font size that cannot be used is reported here
    // (MsgText entry 30) and the window shows what was filled.
    void Form_Load();
    // Marks the message read, then asks whether to go on with the read; any answer but OK
    // cancels. A failure is reported and the window stays open.
    void Command2_Click();
    // Builds, loads and shows the window modally; returns when it has closed, false when the
    // person cancelled the read.
    static bool ShowModal(QWidget* parent, WaitingMessage message, std::function<void()> markRead);

    const WaitingMessage Message;

    QLineEdit* Text2;
    QLineEdit* Text3;
    QPlainTextEdit* Text1;
    QPushButton* Command2;

private:
    std::function<void()> markRead_;
};

}  // namespace kp
