#pragma once
// Message boxes of the main program. Tests replace the box with a handler that records the text
// and answers, so no screen test ever blocks on a modal box.
#include <QMessageBox>
#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace kp {

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };

// Shows the text (plain text, never markup) and returns the button pressed (QMessageBox::Ok,
// Cancel, Yes, No).
int MsgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok, QWidget* parent = nullptr,
           const QString& title = {});
// Shows entry 30 with the failure's text below it.
void MsgError(const QString& reason, QWidget* parent = nullptr);
void MsgError(const std::exception& e, QWidget* parent = nullptr);
using MsgBoxHandler = std::function<int(const QString& text, MsgButtons buttons)>;
void SetMsgBoxHandler(MsgBoxHandler handler);  // empty: real boxes again

}  // namespace kp
