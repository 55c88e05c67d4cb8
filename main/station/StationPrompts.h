#pragma once
// The station's questions with their real dialogs.
#include <functional>

#include "main/station/StampPass.h"

class QWidget;

namespace kp {

class StationKeyboard;

class DialogPrompts : public StationPrompts {
public:
    // `keys`: the station's keyboard during a pass, which the room-full window leaves alone.
    DialogPrompts(Database& db, QWidget* parent, StationKeyboard* keys = nullptr)
        : db_(db), parent_(parent), keys_(keys) {}
    // When the person has an unread message (UnreadMessage), FormMsgSHow modally.
    // A failure to read it is reported (MsgText entry 30) and the read goes on.
    bool CheckMsg(const QString& code) override;
    std::optional<Value> SelectTarget() override;
    std::optional<QString> SelectCMethod() override;
    void ShowFull() override;

private:
    Database& db_;
    QWidget* parent_;
    StationKeyboard* keys_;
};

// The questions of another set (the screen's current one, looked up at each question), with
// `after` run as each has closed: the station takes the keyboard back there.
class PromptsThen : public StationPrompts {
public:
    PromptsThen(StationPrompts* const& inner, std::function<void()> after)
        : inner_(inner), after_(std::move(after)) {}
    bool CheckMsg(const QString& code) override { return then(inner_->CheckMsg(code)); }
    std::optional<Value> SelectTarget() override { return then(inner_->SelectTarget()); }
    std::optional<QString> SelectCMethod() override { return then(inner_->SelectCMethod()); }
    void ShowFull() override {
        inner_->ShowFull();
        after_();
    }

private:
    template <typename T>
    T then(T answer) {
        after_();
        return answer;
    }
    StationPrompts* const& inner_;
    std::function<void()> after_;
};

}  // namespace kp
