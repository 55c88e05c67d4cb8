#include "platform/widgets/TextKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace kv {
namespace {

bool isCtrlTab(const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

// A window area takes Ctrl+Tab to switch child windows through a filter of the whole application,
// tab pages take it on its way up; while the box has the focus a filter installed after it comes first.
class CtrlTabTypesTab : public QObject {
public:
    explicit CtrlTabTypesTab(QPlainTextEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != box_) return false;
        if (event->type() == QEvent::FocusIn) QCoreApplication::instance()->installEventFilter(this);
        if (event->type() == QEvent::FocusOut) QCoreApplication::instance()->removeEventFilter(this);
        if (!isCtrlTab(event)) return false;
        event->accept();
        if (event->type() == QEvent::KeyPress && !box_->isReadOnly()) box_->insertPlainText(QStringLiteral("\t"));
        return true;
    }

private:
    QPlainTextEdit* box_;
};

}  // namespace

void TabLeavesBox(QPlainTextEdit* box, bool ctrlTabTypesTab) {
    box->setTabChangesFocus(true);
    if (ctrlTabTypesTab) new CtrlTabTypesTab(box);
}

}  // namespace kv
