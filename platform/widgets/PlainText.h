#pragma once
// What the programs show comes from people and files (names, IDs, messages, file names): it is
// data, never markup. A label left to guess takes "<img src=...>" for a picture to load and
// "<font ...>" for styling, so every label shows plain text.
#include <QString>

class QMessageBox;
class QWidget;

namespace kv {

// Every label of the widget (itself included) that would guess shows plain text.
void ShowPlainText(QWidget* root);

// From now on every label of the application shows plain text once it is polished (before it is
// first shown), dialogs and message boxes of Qt's own included. Call once the application exists.
void ShowPlainTextEverywhere();

// The message box's text (and its informative text) shown as plain text.
void SetPlainText(QMessageBox& box, const QString& text);

}  // namespace kv
