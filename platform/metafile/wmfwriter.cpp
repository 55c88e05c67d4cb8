// Placeable Windows metafile writer: the 22-byte placeable header, the metafile header, and
// records for window extent, cached pens, brushes and fonts, rectangles and TEXTOUT runs.
#include <QHash>

#include "platform/metafile/bytes.h"
#include "platform/metafile/metafile.h"
#include "platform/text/cp932.h"

namespace kv::metafile {

using namespace detail;

namespace {

enum : int {
    META_EOF = 0x0000,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETTEXTCOLOR = 0x0209,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_TEXTOUT = 0x0521,
};

class WmfBuilder {
public:
    QByteArray out;
    int maxRecord = 0;
    int objects = 0;

    // params: 16-bit words already laid out in order.
    void record(int function, const QByteArray& params) {
        QByteArray p = params;
        if (p.size() % 2) p.append('\0');
        const int words = 3 + p.size() / 2;
        put32(out, words);
        put16(out, function);
        out.append(p);
        maxRecord = std::max(maxRecord, words);
    }
    void record16(int function, std::initializer_list<int> words) {
        QByteArray p;
        for (int w : words) put16(p, w);
        record(function, p);
    }
};

}  // namespace

QByteArray Picture::toWmf() const {
    if (isNull() || width_ > 32767 || height_ > 32767) return {};
    WmfBuilder b;
    b.record16(META_SETMAPMODE, {8});  // MM_ANISOTROPIC: window extent maps onto the frame
    b.record16(META_SETWINDOWORG, {0, 0});
    b.record16(META_SETWINDOWEXT, {height_, width_});
    b.record16(META_SETBKMODE, {1});  // TRANSPARENT
    b.record16(META_SETTEXTALIGN, {0});
    // Rectangles are filled only: a null pen, which is object 0 and stays selected.
    {
        QByteArray p;
        put16(p, 5);  // PS_NULL
        put16(p, 0);
        put16(p, 0);
        put32(p, 0);
        b.record(META_CREATEPENINDIRECT, p);
        b.record16(META_SELECTOBJECT, {b.objects++});
    }

    QHash<uint32_t, int> brushes;
    QHash<QString, int> fonts;
    int brushSel = -1, fontSel = -1;
    int64_t textColour = -1;
    for (const Op& op : ops_) {
        if (op.kind == Op::Fill) {
            const uint32_t c = colorRef(op.colour);
            int h = brushes.value(c, -1);
            if (h < 0) {
                QByteArray p;
                put16(p, 0);  // BS_SOLID
                put32(p, c);
                put16(p, 0);
                b.record(META_CREATEBRUSHINDIRECT, p);
                h = b.objects++;
                brushes.insert(c, h);
            }
            if (h != brushSel) {
                b.record16(META_SELECTOBJECT, {h});
                brushSel = h;
            }
            // A polygon, not META_RECTANGLE: with the null pen a rectangle is filled one unit
            // short on the right and at the bottom.
            b.record16(META_POLYGON, {4, op.left, op.top, op.right, op.top, op.right, op.bottom, op.left, op.bottom});
            continue;
        }
        const QString key = fontKey(op.font);
        int h = fonts.value(key, -1);
        if (h < 0) {
            QByteArray p;
            put16(p, -fontPixelHeight(op.font));
            put16(p, 0);
            put16(p, 0);
            put16(p, 0);
            put16(p, op.font.weight());
            p.append(char(op.font.italic() ? 1 : 0));
            p.append(char(op.font.underline() ? 1 : 0));
            p.append(char(op.font.strikeOut() ? 1 : 0));
            p.append(char(128));  // SHIFTJIS_CHARSET: the texts below are CP932
            p.append(char(0));
            p.append(char(0));
            p.append(char(0));
            p.append(char(0));
            QByteArray face = kv::text::toCp932Lossy(op.font.family()).left(31);
            face.append(QByteArray(32 - face.size(), '\0'));
            p.append(face);
            b.record(META_CREATEFONTINDIRECT, p);
            h = b.objects++;
            fonts.insert(key, h);
        }
        if (h != fontSel) {
            b.record16(META_SELECTOBJECT, {h});
            fontSel = h;
        }
        const uint32_t tc = colorRef(op.colour);
        if (tc != textColour) {
            QByteArray p;
            put32(p, tc);
            b.record(META_SETTEXTCOLOR, p);
            textColour = tc;
        }
        QByteArray text = kv::text::toCp932Lossy(op.text).left(32767);
        QByteArray p;
        put16(p, text.size());
        p.append(text);
        if (p.size() % 2) p.append('\0');
        put16(p, op.y);
        put16(p, op.x);
        b.record(META_TEXTOUT, p);
    }
    b.record(META_EOF, {});

    QByteArray result;
    // Placeable header: bounding box in units of 1/96 inch.
    put32(result, 0x9AC6CDD7);
    put16(result, 0);
    put16(result, 0);
    put16(result, 0);
    put16(result, width_);
    put16(result, height_);
    put16(result, 96);
    put32(result, 0);
    int checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= uchar(result[i]) | (uchar(result[i + 1]) << 8);
    put16(result, checksum);
    // Metafile header.
    put16(result, 1);  // in memory
    put16(result, 9);  // header words
    put16(result, 0x0300);
    put32(result, 9 + b.out.size() / 2);
    put16(result, b.objects);
    put32(result, b.maxRecord);
    put16(result, 0);
    result.append(b.out);
    return result;
}

}  // namespace kv::metafile
