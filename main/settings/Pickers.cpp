/*
 * Opens the colour and file dialogs unless a replacement function is set; then the replacement is
 * called instead and its answer is returned as it is. The replacements live in function-local
 * statics, so setting one affects every later call until an empty one is set.
 */
#include "main/settings/Pickers.h"

#include <QColorDialog>

#include "main/shell/FileDialog.h"

namespace kp {
namespace {
ColourPicker& colourPicker() {
    static ColourPicker p;
    return p;
}
FilePicker& filePicker() {
    static FilePicker p;
    return p;
}
}  // namespace

std::optional<QColor> PickColour(const QColor& initial, const QString& title, QWidget* parent) {
    if (colourPicker()) return colourPicker()(initial, title, parent);
    const QColor c = QColorDialog::getColor(initial, parent, title);
    // QColorDialog returns an invalid colour when cancelled, which becomes nullopt.
    if (!c.isValid()) return std::nullopt;
    return c;
}

QString PickFile(const QString& filter, const QString& folder, QWidget* parent) {
    if (filePicker()) return filePicker()(filter, folder, parent);
    // The dialog only accepts a file that exists.
    return ChooseFileToOpen(parent, folder, filter);
}

void SetColourPicker(ColourPicker picker) { colourPicker() = std::move(picker); }
void SetFilePicker(FilePicker picker) { filePicker() = std::move(picker); }

}  // namespace kp
