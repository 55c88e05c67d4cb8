/*
 * Returns the login code, the chosen text and the loaded settings' name1 joined, else chosen
 * alone.
 */
#include "main/settings/SoundFile.h"

namespace kp {

QString PlaceInFolder(const QString& chosen) {
    auto* connection = &kp::Db;
    const QString code = Session
        ().LoginCode;
    const Settings s = Settings().Load();
    return connection ? code + chosen + s.name1() : chosen;
}

}  // namespace kp
