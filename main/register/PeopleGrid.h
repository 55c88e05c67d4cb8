#pragma once
// The people grid: a header row, the new-person marker row, then one row per person, shown in a
// FrozenGrid with its first two columns frozen. A model over plain texts, so that twenty thousand
// rows fill in one step.
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "main/shell/FrozenGrid.h"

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

}  // namespace kp
