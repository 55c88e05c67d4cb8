#pragma once
// Whether the text of a one-line label can be read whole: its ink, placed the way the label
// places it, lies inside the label. A large figure (the station's clock) needs less than its
// font's whole line, so the line height alone would be too strict.
#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

namespace kptest {

inline void ExpectInkInside(const QLabel* l) {
    SCOPED_TRACE(l->objectName().toStdString() + " \"" + l->text().toStdString() + "\"");
    const QFontMetrics fm(l->font());
    const QRect ink = fm.tightBoundingRect(l->text());
    const QRect box = l->contentsRect();
    int lineTop = box.top();
    if (l->alignment() & Qt::AlignVCenter) lineTop = box.top() + (box.height() - fm.height()) / 2;
    else if (l->alignment() & Qt::AlignBottom) lineTop = box.bottom() + 1 - fm.height();
    const int baseline = lineTop + fm.ascent();
    EXPECT_GE(baseline + ink.top(), box.top());
    EXPECT_LE(baseline + ink.bottom(), box.bottom());
    if (!l->wordWrap()) EXPECT_LE(ink.width(), box.width());
}

}  // namespace kptest
