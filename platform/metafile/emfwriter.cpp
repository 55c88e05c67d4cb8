// Enhanced metafile writer: a header, state records, cached brushes and fonts, filled areas
// as four-corner polygons drawn with the null pen, and EXTTEXTOUTW text runs.
//
// Not EMR_RECTANGLE: with a null pen, GDI (and every renderer that follows it) fills a
// rectangle one unit short on the right and at the bottom, so a bar one pixel wide would
// vanish. A polygon's interior is filled exactly from its left edge up to its right one.
#include <algorithm>
#include <cstdlib>

#include <QFontMetrics>
#include <QHash>

#include "platform/metafile/bytes.h"
#include "platform/metafile/metafile.h"

namespace kv::metafile {

using namespace detail;

namespace {

enum : int {
    EMR_HEADER = 1,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_POLYGON = 3,
    EMR_POLYGON16 = 86,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
};
constexpr int kHeaderSize = 108;
// Reference device: 1920 x 1920 pixels at 96 dpi = 508 mm.
constexpr int kDevicePx = 1920;
constexpr int kDeviceMm = 508;

class EmfBuilder {
public:
    QByteArray out = QByteArray(kHeaderSize, '\0');
    int records = 1;  // the header
    int handles = 1;  // index 0 is reserved

    void record(int type, const QByteArray& params) {
        put32(out, type);
        put32(out, 8 + params.size());
        out.append(params);
        ++records;
    }
    void record32(int type, int64_t v) {
        QByteArray p;
        put32(p, v);
        record(type, p);
    }

    // Rectangles are filled only: a pen of style PS_NULL, created rather than the stock one,
    // which some readers do not know and replace by a black outline.
    void nullPen() {
        const int pen = handles++;
        QByteArray p;
        put32(p, pen);
        put32(p, 5);  // PS_NULL
        put32(p, 0);
        put32(p, 0);
        put32(p, 0);
        record(EMR_CREATEPEN, p);
        record32(EMR_SELECTOBJECT, pen);
    }

    void fill(const Picture::Op& op) {
        selectBrush(colorRef(op.colour));
        QByteArray p;
        put32(p, op.left);  // bounds, inclusive
        put32(p, op.top);
        put32(p, op.right - 1);
        put32(p, op.bottom - 1);
        put32(p, 4);
        const int corners[4][2] = {{op.left, op.top}, {op.right, op.top}, {op.right, op.bottom}, {op.left, op.bottom}};
        const bool small = std::max({std::abs(op.left), std::abs(op.right), std::abs(op.top), std::abs(op.bottom)}) <= 32767;
        for (const auto& c : corners) {
            if (small) {
                put16(p, c[0]);
                put16(p, c[1]);
            } else {
                put32(p, c[0]);
                put32(p, c[1]);
            }
        }
        record(small ? EMR_POLYGON16 : EMR_POLYGON, p);
    }

    void text(const Picture::Op& op) {
        selectFont(op.font);
        const uint32_t tc = colorRef(op.colour);
        if (tc != textColour_) {
            record32(EMR_SETTEXTCOLOR, tc);
            textColour_ = tc;
        }
        QFontMetrics fm(pixelFont(op.font));
        const int n = op.text.size();
        const int strBytes = (n * 2 + 3) & ~3;
        QByteArray p;
        put32(p, op.x);  // bounds
        put32(p, op.y);
        put32(p, op.x + fm.horizontalAdvance(op.text));
        put32(p, op.y + fm.height());
        put32(p, 1);  // GM_COMPATIBLE
        float scale = 2540.0f / 96.0f;
        uint32_t fbits;
        memcpy(&fbits, &scale, 4);
        put32(p, fbits);
        put32(p, fbits);
        put32(p, op.x);  // reference point
        put32(p, op.y);
        put32(p, n);
        put32(p, 76);  // string offset from the record start
        put32(p, 0);   // options
        for (int i = 0; i < 4; ++i) put32(p, 0);
        put32(p, 76 + strBytes);  // advances offset
        for (int i = 0; i < n; ++i) put16(p, op.text.at(i).unicode());
        while ((p.size() + 8) % 4) p.append('\0');
        for (int i = 0; i < n; ++i) {
            const QChar ch = op.text.at(i);
            if (ch.isHighSurrogate() && i + 1 < n) {
                put32(p, fm.horizontalAdvance(op.text.mid(i, 2)));
            } else if (ch.isLowSurrogate()) {
                put32(p, 0);
            } else {
                put32(p, fm.horizontalAdvance(ch));
            }
        }
        record(EMR_EXTTEXTOUTW, p);
    }

