#pragma once
// The stops of Tab in a window, as a keyboard user meets them and a screen reader reads them: no
// two stops of one window read alike (the same name in the same role), and within a part of the
// window Tab runs as the part reads, down its rows and along each row. Shared by the main
// program's screens, the barcode maker's windows and the installer's.
#include <QAccessible>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/SpokenNames.h"

namespace kptest {

// The controls Tab stops on in `window` (a window, or a widget whose window is meant), in the
// order Tab reaches them: those of its focus chain that take Tab and are shown, enabled or not (a
// control disabled now is a stop once it is enabled). The text part of a combo box or a spin box
// is its input's stop.
inline QList<QWidget*> TabStops(QWidget* window) {
    window = window->window();
    QList<QWidget*> stops;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->window() != window || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window)) continue;
        QWidget* stop = w->focusProxy() ? w->focusProxy() : w;
        if (QWidget* whole = WholeInput(stop)) stop = whole;
        if (!stops.contains(stop)) stops << stop;
    }
    return stops;
}

// What a screen reader says at a stop: its role and its name.
inline QString ReadAs(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    const QString role = a ? QString::number(int(a->role())) : QString();
    return QStringLiteral("%1 (role %2)").arg(SpokenName(w), role);
}

inline std::string Named(QWidget* w) {
    return (w->metaObject()->className() + QStringLiteral(" ") + w->objectName()).toStdString();
}

// Fails on two Tab stops of the window that read alike. Returns how many stops it read.
inline int ExpectTabStopsReadApart(QWidget* window) {
    QMap<QString, QWidget*> read;
    const QList<QWidget*> stops = TabStops(window);
    for (QWidget* w : stops) {
        const QString heard = ReadAs(w);
        if (QWidget* other = read.value(heard)) {
            ADD_FAILURE() << window->window()->objectName().toStdString() << ": " << Named(other) << " and "
                          << Named(w) << " both read as " << heard.toStdString();
            continue;
        }
        read.insert(heard, w);
    }
    return int(stops.size());
}

// Within `part`, each Tab stop after the first stands after the one before it as the part reads:
// on the same line (each one's middle within the other's height) further right; on another line
// lower, or, beginning the next column, higher up but wholly to the right. Where Tab leaves the
// part and comes back is not judged.
inline void ExpectTabFollowsReading(QWidget* part) {
    const QList<QWidget*> stops = TabStops(part);
    QWidget* before = nullptr;
    QRect was;
    for (QWidget* w : stops) {
        if (!part->isAncestorOf(w)) {
            before = nullptr;
            continue;
        }
        const QRect at(w->mapTo(part, QPoint(0, 0)), w->size());
        if (before) {
            const bool sameLine = at.center().y() >= was.top() && at.center().y() <= was.bottom() &&
                                  was.center().y() >= at.top() && was.center().y() <= at.bottom();
            const bool right = at.left() > was.right();
            const bool after = sameLine ? right : at.center().y() > was.center().y() || right;
            EXPECT_TRUE(after) << part->objectName().toStdString() << ": Tab goes from " << Named(before) << " to "
                               << Named(w) << ", which stands " << (sameLine ? "to its left" : "above it");
        }
        before = w;
        was = at;
    }
}

}  // namespace kptest
