#include "main/station/WaitingMessage.h"

#include <stdexcept>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/Database.h"

namespace kp {

std::optional<WaitingMessage> UnreadMessage(Database& db, const QString& personCode) {
    const Rows rows = db.query(GetSQL(StmtUnreadMsgForShow, personCode));
    if (rows.empty()) return std::nullopt;
    return WaitingMessage{rows.text(0, 1), rows.text(0, 2), rows.text(0, 4), rows.text(0, 5)};
}

std::optional<double> MessagePoints(const QString& fontSize) {
    if (fontSize.isEmpty()) return std::nullopt;
    bool ok = false;
    const double points = fontSize.toDouble(&ok);
    if (!ok || !(points > 0) || points > 500) throw std::runtime_error("font size " + fontSize.toStdString());
    return points;
}

void MarkMessageRead(Database& db, const QString& personCode) {
    db.execute(GetSQL(StmtMarkMsgRead, Moment{Now()}, personCode));
}

}  // namespace kp
