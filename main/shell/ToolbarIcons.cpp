/*
 * Draws the toolbar icons in code, each onto a 32-pixel square transparent pixmap with
 * antialiasing. ToolbarIcon accepts only the positions that have a drawing, and draw dispatches to
 * the matching iconN function; every coordinate is a pixel of the 32×32 square. The helpers
 * person, door and arrow, a pen with round caps and joins, and a fixed palette of six colours are
 * shared between the icons.
 */
#include "main/shell/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kp {
namespace {

// Side of the square pixmap; every hard-coded coordinate below assumes 32.
constexpr int kSize = 32;

QPen pen(const QColor& c, qreal w = 2.0) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// (x, y) is the top centre and s the height. The head is a circle 0.44s across starting at y. The
// body's top curve peaks near y + 0.59s and it spans 0.84s wide at y + s. With s = 20 that is an
// 8.8-pixel head and a 16.8-pixel-wide body ending 20 below y.
void person(QPainter& p, qreal x, qreal y, qreal s, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(x - s * 0.22, y, s * 0.44, s * 0.44));
    QPainterPath body;
    body.moveTo(x - s * 0.42, y + s);
    body.cubicTo(x - s * 0.42, y + s * 0.45, x + s * 0.42, y + s * 0.45, x + s * 0.42, y + s);
    body.closeSubpath();
    p.drawPath(body);
}

// The frame is drawn with no brush, and the brush is set only afterwards, so just the knob at
// (16.5, 16) is filled.
void door(QPainter& p, const QColor& c) {
    p.setPen(pen(c));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(6, 4, 14, 24));
    p.setBrush(c);
    p.drawEllipse(QPointF(16.5, 16), 1.2, 1.2);
}

void arrow(QPainter& p, qreal x1, qreal x2, qreal y, const QColor& c) {
    p.setPen(pen(c, 2.6));
    p.drawLine(QPointF(x1, y), QPointF(x2, y));
    // The two head strokes go 5 pixels back toward x1, so the head faces whichever way x2 lies.
    // For x1 = 14 and x2 = 29, d is -5 and the strokes end at (24, y ± 5).
    const qreal d = x2 > x1 ? -5 : 5;
    p.drawLine(QPointF(x2, y), QPointF(x2 + d, y - 5));
    p.drawLine(QPointF(x2, y), QPointF(x2 + d, y + 5));
}

const QColor kBlue(0x1f, 0x5f, 0xbf), kGreen(0x2e, 0x8b, 0x3e), kRed(0xc0, 0x30, 0x30),
    kOrange(0xe0, 0x80, 0x10), kGrey(0x50, 0x50, 0x60), kPurple(0x7a, 0x3f, 0xb0);

// end of program: a door and a way out
void icon2(QPainter& p) {
    door(p, kGrey);
    // The arrow starts at 14, inside the door whose right edge is at 20, and leaves it to the
    // right.
    arrow(p, 14, 29, 16, kRed);
}

// log out
void icon3(QPainter& p) {
    person(p, 11, 5, 20, kGrey);
    // A 20-pixel figure centred at x = 11, with a rightward arrow across its lower part.
    arrow(p, 18, 30, 24, kRed);
}

// log in: a key
void icon4(QPainter& p) {
    p.setPen(pen(kOrange, 3));
    p.setBrush(Qt::NoBrush);
    // A ring of radius 5.5 at (10, 16) is the bow. The shaft starts at the ring's right edge,
    // 15.5, and two teeth hang 5 pixels down from it.
    p.drawEllipse(QPointF(10, 16), 5.5, 5.5);
    p.drawLine(QPointF(15.5, 16), QPointF(29, 16));
    p.drawLine(QPointF(25, 16), QPointF(25, 21));
    p.drawLine(QPointF(29, 16), QPointF(29, 21));
}

// station: a card before a reader
void icon6(QPainter& p) {
    p.setPen(pen(kGrey));
    p.setBrush(QColor(0xe8, 0xe8, 0xf0));
    p.drawRoundedRect(QRectF(3, 14, 26, 14), 2, 2);
    p.setBrush(kBlue);
    p.setPen(pen(kBlue.darker(130), 1.2));
    // The reader body is drawn first and the blue card over it, so the card overlaps the reader's
    // top. A white stripe and a green light follow.
    p.drawRoundedRect(QRectF(8, 4, 18, 12), 2, 2);
    p.setPen(pen(Qt::white, 1.5));
    p.drawLine(QPointF(11, 8), QPointF(20, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawEllipse(QPointF(24, 22), 2.5, 2.5);
}

// presence list: people present
void icon7(QPainter& p) {
    // The paler, smaller figure is drawn first so that the nearer one overlaps it.
    person(p, 10, 6, 18, kBlue.lighter(130));
    person(p, 21, 10, 19, kBlue);
}

// stay report: a clock
void icon8(QPainter& p) {
    p.setPen(pen(kGreen, 2.4));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 16), 12, 12);
    p.drawLine(QPointF(16, 16), QPointF(16, 8));
    // A face of radius 12 with one hand of length 8 pointing straight up and a shorter one toward
    // the lower right.
    p.drawLine(QPointF(16, 16), QPointF(22, 19));
}

// notice mail: an envelope
void icon9(QPainter& p) {
    p.setPen(pen(kBlue));
    p.setBrush(QColor(0xfa, 0xfa, 0xff));
    p.drawRect(QRectF(3, 8, 26, 17));
    // The flap is two lines from the envelope's upper corners meeting at (16, 18).
    p.drawLine(QPointF(3, 8), QPointF(16, 18));
    p.drawLine(QPointF(29, 8), QPointF(16, 18));
}

