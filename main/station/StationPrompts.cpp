#include "main/station/StationPrompts.h"

#include "main/data/Catalogue.h"
#include "main/data/Database.h"
#include "main/data/TextTables.h"
#include "main/shell/MsgBox.h"
#include "main/station/FormFull.h"
#include "main/station/FormMsgSHow.h"
#include "main/station/Leave.h"
#include "main/station/Purpose.h"

namespace kp {

bool DialogPrompts::CheckMsg(const QString& code) {
    try {
        if (!db_.query(GetSQL(StmtUnreadMsgForShow, code)).empty()) return FormMsgSHow::ShowModal(parent_, code);
    } catch (const std::exception& e) {
        MsgError(e, parent_);
    }
    return true;
}

std::optional<Value> DialogPrompts::SelectTarget() { return kp::SelectTarget(parent_); }
std::optional<QString> DialogPrompts::SelectCMethod() { return kp::SelectCMethod(parent_); }
void DialogPrompts::ShowFull() { FormFull::ShowModal(parent_); }

}  // namespace kp
