#pragma once
// What a screen reader says for the controls of a window: each input (box, list, grid) has a name,
// and no two inputs of one window share one; with the buttons too, each name is a word that says
// what the control is, not its value or a sign. Shared by the main program's screens and the
// barcode maker's window.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>

namespace kptest {

// The input that `w` is a part of (the combo box of its text part, the grid of a view drawn over
// it), or null when `w` is an input of its own.
inline QWidget* WholeInput(QWidget* w) {
    QWidget* parent = w->parentWidget();
    if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent)))
        return parent;
    if (qobject_cast<QAbstractItemView*>(w) && qobject_cast<QAbstractItemView*>(parent)) return parent;
    return nullptr;
}

inline bool IsInput(QWidget* w) {
    if (qobject_cast<QHeaderView*>(w)) return false;  // read with its grid's cells
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w);
}

inline QString SpokenName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a) return {};
    // Here a combo box's name is its current text: a screen reader takes its caption from the
    // labels tied to it (its buddy label, the frame around it).
    if (qobject_cast<QComboBox*>(w)) {
        QStringList labels;
        for (const auto& [label, relation] : a->relations(QAccessible::Label))
            labels << label->text(QAccessible::Name).trimmed();
        return labels.join(QLatin1Char(' ')).trimmed();
    }
    return a->text(QAccessible::Name).trimmed();
}

// The value a control shows, which is no name for it: a combo box's current item, a box's text.
inline QString ShownValue(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText().trimmed();
    if (auto* box = qobject_cast<QLineEdit*>(w)) return box->text().trimmed();
    return {};
}

// A name that says what the control is holds a word: "00001", "12", "…", "↓" and "～" do not.
inline bool HoldsAWord(const QString& name) {
    for (const QChar c : name)
        if (c.isLetter()) return true;
    return false;
}

namespace detail {

inline void expectNamed(QWidget* root, const std::function<bool(QWidget*)>& skip, bool everyControl) {
    // Per window (the screen's own, a status window it owns): spoken name -> object name of its control.
    QMap<const QWidget*, QMap<QString, QString>> owners;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        // A button reached by Tab is read by its name as a box is.
        const bool button = everyControl && qobject_cast<QAbstractButton*>(w) && (w->focusPolicy() & Qt::TabFocus);
        // A box kept hidden only holds a value; a screen reader never reaches it.
        if (!(IsInput(w) || button) || !w->isVisibleTo(w->window()) || (skip && skip(w))) continue;
        if (w->window()->windowType() == Qt::Popup) continue;  // a combo box's list, read as the combo box
        QWidget* whole = WholeInput(w);
        // A spin box's text part is announced as the spin box itself.
        if (whole && qobject_cast<QAbstractSpinBox*>(whole)) continue;
        const QString name = SpokenName(w);
        const std::string input = (w->window()->objectName() + QLatin1Char('.') +
                                   (whole ? whole->objectName() + QLatin1Char('.') : QString()) + w->objectName())
                                      .toStdString();
        EXPECT_FALSE(name.isEmpty()) << input << " (" << w->metaObject()->className() << ") has no name";
        if (everyControl && !name.isEmpty()) {
            EXPECT_TRUE(HoldsAWord(name)) << input << " is called " << name.toStdString() << ", which says nothing";
            EXPECT_NE(name, ShownValue(w)) << input << " is called by its value " << name.toStdString();
        }
        if (name.isEmpty() || whole) continue;
        QMap<QString, QString>& owner = owners[w->window()];
        EXPECT_FALSE(owner.contains(name)) << input << " and " << owner.value(name).toStdString()
                                           << " are both called " << name.toStdString();
        owner.insert(name, w->objectName());
    }
}

}  // namespace detail

// Every input of `root` that a screen reader reaches has a name, unique in its window; the
// text part of a combo box that takes typing, and a grid's frozen columns, are read as parts of
// their input and have a name too. `skip` leaves inputs out by design.
inline void ExpectEveryInputNamed(QWidget* root, const std::function<bool(QWidget*)>& skip = {}) {
    detail::expectNamed(root, skip, false);
}

// The same for every control Tab reaches, buttons included, and each name holds a word and is not
// the value the control shows. A window is named too, unless `titled` is false.
inline void ExpectEveryControlNamed(QWidget* root, const std::function<bool(QWidget*)>& skip = {}, bool titled = true) {
    if (titled && root->isWindow()) {
        EXPECT_TRUE(HoldsAWord(root->windowTitle())) << root->objectName().toStdString() << " has no title";
    }
    detail::expectNamed(root, skip, true);
}

}  // namespace kptest
