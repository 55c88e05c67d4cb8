#pragma once
// The colour and file dialogs of the settings screens, replaceable so that tests never block on
// a modal dialog.
#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kp {

// The chosen colour; nullopt when the dialog was cancelled.
using ColourPicker = std::function<std::optional<QColor>(const QColor& initial, const QString& title, QWidget* parent)>;
// The full path of the chosen existing file; empty when the dialog was cancelled. `filter` is in
// Qt's form ("音声ファイル (*.wav)").
using FilePicker = std::function<QString(const QString& filter, const QString& folder, QWidget* parent)>;

std::optional<QColor> PickColour(const QColor& initial, const QString& title, QWidget* parent);
QString PickFile(const QString& filter, const QString& folder, QWidget* parent);
// Empty: the real dialogs again.
void SetColourPicker(ColourPicker picker);
void SetFilePicker(FilePicker picker);

}  // namespace kp
