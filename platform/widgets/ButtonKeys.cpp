#include "platform/widgets/ButtonKeys.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace kv {
namespace {

constexpr char kWatched[] = "kpRadioWatched";

// The radio buttons that exclude each other with `b`: its exclusive group, or its auto-exclusive
// siblings.
QList<QAbstractButton*> exclusiveWith(QAbstractButton* b) {
    if (QButtonGroup* g = b->group()) return g->exclusive() ? g->buttons() : QList<QAbstractButton*>{b};
    if (!b->autoExclusive() || !b->parentWidget()) return {b};
    QList<QAbstractButton*> siblings;
    for (QRadioButton* r : b->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (r->autoExclusive()) siblings << r;
    return siblings;
}

// Only the checked button of a group is a Tab stop; with none checked (or the checked one
// disabled) each is.
void fixTabStops(QAbstractButton* changed) {
    const QList<QAbstractButton*> group = exclusiveWith(changed);
    QAbstractButton* checked = nullptr;
    for (QAbstractButton* b : group)
        if (b->isChecked() && b->isEnabled()) checked = b;
    for (QAbstractButton* b : group) {
        const Qt::FocusPolicy p = b->focusPolicy();
        const bool stop = !checked || b == checked;
        b->setFocusPolicy(stop ? Qt::FocusPolicy(p | Qt::TabFocus) : Qt::FocusPolicy(p & ~Qt::TabFocus));
    }
}

class ButtonKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* radio = qobject_cast<QRadioButton*>(watched); radio && !radio->property(kWatched).toBool()) {
                radio->setProperty(kWatched, true);
                QObject::connect(radio, &QAbstractButton::toggled, radio, [radio] { fixTabStops(radio); });
                fixTabStops(radio);
            }
            return false;
        }
        // A checked button enabled or disabled moves the group's stop.
        if (event->type() == QEvent::EnabledChange) {
            if (auto* radio = qobject_cast<QRadioButton*>(watched); radio && radio->property(kWatched).toBool())
                fixTabStops(radio);
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button) return false;
        // A push button that takes Return itself (in a dialog, or a default button) is left to Qt.
        if (auto* push = qobject_cast<QPushButton*>(button)) {
            if (push->autoDefault() || push->isDefault()) return false;
        } else if (!qobject_cast<QToolButton*>(button)) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (button->isEnabled() && !key->isAutoRepeat()) button->click();
        return true;
    }
};

}  // namespace

void UseButtonKeysEverywhere() {
    static QPointer<ButtonKeys> keys;
    if (keys || !qApp) return;
    keys = new ButtonKeys(qApp);
    qApp->installEventFilter(keys);
}

}  // namespace kv
