#pragma once
// Tells whatever keeps copies of settings (the station's screen) that settings rows were written,
// and which: each key names a pair as "KEY1/KEY2" (SettingKey).
#include <QObject>
#include <QStringList>

namespace kp {

class SettingsNotice : public QObject {
    Q_OBJECT
signals:
    void changed(const QStringList& keys);
};

// The program's one notice. Only the settings writer (CommitSettings, SaveSettings) emits it, once
// after every save that changed rows.
SettingsNotice& SettingsEvents();

}  // namespace kp
