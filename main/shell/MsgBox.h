#pragma once
// Message boxes of the main program. Tests replace the box with a handler that records the text
// and answers, so no screen test ever blocks on a modal box.
#include <QMessageBox>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "platform/text/cp932.h"

class QWidget;

namespace kp {

// ReadingChoice: "CP932 として読む" (answered as QMessageBox::Yes), "UTF-8 として読む" (No) and
// キャンセル (Cancel). YesNoOrNeither: はい and いいえ, and Esc or closing the box answers Cancel.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, ReadingChoice, YesNoOrNeither };

// Shows the text (plain text, never markup) and returns the button pressed (QMessageBox::Ok,
// Cancel, Yes, No).
int MsgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok, QWidget* parent = nullptr,
           const QString& title = {});
// Shows entry 30 with the failure's text below it.
void MsgError(const QString& reason, QWidget* parent = nullptr);
void MsgError(const std::exception& e, QWidget* parent = nullptr);
// Asks which encoding a file that reads two ways is in, showing both readings of the line (plain
// text); the UTF-8 button only when the file is valid UTF-8. Nullopt: cancelled (also by Esc).
std::optional<kv::text::TextEncoding> AskReading(const kv::text::Ambiguity& ambiguity, QWidget* parent = nullptr);
// The question's text.
QString ReadingQuestion(const kv::text::Ambiguity& ambiguity);
using MsgBoxHandler = std::function<int(const QString& text, MsgButtons buttons)>;
void SetMsgBoxHandler(MsgBoxHandler handler);  // empty: real boxes again

}  // namespace kp
