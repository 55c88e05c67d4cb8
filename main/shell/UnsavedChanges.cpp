/*
 * Asks the user, through MsgBox, before a screen with unsaved typed changes closes or has its
 * fields replaced. Screens take part by implementing UnsavedChanges, and any other widget passes
 * at once. The grid overload builds on the screen-level check, which hands a general name for the
 * picked row to the bool overload.
 */
#include "main/shell/UnsavedChanges.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QWidget>
#include <algorithm>

#include "main/shell/MsgBox.h"

namespace kp {

bool MayClose(QWidget* screen) {
    auto* work = dynamic_cast<UnsavedChanges*>(screen);
    if (!work || !work->hasUnsavedChanges()) return true;
    const QString text = QStringLiteral("「%1」に保存されていない変更があります。\r\n"
                                        "保存してから閉じますか？（「いいえ」は変更を捨てて閉じ、「キャンセル」は画面に戻ります）")
                             .arg(screen->windowTitle());
    switch (MsgBox(text, MsgButtons::YesNoCancel, screen)) {
    // A save that did not store everything returns false, so the screen stays open with its
    // changes.
    case QMessageBox::Yes: return work->saveChanges();
    case QMessageBox::No: return true;
    // Cancel, and any other answer, keeps the screen open.
    default: return false;
    }
}

bool MayReplaceTyped(QWidget* screen) {
    auto* work = dynamic_cast<UnsavedChanges*>(screen);
    return MayReplaceTyped(screen, work && work->hasUnsavedChanges(), QStringLiteral("選んだ行"));
}

bool MayReplaceTyped(QWidget* screen, QAbstractItemView* grid, int shownRow) {
    if (MayReplaceTyped(screen)) return true;
    // The click or the arrow keys moved the current row before the question: it goes back.
    QItemSelectionModel* selection = grid->selectionModel();
    // The column of the current cell is kept, so the row goes back without moving sideways; no
    // current cell gives column -1, which becomes 0. With shownRow -1 the index is invalid, and
    // the selection and current row are cleared instead.
    const QModelIndex shown = grid->model()->index(shownRow, std::max(0, grid->currentIndex().column()));
    if (shown.isValid()) {
        grid->setCurrentIndex(shown);
    } else if (selection) {
        selection->clearSelection();
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
    return false;
}

bool MayReplaceTyped(QWidget* screen, bool typed, const QString& picked) {
    if (!typed) return true;
    return MsgBox(QStringLiteral("入力中の内容は保存されていません。\r\n入力中の内容を捨てて、%1を表示しますか？").arg(picked),
                  MsgButtons::YesNo, screen) == QMessageBox::Yes;
}

}  // namespace kp
