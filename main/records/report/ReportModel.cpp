/*
 * Serves a ReportTable to a Qt view as a flat table, with rows from its lines, columns from its
 * headers and alignment from ReportColumnRightAligned.
 */
#include "main/records/report/ReportModel.h"

namespace kp {

int ReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.headers.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
    // An invalid index or a row past the end gives an empty value.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    switch (role) {
    case Qt::DisplayRole:
        // QStringList::value gives an empty text past the line's end, so short lines show blank
        // cells.
        return table_.rows[static_cast<size_t>(index.row())].value(index.column());
    case Qt::TextAlignmentRole:
        return int((ReportColumnRightAligned(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display headers come from the table; other requests fall back to the base
    // class.
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < table_.headers.size())
        return table_.headers[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace kp
