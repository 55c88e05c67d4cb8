#include "main/station/StationPrompts.h"

#include "main/data/Catalogue.h"
#include "main/data/Define.h"
#include "main/shell/MsgBox.h"
#include "main/station/FormFull.h"
#include "main/station/FormMsgSHow.h"
#include "main/station/Leave.h"
#include "main/station/Purpose.h"

namespace kp {

void DialogPrompts::CheckMsg(const QString& code) {
    App().MsgPerson = code;
    try {
        if (!Db().query(GetSQL(52, App().MsgPerson)).empty()) FormMsgSHow::ShowModal(parent_);
    } catch (const std::exception& e) {
        MsgBox(MsgText(30) + QStringLiteral("\r\n") + QString::fromStdString(e.what()), MsgButtons::Ok, parent_);
    }
}

void DialogPrompts::SelectTarget() { kp::SelectTarget(parent_); }
void DialogPrompts::SelectCMethod() { kp::SelectCMethod(parent_); }
void DialogPrompts::ShowFull() { FormFull::ShowModal(parent_); }

}  // namespace kp
