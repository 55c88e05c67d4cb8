#include "main/settings/FrameSave.h"

#include "main/data/TextTables.h"
#include "main/shell/MsgBox.h"

namespace kp {

bool ShowFrameSave(SaveOutcome outcome, QWidget* screen, const std::function<void()>& reload) {
    // A saved frame shows what it stored (a copied sound's name, a filled default), and one
    // refused for another program's change shows what that program stored.
    if (outcome.saved() || outcome.changedElsewhere) {
        try {
            reload();
        } catch (const std::exception& e) {
            MsgError(e, screen);
        }
    }
    if (outcome.changedElsewhere)
        outcome.text += QStringLiteral("\r\n保存されている内容を表示しました。確かめてから入力し直してください。");
    MsgBox(OutcomeText(outcome), MsgButtons::Ok, screen);
    return outcome.saved();
}

}  // namespace kp
