#pragma once
// The waiting message of a person, shown at the station before the read is recorded.
#include "main/data/Value.h"
#include "main/station/StationDialog.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kp {

class FormMsgSHow : public StationDialog {
    Q_OBJECT
public:
    // The window of the person's message.
    explicit FormMsgSHow(const Value& person, QWidget* parent = nullptr);
    // Fills the window with the person's unread message (statement 52). False when there is
    // none: the window has closed during its load. A failure is reported here (MsgText entry 30)
    // and the window shows what was filled.
    bool Form_Load();
    // Marks the message read (statement 53), then asks whether to go on with the read; any
    // answer but OK cancels. A failure is reported and the window stays open.
    void Command2_Click();
    // Builds, loads and shows the window modally; returns when it has closed, false when the
    // person cancelled the read.
    static bool ShowModal(QWidget* parent, const Value& person);

    const Value MsgPerson;

    QLineEdit* Text2;
    QLineEdit* Text3;
    QPlainTextEdit* Text1;
    QPushButton* Command2;
};

}  // namespace kp
