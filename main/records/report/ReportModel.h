#pragma once
// The rows of the report grid, held as texts and handed to the view in one step: a year's report
// has hundreds of thousands of cells.
#include <QAbstractTableModel>

#include "main/records/report/StayReport.h"

namespace kp {

class ReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    const ReportTable& table() const { return table_; }
    // Replaces everything the grid shows.
    void setTable(ReportTable table) {
        beginResetModel();
        table_ = std::move(table);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ReportTable table_;
};

}  // namespace kp
