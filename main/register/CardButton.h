#pragma once
// What the people screen's card button (Command10) does with the rows of its grid, without a
// window: builds the card sheet with the site's two name lines (which the screen reads from the
// settings) and the barcode maker's barcodes, counts the cards through `progress`, opens the
// workbook with the desktop's program for it and logs each person left out because their ID
// cannot be drawn. The screen shows the outcome: a failure as MsgText entry 30, a line break and
// the reason (its technical text to the daily log), then `NotOpenedText` when the desktop could
// not open the sheet and `LeftOutText` when someone got no card.
#include <QString>
#include <functional>
#include <vector>

#include "main/register/CardSheet.h"

namespace kp {

struct CardButtonDeps {
    BarcodeSource* barcodes = nullptr;   // null: the barcode maker (KodrixBarcodeSource)
    FileOpener* opener = nullptr;        // null: the desktop (DesktopOpener)
    QString folder;                      // empty: DefaultCardSheetFolder()
    std::function<void(int done, int total)> progress;  // null: not told
};

struct CardButtonOutcome {
    CardSheetResult sheet;
    bool opened = false;  // the desktop opened the workbook
};

CardButtonOutcome MakeCardsOf(const std::vector<CardPerson>& people, const QString& name1, const QString& name2,
                              const CardButtonDeps& deps = {});

// The sheet is whole on the disk but no program opened it: where it is.
QString NotOpenedText(const QString& path);
// The people who got no card, at most a box's worth; empty when there are none.
QString LeftOutText(const std::vector<CardLeftOut>& leftOut);

}  // namespace kp
