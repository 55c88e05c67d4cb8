#pragma once
// Tells the screens that keep copies of settings (the station's colours, greetings, font size and
// check-digit switch) that the settings rows were written, or read again by the settings screen.
#include <QObject>

namespace kp {

class SettingsNotice : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// The program's one notice. The settings writer (CommitSettings) emits it after every save; no
// screen emits it for a save of its own.
SettingsNotice& SettingsEvents();

}  // namespace kp
