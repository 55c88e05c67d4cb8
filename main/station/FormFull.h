#pragma once
// The room-full window: the full-house text for SYSTEM/WAITSEC seconds, then it closes itself.
#include "main/station/StationDialog.h"

class QLabel;
class QPushButton;
class QTimer;

namespace kp {

class StationKeyboard;

class FormFull : public StationDialog {
    Q_OBJECT
public:
    explicit FormFull(QWidget* parent = nullptr);
    // Reads SYSTEM/WAITSEC and SYSTEM/MAXMSG (statement 8). False when the wait is 0: the window
    // has closed during its load and is not to be shown. A failed statement is thrown.
    bool Form_Load();
    void Timer1_Timer();
    void Command2_Click();
    // Builds, loads and shows the window; returns when it has closed. It takes no keyboard: a
    // code scanned meanwhile is the station's (`keys`), and closes the window.
    static void ShowModal(QWidget* parent, StationKeyboard* keys = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QPushButton* Command2;
    QTimer* Timer1;

    // Esc or a close of the window: the window closes, nothing more (no cancel meaning here).
    void cancel() override;
};

}  // namespace kp
