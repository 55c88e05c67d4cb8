#pragma once
// The station's questions with their real dialogs.
#include "main/station/StampPass.h"

class QWidget;

namespace kp {

class DialogPrompts : public StationPrompts {
public:
    DialogPrompts(Database& db, QWidget* parent) : db_(db), parent_(parent) {}
    // When the person has an unread message (UnreadMessage), FormMsgSHow modally.
    // A failure to read it is reported (MsgText entry 30) and the read goes on.
    bool CheckMsg(const QString& code) override;
    std::optional<Value> SelectTarget() override;
    std::optional<QString> SelectCMethod() override;
    void ShowFull() override;

private:
    Database& db_;
    QWidget* parent_;
};

}  // namespace kp
