#pragma once
// The program's file dialogs. Where the desktop offers no dialog of its own, Qt's dialog is
// shown in Japanese, its modified-date column in the program's date form and wide enough to be
// read whole.
#include <QString>
#include <QStyledItemDelegate>

class QFileDialog;
class QWidget;

namespace kp {

// The dialog's date column: the modified date as the program writes dates ("yyyy/MM/dd HH:mm"),
// whatever the desktop's locale.
class FileDateColumn : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The chosen file, empty when the dialog was cancelled. The open dialog takes an existing file.
QString ChooseFileToOpen(QWidget* parent, const QString& start, const QString& filter);
QString ChooseFileToSave(QWidget* parent, const QString& start, const QString& filter, bool confirmOverwrite = true);

// The dialog the two show (not yet shown), for tests.
QFileDialog* MakeFileDialog(QWidget* parent, const QString& start, const QString& filter, bool save);

}  // namespace kp
