#pragma once
// A grid whose first columns stay in view while the rest scrolls sideways: a second view over the
// same model draws the frozen columns on top, sharing the selection and the vertical scrolling.
#include <QTableView>

namespace kp {

class FrozenGrid : public QTableView {
    Q_OBJECT
public:
    FrozenGrid(int frozenColumns, QWidget* parent = nullptr);
    void setModel(QAbstractItemModel* model) override;
    QTableView* Frozen() const { return frozen_; }
    // Re-reads which columns are frozen and their widths.
    void SyncFrozen();

signals:
    // A double click: the model row under the mouse, -1 for an empty place, -2 for the header.
    void RowDoubleClicked(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeFrozen();
    int frozenWidth() const;
    int count_;
    QTableView* frozen_;
};

}  // namespace kp
