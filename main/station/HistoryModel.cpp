/*
 * Holds the history grid's lines as arrays of nine texts: the eight stored fields plus a computed
 * stay-in-minutes text at column 5. load swaps every line in one model reset, while takeStay
 * changes or prepends a single line and emits only that change or insertion. rowCount reports one
 * row more than there are lines, and text returns empty strings for it, so the grid always ends in
 * a blank row.
 */
#include "main/station/HistoryModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "main/data/CommonFunction.h"
#include "main/data/Points.h"

namespace kp {
namespace {
// Fields 0 to 4 go to columns 0 to 4 and fields 5 to 7 move to columns 6 to 8; column 5 comes from
// the entry (3) and exit (4) texts.
HistoryModel::Line lineOf(const QString (&f)[8]) {
    HistoryModel::Line l{f[0], f[1], f[2], f[3], f[4], QString(), f[5], f[6], f[7]};
    l[5] = StayMinutesText(l[3], l[4]);
    return l;
}
}  // namespace

void HistoryModel::takeStay(const Rows& stay, const QString& fromDate) {
    if (stay.empty()) return;
    QString f[8];
    // Missing fields stay empty and nulls become blank.
    for (size_t c = 0; c < std::min<size_t>(stay[0].size(), 8); ++c) f[c] = NullToBlank(stay[0][c]).toText();
    Line l = lineOf(f);
    // New lines go in at index 0, so scanning from the front meets the newest match first.
    for (size_t r = 0; r < lines_.size(); ++r) {
        if (lines_[r][0] != l[0] || lines_[r][3] != l[3]) continue;
        // An open stay is never the change of a closed one: it is a new entry in the same minute.
        if (l[4].isEmpty() && !lines_[r][4].isEmpty()) break;
        lines_[r] = std::move(l);
        emit dataChanged(index(int(r), 0), index(int(r), kColumns - 1));
        return;
    }
    // A plain string comparison, which orders fixed-width year/month/day texts by date.
    if (l[3] < fromDate) return;  // a stay from before the days shown (an exit after midnight)
    // Inserting at row 0 flips every lower row's parity, so the yellow banding is recomputed from
    // row indexes, not stored.
    beginInsertRows({}, 0, 0);
    lines_.insert(lines_.begin(), std::move(l));
    endInsertRows();
}

void HistoryModel::setHeaders(const QStringList& headers) {
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

void HistoryModel::load(Database& db, const Statement& st) {
    std::vector<Line> lines;
    lines.reserve(256);
    db.each(st, [&lines](const RowCursor& row) {
        QString f[8];
        for (int c = 0; c < std::min(row.size(), 8); ++c) f[c] = row.text(c);  // a null reads as empty
        lines.push_back(lineOf(f));
    });
    beginResetModel();
    lines_ = std::move(lines);
    endResetModel();
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size()) + 1;
}

int HistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QString HistoryModel::text(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(lines_.size()) || column < 0 || column >= kColumns) return {};
    return lines_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int r = index.row(), c = index.column();
    // False for the trailing blank row, which is never shaded.
    const bool data = r < static_cast<int>(lines_.size());
    switch (role) {
    case Qt::DisplayRole:
        return text(r, c);
    case Qt::TextAlignmentRole:
        // Columns 5 (the minutes) and 6 are right-aligned.
        return int((c == 5 || c == 6 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // The 1st, 3rd, ... stay (always the newest first) is light yellow.
        if (data && r % 2 == 0) return QBrush(QColor(255, 255, 192));
        return {};
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Sections without a header text fall back to the base class.
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < headers_.size())
        return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace kp
