#include "main/settings/SoundFile.h"

namespace kp {

QString PlaceInFolder(const QString& chosen) {
    auto* connection = &kp::Db;
    const QString code = Session
        ().LoginCode;
    return connection ? code + chosen : chosen;
}

}  // namespace kp
