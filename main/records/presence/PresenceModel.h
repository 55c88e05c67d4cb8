#pragma once
// The rows of the presence grid: one per stay, eight texts each, the points right-aligned.
// Refilled in one step, so a month of stays costs one reset, not one item per cell.
#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "main/records/presence/Presence.h"

namespace kp {

class PresenceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PresenceModel(QObject* parent = nullptr);
    void setHeader(int column, const QString& text);
    // Replaces the rows; an empty list leaves the header alone.
    void setRows(std::vector<StayRow> rows);
    // The grid as a search starts or is refused: one blank row under the header.
    void setBlank();
    const std::vector<StayRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList headers_;
    std::vector<StayRow> rows_;
    bool blank_ = true;
};

}  // namespace kp
