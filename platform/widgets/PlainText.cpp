/*
 * Makes labels that would guess their format show plain text, either at once for a widget and its
 * children or, through one application-wide event filter, for each label as it is polished;
 * message boxes also get plain text set on the box itself.
 */
#include "platform/widgets/PlainText.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>

namespace kv {
namespace {

void plain(QLabel* label) {
    // Only AutoText is changed, so a label that was set to rich text or Markdown on purpose keeps
    // that format.
    if (label->textFormat() == Qt::AutoText) label->setTextFormat(Qt::PlainText);
}

class PlainTextFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Polish reaches each widget before it is first shown; returning false lets every event go
        // on unchanged.
        if (event->type() == QEvent::Polish)
            if (auto* label = qobject_cast<QLabel*>(watched)) plain(label);
        return false;
    }
};

}  // namespace

void ShowPlainText(QWidget* root) {
    if (!root) return;
    if (auto* label = qobject_cast<QLabel*>(root)) plain(label);
    for (QLabel* label : root->findChildren<QLabel*>()) plain(label);
}

void ShowPlainTextEverywhere() {
    static PlainTextFilter* filter = nullptr;
    if (filter || !qApp) return;
    filter = new PlainTextFilter(qApp);
    qApp->installEventFilter(filter);
}

void SetPlainText(QMessageBox& box, const QString& text) {
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    ShowPlainText(&box);
}

}  // namespace kv
