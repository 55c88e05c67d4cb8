#pragma once
// A screen that may hold typed changes not yet saved. Before such a screen closes (its toolbar
// button, its window's close box, a logout, the end of the program) the main window asks whether
// to save them, discard them or stay on the screen.
class QAbstractItemView;
class QString;
class QWidget;

namespace kp {

class UnsavedChanges {
public:
    virtual ~UnsavedChanges() = default;
    virtual bool hasUnsavedChanges() const = 0;
    // Saves them, showing each outcome as a save on the screen does; false when something was not
    // saved (the screen then stays open).
    virtual bool saveChanges() = 0;
};

// Whether the screen may close: true at once without unsaved changes; otherwise the user is asked
// and it is true after a save that stored everything or a discard, false for "stay".
bool MayClose(QWidget* screen);
// Whether a row picked in the screen's grid may replace what its fields hold: true at once
// without unsaved changes, else at the user's word.
bool MayReplaceTyped(QWidget* screen);
// The same for a row picked in `grid`. When the user keeps what was typed, the grid's current row
// goes back to `shownRow` (the model row the fields were filled from; -1 when none is listed, and
// then no row is current), so that the list and the fields agree.
bool MayReplaceTyped(QWidget* screen, QAbstractItemView* grid, int shownRow);
// The same for a part of the screen: `typed` tells whether that part holds unsaved changes, and
// `picked` names what would be shown in their place.
bool MayReplaceTyped(QWidget* screen, bool typed, const QString& picked);

}  // namespace kp
