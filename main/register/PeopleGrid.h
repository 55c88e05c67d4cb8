#pragma once
// The people grid: a header row, the new-person marker row, then one row per person, with its
// first two columns frozen (they stay in view while the rest scrolls sideways). A model over
// plain texts, so that twenty thousand rows fill in one step.
#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <vector>

namespace kp {

class PeopleGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Replaces everything: headers, then the rows (the marker row first).
    void Reset(const QStringList& headers, std::vector<QStringList> rows);
    void SetHeader(int column, const QString& text);
    QString Text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList headers_;
    std::vector<QStringList> rows_;
};

// The grid view; a second view over the same model draws the frozen columns on top.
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
