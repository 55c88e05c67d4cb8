#pragma once
// The progress window of a long file import. It moves while the file is read and checked, and
// between the steps of an import stored in steps; never while a transaction is open.
#include <QProgressDialog>
#include <QString>
#include <memory>

#include "main/data/CsvImport.h"

namespace kp {

// The filter of the CSV file dialogs: CSV files first, all files second.
inline QString CsvFileFilter() {
    return QStringLiteral("カンマ区切りファイル(*.csv);;すべてのファイル(*)");
}

class ImportProgress {
public:
    // By default short files finish before it shows.
    ImportProgress(QWidget* parent, const QString& label, int showAfterMs = 500)
        : window_(std::make_unique<QProgressDialog>(parent)) {
        window_->setWindowModality(Qt::WindowModal);
        window_->setCancelButton(nullptr);
        window_->setMinimumDuration(showAfterMs);
        window_->setLabelText(label);
        window_->setRange(0, kSteps);
        // At once, also where no event loop runs yet (its own timer would never fire).
        if (showAfterMs == 0) QMetaObject::invokeMethod(window_.get(), "forceShow", Qt::DirectConnection);
    }
    ~ImportProgress() { close(); }

    Progress callback() {
        return [this](qint64 done, qint64 total) {
            const int step = total > 0 ? int(done * kSteps / total) : kSteps;
            if (window_ && step != window_->value()) window_->setValue(step);
        };
    }
    void close() { window_.reset(); }

private:
    static constexpr int kSteps = 100;
    std::unique_ptr<QProgressDialog> window_;
};

}  // namespace kp
