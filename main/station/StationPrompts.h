#pragma once
// The station's questions with their real dialogs.
#include "main/station/StampPass.h"

class QWidget;

namespace kp {

class DialogPrompts : public StationPrompts {
public:
    explicit DialogPrompts(QWidget* parent) : parent_(parent) {}
    // MsgPerson = code; when statement 52 finds an unread message, FormMsgSHow modally.
    // A failure is reported (MsgText entry 30) and the read goes on.
    void CheckMsg(const QString& code) override;
    void SelectTarget() override;
    void SelectCMethod() override;
    void ShowFull() override;

private:
    QWidget* parent_;
};

}  // namespace kp
