#pragma once
// The rows of the station's history grid: the stays of statement 33, each with its stay in
// minutes, odd rows light yellow, and one empty row below the data. Refilled in one step, so a
// refresh costs the same with ten stays as with thousands; after a pass only its stay is taken.
#include <QAbstractTableModel>
#include <QStringList>
#include <array>
#include <vector>

#include "main/data/Database.h"

namespace kp {

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 9;
    using Line = std::array<QString, kColumns>;

    explicit HistoryModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setHeaders(const QStringList& headers);
    // Replaces every row with the stays of statement 33 (8 fields each), run here and read
    // straight into the grid's texts (a busy day has thousands of stays). Throws DbError.
    void load(Database& db, const Statement& st);
    // Takes one stay (the 8 fields of statement 33 in one row): it replaces the newest line of
    // the same person and entry minute, or else comes first as the newest stay when it entered
    // on or after fromDate ("yyyy/mm/dd", the first day the grid shows).
    void takeStay(const Rows& stay, const QString& fromDate);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The text of a cell; empty outside the data.
    QString text(int row, int column) const;

private:
    QStringList headers_;
    std::vector<Line> lines_;
};

}  // namespace kp
