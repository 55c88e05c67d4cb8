#include "main/shell/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kp {
namespace {

constexpr int kSize = 32;

QPen pen(const QColor& c, qreal w = 2.0) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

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
    const qreal d = x2 > x1 ? -5 : 5;
    p.drawLine(QPointF(x2, y), QPointF(x2 + d, y - 5));
    p.drawLine(QPointF(x2, y), QPointF(x2 + d, y + 5));
}

void draw(QPainter& p, int button) {
    const QColor blue(0x1f, 0x5f, 0xbf), green(0x2e, 0x8b, 0x3e), red(0xc0, 0x30, 0x30),
        orange(0xe0, 0x80, 0x10), grey(0x50, 0x50, 0x60), purple(0x7a, 0x3f, 0xb0);
    switch (button) {
    case 2:  // end of program: a door and a way out
        door(p, grey);
        arrow(p, 14, 29, 16, red);
        break;
    case 3:  // log out
        person(p, 11, 5, 20, grey);
        arrow(p, 18, 30, 24, red);
        break;
    case 4: {  // log in: a key
        p.setPen(pen(orange, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10, 16), 5.5, 5.5);
        p.drawLine(QPointF(15.5, 16), QPointF(29, 16));
        p.drawLine(QPointF(25, 16), QPointF(25, 21));
        p.drawLine(QPointF(29, 16), QPointF(29, 21));
        break;
    }
    case 6: {  // station: a card before a reader
        p.setPen(pen(grey));
        p.setBrush(QColor(0xe8, 0xe8, 0xf0));
        p.drawRoundedRect(QRectF(3, 14, 26, 14), 2, 2);
        p.setBrush(blue);
        p.setPen(pen(blue.darker(130), 1.2));
        p.drawRoundedRect(QRectF(8, 4, 18, 12), 2, 2);
        p.setPen(pen(Qt::white, 1.5));
        p.drawLine(QPointF(11, 8), QPointF(20, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawEllipse(QPointF(24, 22), 2.5, 2.5);
        break;
    }
    case 7:  // presence list: people present
        person(p, 10, 6, 18, blue.lighter(130));
        person(p, 21, 10, 19, blue);
        break;
    case 8: {  // stay report: a clock
        p.setPen(pen(green, 2.4));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.drawLine(QPointF(16, 16), QPointF(16, 8));
        p.drawLine(QPointF(16, 16), QPointF(22, 19));
        break;
    }
    case 9: {  // notice mail: an envelope
        p.setPen(pen(blue));
        p.setBrush(QColor(0xfa, 0xfa, 0xff));
        p.drawRect(QRectF(3, 8, 26, 17));
        p.drawLine(QPointF(3, 8), QPointF(16, 18));
        p.drawLine(QPointF(29, 8), QPointF(16, 18));
        break;
    }
    case 11:  // people
        person(p, 16, 4, 24, green);
        break;
    case 12: {  // departments: a tree of groups
        p.setPen(pen(purple));
        p.setBrush(purple.lighter(160));
        p.drawRect(QRectF(11, 3, 10, 7));
        p.drawRect(QRectF(3, 22, 10, 7));
        p.drawRect(QRectF(19, 22, 10, 7));
        p.drawLine(QPointF(16, 10), QPointF(16, 16));
        p.drawLine(QPointF(8, 16), QPointF(24, 16));
        p.drawLine(QPointF(8, 16), QPointF(8, 22));
        p.drawLine(QPointF(24, 16), QPointF(24, 22));
        break;
    }
    case 13: {  // operators and rights: a padlock
        p.setPen(pen(grey, 2.6));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(9, 3, 14, 16), 0, 180 * 16);
        p.drawLine(QPointF(9, 11), QPointF(9, 15));
        p.drawLine(QPointF(23, 11), QPointF(23, 15));
        p.setPen(pen(orange.darker(120), 1.5));
        p.setBrush(orange);
        p.drawRoundedRect(QRectF(6, 14, 20, 15), 2, 2);
        p.setBrush(grey);
        p.drawEllipse(QPointF(16, 21), 2, 2);
        break;
    }
    case 14: {  // settings: a gear
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        p.translate(16, 16);
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-2.5, -14, 5, 6));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 10, 10);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(0, 0), 4, 4);
        p.resetTransform();
        break;
    }
    case 15: {  // label texts: a tag with a letter
        p.setPen(pen(green.darker(120), 1.6));
        p.setBrush(green.lighter(170));
        QPainterPath tag;
        tag.moveTo(3, 10);
        tag.lineTo(20, 10);
        tag.lineTo(29, 16);
        tag.lineTo(20, 22);
        tag.lineTo(3, 22);
        tag.closeSubpath();
        p.drawPath(tag);
        p.setPen(pen(grey, 2));
        p.drawLine(QPointF(7, 19), QPointF(11, 13));
        p.drawLine(QPointF(11, 13), QPointF(15, 19));
        p.drawLine(QPointF(8.5, 17), QPointF(13.5, 17));
        break;
    }
    case 18: {  // visit purposes: a target
        p.setPen(pen(red, 2.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.drawEllipse(QPointF(16, 16), 7, 7);
        p.setBrush(red);
        p.drawEllipse(QPointF(16, 16), 2, 2);
        break;
    }
    case 19: {  // extended settings: a wrench
        p.setPen(pen(blue, 4));
        p.drawLine(QPointF(8, 25), QPointF(20, 13));
        p.setPen(pen(blue, 2.6));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(17, 4, 11, 11), -60 * 16, 270 * 16);
        break;
    }
    case 20: {  // personal messages: a speech bubble
        p.setPen(pen(orange.darker(130), 1.8));
        p.setBrush(QColor(0xff, 0xf4, 0xd0));
        QPainterPath b;
        b.addRoundedRect(QRectF(3, 4, 26, 18), 5, 5);
        QPainterPath tail;
        tail.moveTo(9, 20);
        tail.lineTo(8, 29);
        tail.lineTo(16, 21);
        tail.closeSubpath();
        p.drawPath(b.united(tail));
        p.setPen(pen(grey, 1.5));
        p.drawLine(QPointF(8, 10), QPointF(24, 10));
        p.drawLine(QPointF(8, 15), QPointF(20, 15));
        break;
    }
    default:
        break;
    }
}

}  // namespace

QIcon ToolbarIcon(int button) {
    switch (button) {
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
    p.end();
    return QIcon(pm);
}

}  // namespace kp
