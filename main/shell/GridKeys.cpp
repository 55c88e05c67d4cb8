/*
 * Installs a RowPicker event filter on a grid; the picker is the grid's child, so it lives exactly
 * as long as the grid. On Return, keypad Enter or Space without other modifiers, it passes the
 * current row to `pick`. When `pick` returns true, it moves focus to the first usable field.
 * PickRowsByKeys wraps a void `pick` into one that always returns true.
 */
#include "main/shell/GridKeys.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPointer>

namespace kp {
namespace {

class RowPicker : public QObject {
public:
    RowPicker(QAbstractItemView* grid, std::function<bool(int)> pick, QList<QWidget*> fields)
        : QObject(grid), grid_(grid), pick_(std::move(pick)) {
        for (QWidget* w : fields) fields_ << w;
        // Tab leaves the grid for the next control; the arrow keys move within it.
        grid->setTabKeyNavigation(false);
        grid->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != grid_ || event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift or Ctrl with Space keeps its meaning in the grid.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Space) return false;
        const QModelIndex current = grid_->currentIndex();
        // The key is consumed even when there is nothing to pick, so the grid does not act on it
        // either.
        if (!current.isValid()) return true;  // an empty grid: nothing to pick
        // A false result keeps the keyboard in the grid.
        if (!pick_(current.row())) return true;
        // The fields are held as QPointer, so a field deleted since set-up reads null and is
        // skipped.
        for (const QPointer<QWidget>& w : fields_) {
            if (w && w->isEnabled() && w->isVisibleTo(grid_->window()) && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        return true;
    }

private:
    QAbstractItemView* grid_;
    std::function<bool(int)> pick_;
    QList<QPointer<QWidget>> fields_;
};

}  // namespace

void PickRowsByKeys(QAbstractItemView* grid, std::function<void(int row)> pick, QList<QWidget*> fields) {
    PickRowsByKeysOrStay(
        grid,
        [pick = std::move(pick)](int row) {
            pick(row);
            return true;
        },
        std::move(fields));
}

void PickRowsByKeysOrStay(QAbstractItemView* grid, std::function<bool(int row)> pick, QList<QWidget*> fields) {
    // Nothing keeps the pointer; the grid, as the picker's parent, deletes it.
    new RowPicker(grid, std::move(pick), std::move(fields));
}

}  // namespace kp