// people
void icon11(QPainter& p) {
    person(p, 16, 4, 24, kGreen);
}

// departments: a tree of groups
void icon12(QPainter& p) {
    p.setPen(pen(kPurple));
    p.setBrush(kPurple.lighter(160));
    p.drawRect(QRectF(11, 3, 10, 7));
    p.drawRect(QRectF(3, 22, 10, 7));
    p.drawRect(QRectF(19, 22, 10, 7));
    p.drawLine(QPointF(16, 10), QPointF(16, 16));
    // One box at the top and two at the bottom, joined by a stem from the top box, a bar at y = 16
    // and a drop to each bottom box.
    p.drawLine(QPointF(8, 16), QPointF(24, 16));
    p.drawLine(QPointF(8, 16), QPointF(8, 22));
    p.drawLine(QPointF(24, 16), QPointF(24, 22));
}

// operators and rights: a padlock
void icon13(QPainter& p) {
    p.setPen(pen(kGrey, 2.6));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half. The two
    // lines carry the shackle down into the body, which starts at y = 14.
    p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
    p.drawLine(QPointF(9, 11), QPointF(9, 15));
    p.drawLine(QPointF(23, 11), QPointF(23, 15));
    p.setPen(pen(kOrange.darker(120), 1.5));
    p.setBrush(kOrange);
    p.drawRoundedRect(QRectF(6, 14, 20, 15), 2, 2);
    p.setBrush(kGrey);
    p.drawEllipse(QPointF(16, 21), 2, 2);
}

// settings: a gear
void icon14(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kGrey);
    // The origin is moved to the centre. Each tooth is drawn at the top and the painter turned 45
    // degrees, so eight teeth go once round.
    p.translate(16, 16);
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-2.5, -14, 5, 6));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 10, 10);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 4, 4);
    // Clears the translation and rotation so that the painter is left untransformed.
    p.resetTransform();
}

// label texts: a tag with a letter
void icon15(QPainter& p) {
    p.setPen(pen(kGreen.darker(120), 1.6));
    p.setBrush(kGreen.lighter(170));
    QPainterPath tag;
    tag.moveTo(3, 10);
    tag.lineTo(20, 10);
    tag.lineTo(29, 16);
    tag.lineTo(20, 22);
    tag.lineTo(3, 22);
    tag.closeSubpath();
    p.drawPath(tag);
    p.setPen(pen(kGrey, 2));
    // Three strokes over the tag form an A: two sides meeting at (11, 13) and a crossbar at y =
    // 17.
    p.drawLine(QPointF(7, 19), QPointF(11, 13));
    p.drawLine(QPointF(11, 13), QPointF(15, 19));
    p.drawLine(QPointF(8.5, 17), QPointF(13.5, 17));
}

// visit purposes: a target
void icon18(QPainter& p) {
    p.setPen(pen(kRed, 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 12, 12);
    // Rings of radius 12 and 7 stay unfilled; only the 2-pixel centre is filled.
    p.drawEllipse(QPointF(16, 16), 7, 7);
    p.setBrush(kRed);
    p.drawEllipse(QPointF(16, 16), 2, 2);
}

// extended settings: a wrench
void icon19(QPainter& p) {
    p.setPen(pen(kBlue, 4));
    p.drawLine(QPointF(8, 25), QPointF(20, 13));
    p.setPen(pen(kBlue, 2.6));
    p.setBrush(Qt::NoBrush);
    // The arc starts at -60 degrees and spans 270, leaving a 90-degree gap from 210 to 300
    // degrees, on the side where the handle meets the head.
    p.drawArc(QRectF(17, 4, 11, 11), -60 * 16, 270 * 16);
}

// personal messages: a speech bubble
void icon20(QPainter& p) {
    p.setPen(pen(kOrange.darker(130), 1.8));
    p.setBrush(QColor(0xff, 0xf4, 0xd0));
    QPainterPath b;
    b.addRoundedRect(QRectF(3, 4, 26, 18), 5, 5);
    QPainterPath tail;
    tail.moveTo(9, 20);
    tail.lineTo(8, 29);
    tail.lineTo(16, 21);
    tail.closeSubpath();
    // Uniting the bubble with its tail before drawing gives one outline, with no line across the
    // join.
    p.drawPath(b.united(tail));
    p.setPen(pen(kGrey, 1.5));
    p.drawLine(QPointF(8, 10), QPointF(24, 10));
    p.drawLine(QPointF(8, 15), QPointF(20, 15));
}

// Positions with no case draw nothing, leaving the pixmap transparent.
void draw(QPainter& p, int button) {
    switch (button) {
    case 2: icon2(p); break;
    case 3: icon3(p); break;
    case 4: icon4(p); break;
    case 6: icon6(p); break;
    case 7: icon7(p); break;
    case 8: icon8(p); break;
    case 9: icon9(p); break;
    case 11: icon11(p); break;
    case 12: icon12(p); break;
    case 13: icon13(p); break;
    case 14: icon14(p); break;
    case 15: icon15(p); break;
    case 18: icon18(p); break;
    case 19: icon19(p); break;
    case 20: icon20(p); break;
    default: break;
    }
}

}  // namespace

QIcon ToolbarIcon(int button) {
    switch (button) {
    // This list must match the cases in draw; every other position gets a null QIcon rather than a
    // blank picture.
    case 2: case 3: case 4: case 6: case 7: case 8: case 9: case 11: case 12: case 13: case 14:
    case 15: case 18: case 19: case 20:
        break;
    default:
        return {};
    }
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, button);
    // The painter is ended before the pixmap is turned into the icon, so the drawing is complete.
    p.end();
    return QIcon(pm);
}

}  // namespace kp
