/*
 * A Qt table model over plain string copies. Reset swaps the headers and rows in between
 * beginResetModel and endResetModel, so attached views reload once. rowCount, columnCount, data
 * and headerData then read only those copies.
 */
#include "main/register/PeopleGrid.h"

namespace kp {

void PeopleGridModel::Reset(const QStringList& headers, std::vector<QStringList> rows) {
    beginResetModel();
    headers_ = headers;
    rows_ = std::move(rows);
    endResetModel();
}

void PeopleGridModel::SetHeader(int column, const QString& text) {
    // A column outside the headers is ignored and no signal is sent.
    if (column < 0 || column >= headers_.size()) return;
    headers_[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString PeopleGridModel::Text(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
    // QStringList::value gives an empty string for a column past a short row's end, so such a cell
    // shows blank.
    return rows_[static_cast<size_t>(row)].value(column);
}

int PeopleGridModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for children, and a flat table has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PeopleGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant PeopleGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    // Accessible text is the display text, so assistive tools read the cell as shown.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant PeopleGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // value() gives an empty title for a section past the headers; other roles fall to the base
    // class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return headers_.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace kp
