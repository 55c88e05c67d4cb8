#pragma once
// Tells the screens that keep copies of settings (the station's colours, greetings, font size and
// check-digit switch) that a settings screen has read or written the rows again.
#include <QObject>

namespace kp {

class SettingsNotice : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// The program's one notice; emit SettingsEvents().changed() after a load or a save.
SettingsNotice& SettingsEvents();

}  // namespace kp
