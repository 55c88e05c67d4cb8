#pragma once
// How screens look: geometry given in twips (the unit the screens were drawn in), fonts, colours
// given as stored colour numbers, and captions tied to their inputs for assistive technology.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <optional>

class QLabel;
class QTableView;
class QWidget;

namespace kp::style {

// Twips to pixels: 15 twips a pixel at 96 dots an inch, scaled by how much taller the real
// font is than the 12-pixel font the screens were drawn for, so that captions still fit.
// `w` gives the font (the application's when null).
int Twips(int twips, const QWidget* w = nullptr);
QRect TwipsRect(int left, int top, int width, int height, const QWidget* w = nullptr);
// The same at 15 twips a pixel without the font's scale: the station's windows keep the places
// they were drawn with (docs/DESIGN.md says why).
int FixedTwips(int twips);
QRect FixedTwipsRect(int left, int top, int width, int height);

// A stored colour number (red in the lowest byte, blue in the third) as a colour, and back.
QColor ColourFromNumber(long long number);
long long NumberFromColour(const QColor& colour);
// A stored colour text; nullopt when it is not a colour number from 0 to 0xFFFFFF.
std::optional<QColor> ColourFromText(const QString& stored);

// Widens every column of the grid that is narrower than its header's text, taking the room from
// the columns wider than theirs where they have it, so that the grid keeps its width.
void WidenToHeaders(QTableView* grid);

// A font of the family (the application's when empty) at the point size.
QFont Font(const QString& family, qreal points, bool bold = false);
// Paints the widget's background in one colour.
void SetBackground(QWidget* w, const QColor& colour);

// The label is the input's caption: it moves the focus there (its mnemonic) and its text is the
// input's accessible name, so a screen reader announces the field by its caption.
void SetCaption(QLabel* label, QWidget* input, const QString& text);
// The caption shows `text`, and a screen reader hears `spoken` for the label and its input: a mark
// such as "～" between two boxes says nothing read alone.
void SetSpokenCaption(QLabel* label, QWidget* input, const QString& text, const QString& spoken);
// A button is read as what it does to its field or frame ("ID 読込"), where its caption alone
// ("読込", "…") is shared or says nothing.
void NameButtonFor(QWidget* button, const QString& what, const QString& caption);
// The input's accessible name is its caption after the title of the frame it sits in, for two
// inputs of one screen that show the same caption in different frames.
void NameInFrame(QWidget* input, const QString& caption);

}  // namespace kp::style
