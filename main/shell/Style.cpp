/*
 * Converts twips geometry to pixels and stored colour numbers to QColor, widens grid columns to
 * fit their headers, and ties captions to inputs through accessible names. Twips scales by the
 * ratio of the widget's font height (or the application's) to 12 pixels, never below 1. FixedTwips
 * applies no font scale. The caption helpers write accessibleName on inputs, on the line edit of
 * an editable combo box and on buttons, and strip ampersands from the text.
 */
#include "main/shell/Style.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QWidget>
#include <cmath>

namespace kp::style {
namespace {
constexpr double kTwipsPerPixel = 15.0;
constexpr double kDrawnFontHeight = 12.0;

// Rounds to nearest: 1440 twips is 96 pixels at scale 1.0 and 120 at scale 1.25 (a 15-pixel font).
int pixels(int twips, double scale) { return static_cast<int>(std::lround(twips / kTwipsPerPixel * scale)); }
}  // namespace

int Twips(int twips, const QWidget* w) {
    const QFontMetrics m(w ? w->font() : QApplication::font());
    // The scale is floored at 1.0, so a font shorter than 12 pixels never shrinks the layout.
    return pixels(twips, std::max(1.0, m.height() / kDrawnFontHeight));
}

QRect TwipsRect(int left, int top, int width, int height, const QWidget* w) {
    return QRect(Twips(left, w), Twips(top, w), Twips(width, w), Twips(height, w));
}

int FixedTwips(int twips) { return pixels(twips, 1.0); }

QRect FixedTwipsRect(int left, int top, int width, int height) {
    return QRect(FixedTwips(left), FixedTwips(top), FixedTwips(width), FixedTwips(height));
}

QColor ColourFromNumber(long long n) {
    // Red comes from the lowest byte: 0x0000FF gives pure red and 0xFF0000 pure blue; bits above
    // the third byte are ignored.
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

long long NumberFromColour(const QColor& c) { return c.red() + 256LL * c.green() + 65536LL * c.blue(); }

std::optional<QColor> ColourFromText(const QString& stored) {
    bool ok = false;
    const long long n = stored.trimmed().toLongLong(&ok);
    // Text that is not an integer, or lies outside 0..0xFFFFFF, is rejected rather than masked.
    if (!ok || n < 0 || n > 0xFFFFFF) return std::nullopt;
    return ColourFromNumber(n);
}

void WidenToHeaders(QTableView* grid) {
    QHeaderView* h = grid->horizontalHeader();
    int missing = 0, spare = 0;
    for (int c = 0; c < h->count(); ++c) {
        // First pass: the pixels lacking in columns narrower than their hint add to missing, and
        // the surplus of the others adds to spare.
        const int room = h->sectionSize(c) - h->sectionSizeHint(c);
        if (room < 0) missing -= room;
        else spare += room;
    }
    if (missing == 0) return;
    // Each wide column gives up this fraction of its surplus. With missing 20 and spare 40 the
    // share is 0.5, so a column 30 wider than its hint loses 15. When spare is below missing, the
    // share is capped at 1: wide columns shrink only to their hints and the grid grows by the
    // rest. With no spare, nothing shrinks.
    const double share = spare > 0 ? std::min(1.0, double(missing) / spare) : 0.0;
    for (int c = 0; c < h->count(); ++c) {
        const int room = h->sectionSize(c) - h->sectionSizeHint(c);
        // Narrow columns are set exactly to their hint. The int() truncation can leave the total
        // width off by a few pixels.
        h->resizeSection(c, room < 0 ? h->sectionSizeHint(c) : h->sectionSize(c) - int(room * share));
    }
}

QFont Font(const QString& family, qreal points, bool bold) {
    QFont f = family.isEmpty() ? QApplication::font() : QFont(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void SetBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void SetCaption(QLabel* label, QWidget* input, const QString& text) {
    label->setText(text);
    label->setBuddy(input);
    // Every ampersand is removed, so the mnemonic marker is not part of the spoken name.
    input->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    // The text part of a combo box that takes typing is an input of its own to a screen reader.
    if (const auto* combo = qobject_cast<QComboBox*>(input); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(input->accessibleName());
}

void SetSpokenCaption(QLabel* label, QWidget* input, const QString& text, const QString& spoken) {
    SetCaption(label, input, text);
    // A combo box is read with the names of the labels tied to it.
    label->setAccessibleName(spoken);
    // This overwrites the name SetCaption just set, so `spoken`, not `text`, is what the input and
    // its line edit carry.
    input->setAccessibleName(spoken);
    if (const auto* combo = qobject_cast<QComboBox*>(input); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(spoken);
}

void NameButtonFor(QWidget* button, const QString& what, const QString& caption) {
    button->setAccessibleName(QString(what).remove(QLatin1Char('&')) + QLatin1Char(' ') +
                              QString(caption).remove(QLatin1Char('&')));
}

void NameInFrame(QWidget* input, const QString& caption) {
    QString name = QString(caption).remove(QLatin1Char('&'));
    for (QWidget* w = input->parentWidget(); w; w = w->parentWidget())
        if (const auto* frame = qobject_cast<QGroupBox*>(w)) {
            // Only the nearest enclosing group box's title is used; with no group box above, the
            // name is the caption alone.
            name = frame->title().remove(QLatin1Char('&')) + QLatin1Char(' ') + name;
            break;
        }
    input->setAccessibleName(name);
}

}  // namespace kp::style
