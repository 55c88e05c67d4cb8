/*
 * Serves presence-search rows to a table view. setRows and setBlank replace the whole row vector
 * inside one model reset. A blank_ flag adds one empty row after the rows, so a grid that has not
 * been searched yet, or whose search was refused, still shows a single row.
 */
#include "main/records/presence/PresenceModel.h"

#include <QApplication>
#include <QPalette>

namespace kp {

PresenceModel::PresenceModel(QObject* parent) : QAbstractTableModel(parent) {
    // One empty header per column, so setHeader can index any of the eight columns from the start.
    for (int c = 0; c < kStayColumns; ++c) headers_ << QString();
}

void PresenceModel::setHeader(int column, const QString& text) {
    headers_[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void PresenceModel::setRows(std::vector<StayRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    blank_ = false;
    endResetModel();
}

void PresenceModel::setBlank() {
    beginResetModel();
    rows_.clear();
    blank_ = true;
    endResetModel();
}

int PresenceModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // The stored rows plus the blank row, so after setBlank this is 0 + 1 = 1.
    return static_cast<int>(rows_.size()) + (blank_ ? 1 : 0);
}

int PresenceModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kStayColumns; }

QVariant PresenceModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const size_t row = static_cast<size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The blank row lies past the end of rows_, so each of its cells reads as an empty text.
        return row < rows_.size() ? rows_[row][static_cast<size_t>(index.column())] : QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (index.column() == 7 ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::BackgroundRole:
        // The first column is drawn like the header: it names the row.
        if (index.column() == 0) return QApplication::palette().button();
        return {};
    default:
        return {};
    }
}

QVariant PresenceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kStayColumns) return {};
    return headers_[section];
}

}  // namespace kp