    void end() {
        QByteArray p;
        put32(p, 0);   // palette entries
        put32(p, 16);  // their offset
        put32(p, 20);  // size of this record
        record(EMR_EOF, p);
    }

    // Written last, when the size and counts are known.
    void header(int width, int height) {
        QByteArray& o = out;
        set32(o, 0, EMR_HEADER);
        set32(o, 4, kHeaderSize);
        set32(o, 8, 0);  // bounds, inclusive, device pixels
        set32(o, 12, 0);
        set32(o, 16, width - 1);
        set32(o, 20, height - 1);
        set32(o, 24, 0);  // frame, inclusive, 0.01 mm
        set32(o, 28, 0);
        set32(o, 32, qRound(width * 2540.0 / 96.0) - 1);
        set32(o, 36, qRound(height * 2540.0 / 96.0) - 1);
        set32(o, 40, 0x464D4520);  // " EMF"
        set32(o, 44, 0x00010000);
        set32(o, 48, o.size());
        set32(o, 52, records);
        set16(o, 56, handles);
        set16(o, 58, 0);
        set32(o, 60, 0);  // no description
        set32(o, 64, 0);
        set32(o, 68, 0);  // no palette
        set32(o, 72, kDevicePx);
        set32(o, 76, kDevicePx);
        set32(o, 80, kDeviceMm);
        set32(o, 84, kDeviceMm);
        set32(o, 88, 0);  // no pixel format
        set32(o, 92, 0);
        set32(o, 96, 0);  // not OpenGL
        set32(o, 100, kDeviceMm * 1000);
        set32(o, 104, kDeviceMm * 1000);
    }

private:
    QHash<uint32_t, int> brushes_;
    QHash<QString, int> fonts_;
    int brushSel_ = -1, fontSel_ = -1;
    int64_t textColour_ = -1;

    void selectBrush(uint32_t c) {
        int h = brushes_.value(c, -1);
        if (h < 0) {
            h = handles++;
            brushes_.insert(c, h);
            QByteArray p;
            put32(p, h);
            put32(p, 0);  // BS_SOLID
            put32(p, c);
            put32(p, 0);
            record(EMR_CREATEBRUSHINDIRECT, p);
        }
        if (h != brushSel_) {
            record32(EMR_SELECTOBJECT, h);
            brushSel_ = h;
        }
    }

    void selectFont(const QFont& font) {
        const QString key = fontKey(font);
        int h = fonts_.value(key, -1);
        if (h < 0) {
            h = handles++;
            fonts_.insert(key, h);
            QByteArray p;
            put32(p, h);
            put32(p, -fontPixelHeight(font));  // negative: character height
            put32(p, 0);
            put32(p, 0);
            put32(p, 0);
            put32(p, font.weight());
            p.append(char(font.italic() ? 1 : 0));
            p.append(char(font.underline() ? 1 : 0));
            p.append(char(font.strikeOut() ? 1 : 0));
            p.append(char(1));  // DEFAULT_CHARSET
            p.append(char(0));
            p.append(char(0));
            p.append(char(0));
            p.append(char(0));
            QString face = font.family().left(31);
            for (int i = 0; i < 32; ++i) put16(p, i < face.size() ? face.at(i).unicode() : 0);
            record(EMR_EXTCREATEFONTINDIRECTW, p);
        }
        if (h != fontSel_) {
            record32(EMR_SELECTOBJECT, h);
            fontSel_ = h;
        }
    }
};

}  // namespace

QByteArray Picture::toEmf() const {
    if (isNull()) return {};
    EmfBuilder b;
    b.record32(EMR_SETMAPMODE, 1);    // MM_TEXT: one unit is one pixel
    b.record32(EMR_SETBKMODE, 1);     // TRANSPARENT
    b.record32(EMR_SETTEXTALIGN, 0);  // TA_LEFT | TA_TOP | TA_NOUPDATECP
    b.nullPen();
    for (const Op& op : ops_) {
        if (op.kind == Op::Fill) b.fill(op);
        else b.text(op);
    }
    b.end();
    b.header(width_, height_);
    return b.out;
}

}  // namespace kv::metafile
