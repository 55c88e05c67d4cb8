#pragma once
// Keys as a clerk presses them: each goes to the widget that has the focus, as on a keyboard.
#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace kptest {

// Shows the window and waits until it is the active one, so that it has the keyboard.
inline bool ShowActive(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

inline QWidget* Focused() { return QApplication::focusWidget(); }

inline void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QWidget* w = Focused()) QTest::keyClick(w, key, modifiers);
}

inline void Type(const QString& text) {
    if (QWidget* w = Focused()) QTest::keyClicks(w, text);
}

// Presses Tab until `target` has the focus; false when `most` presses do not reach it.
inline bool TabTo(QWidget* target, int most = 80) {
    for (int i = 0; i < most && Focused() != target; ++i) Press(Qt::Key_Tab);
    return Focused() == target;
}

// Moves the grid's current row with Up and Down until `isRow(model row)` holds; false when no
// row does.
template <typename Pred>
bool ArrowTo(QAbstractItemView* grid, Pred isRow) {
    Press(Qt::Key_Down);  // a grid without a current row takes its first one
    for (int i = 0; i < 200 && grid->currentIndex().row() > 0; ++i) Press(Qt::Key_Up);
    for (int i = 0; i < 200; ++i) {
        if (isRow(grid->currentIndex().row())) return true;
        const int before = grid->currentIndex().row();
        Press(Qt::Key_Down);
        if (grid->currentIndex().row() == before) return false;
    }
    return false;
}

}  // namespace kptest
