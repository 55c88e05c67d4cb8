#pragma once
// Rows picked by a double click can be picked from the keyboard too: Return, keypad Enter and
// Space on the grid do what a double click on its current row does, then the focus moves to the
// first of the given fields that takes it, so that the clerk types on without the mouse. Tab
// leaves such a grid for the next control.
#include <QList>
#include <functional>

class QAbstractItemView;
class QWidget;

namespace kp {

// `pick` gets the model row of the grid's current cell; a grid without one picks nothing.
void PickRowsByKeys(QAbstractItemView* grid, std::function<void(int row)> pick, QList<QWidget*> fields);
// The same where a pick may not happen (the user kept what was typed): `pick` tells whether the
// row was shown, and the keyboard stays in the grid when it was not.
void PickRowsByKeysOrStay(QAbstractItemView* grid, std::function<bool(int row)> pick, QList<QWidget*> fields);

}  // namespace kp
