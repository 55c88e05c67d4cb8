/*
 * Connects the station's questions to their dialogs.
 */
#include "main/station/StationPrompts.h"

#include "main/data/TextTables.h"
#include "main/shell/MsgBox.h"
#include "main/station/FormFull.h"
#include "main/station/FormMsgSHow.h"
#include "main/station/Leave.h"
#include "main/station/Purpose.h"
#include "main/station/WaitingMessage.h"

namespace kp {

bool DialogPrompts::CheckMsg(const QString& code) {
    try {
        // The callback marks the message read, and the form's answer is returned. When there is no
        // message, or reading it fails (the failure is reported), the result is true, so the pass
        // goes on.
        if (auto message = UnreadMessage(db_, code))
            return FormMsgSHow::ShowModal(parent_, std::move(*message), [this, code] { MarkMessageRead(db_, code); });
    } catch (const std::exception& e) {
        MsgError(e, parent_);
    }
    return true;
}

std::optional<Value> DialogPrompts::SelectTarget() { return kp::SelectTarget(db_, parent_); }
std::optional<QString> DialogPrompts::SelectCMethod() { return kp::SelectCMethod(parent_); }
void DialogPrompts::ShowFull() { FormFull::ShowModal(parent_, keys_); }

}  // namespace kp
