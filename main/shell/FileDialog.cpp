#include "main/shell/FileDialog.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <memory>
#include <utility>

#include "main/data/DateText.h"
#include "platform/i18n/QtTranslations.h"

namespace kp {
namespace {

constexpr int kDateColumn = 3;

class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        // A drop-down list is read by the labels tied to it; Qt's own dialog ties none to its
        // folder and type lists, which a screen reader then called by the folder and the type.
        for (const auto& [label, list] : {std::pair{"lookInLabel", "lookInCombo"}, {"fileTypeLabel", "fileTypeCombo"}})
            if (auto* l = findChild<QLabel*>(QLatin1String(label)))
                if (auto* c = findChild<QComboBox*>(QLatin1String(list))) l->setBuddy(c);
        // Qt's own dialog has its detail view; a desktop's dialog has none and is left as it is.
        auto* details = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!details || details->itemDelegateForColumn(kDateColumn)) return;
        details->setItemDelegateForColumn(kDateColumn, new FileDateColumn(details));
        details->header()->setSectionResizeMode(kDateColumn, QHeaderView::ResizeToContents);
    }
};

}  // namespace

void FileDateColumn::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    QModelIndex at = index;
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(at.model())) at = proxy->mapToSource(at);
    if (const auto* files = qobject_cast<const QFileSystemModel*>(at.model()))
        option->text = CanonicalDateTime(files->lastModified(at)).left(16);  // to the minute
}

QFileDialog* MakeFileDialog(QWidget* parent, const QString& start, const QString& filter, bool save) {
    kv::LoadQtTranslations();
    auto* d = new FileDialog(parent, QString(), start, filter);
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setViewMode(QFileDialog::Detail);
    return d;
}

namespace {

QString run(QFileDialog* d) {
    const std::unique_ptr<QFileDialog> owned(d);
    if (d->exec() != QDialog::Accepted || d->selectedFiles().isEmpty()) return {};
    return d->selectedFiles().constFirst();
}

}  // namespace

QString ChooseFileToOpen(QWidget* parent, const QString& start, const QString& filter) {
    return run(MakeFileDialog(parent, start, filter, false));
}

QString ChooseFileToSave(QWidget* parent, const QString& start, const QString& filter, bool confirmOverwrite) {
    QFileDialog* d = MakeFileDialog(parent, start, filter, true);
    d->setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    return run(d);
}

}  // namespace kp
