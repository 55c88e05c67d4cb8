#pragma once
// What the people screen's card button (Command10) does with the rows of its grid: reads the
// site's two name lines from the settings, builds the card sheet with the barcode maker's
// barcodes, shows its progress per card and opens the workbook with the desktop's program for
// it. A failure is shown as MsgText entry 30, a line break and the reason (its technical text
// goes to the daily log). The people left out because their ID cannot be drawn are listed once
// the workbook is open, and each is logged.
//
// The people screen's Command10_Click:
//   kp::CardButtonClicked(kp::CardPeopleFromGrid(grid->rowCount(),
//                             [&](int r, int c) { return grid->item(r, c) ? grid->item(r, c)->text() : QString(); }),
//                         {.parent = this});
#include <functional>
#include <vector>

#include "main/register/CardSheet.h"

class QWidget;

namespace kp {

struct CardButtonDeps {
    QWidget* parent = nullptr;           // of the progress window and the message box
    BarcodeSource* barcodes = nullptr;   // null: the barcode maker (KodrixBarcodeSource)
    FileOpener* opener = nullptr;        // null: the desktop (DesktopOpener)
    QString folder;                      // empty: DefaultCardSheetFolder()
    // Empty: a progress window under `parent`.
    std::function<void(int done, int total)> progress;
};

CardSheetResult CardButtonClicked(const std::vector<CardPerson>& people, const CardButtonDeps& deps = {});

}  // namespace kp
