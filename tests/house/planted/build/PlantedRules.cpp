// Planted: a rules library that reaches the program's state, spelt around a text search, and
// includes a widget header it does not use.
#include <QWidget>

#include "main/data/Database.h"
#include "main/data/Session.h"
#include "main/data/Settings.h"

namespace planted {

namespace k = ::kp;

int Plant() {
    k::Database& db = ::kp::Db();
    const int code = k::Session().LoginCode.size();
    auto settings = k::Settings::Load();
    k::EndSession();
    return code + settings.has(k::setting::Interval) + db.isOpen();
}

}  // namespace planted
