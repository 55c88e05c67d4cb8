#pragma once
// A small vector picture and our own writers for the two Windows metafile formats.
//
// The picture is recorded in logical units of one screen pixel (96 units per inch) as filled
// rectangles and text runs, which is all the barcode and QR drawings need. It can then be
//  - written as an enhanced metafile (EMF, what the clipboard offers as image/x-emf),
//  - written as a placeable Windows metafile (WMF with the 22-byte placeable header,
//    image/x-wmf),
//  - painted with QPainter at any scale (the sharp raster that goes beside a metafile on the
//    clipboard or into a workbook).
// The files open in other programs (the tests read them with emf2svg and libwmf). Filled
// rectangles are written as polygons with a null pen, which renderers that follow GDI fill to
// exactly the bitmap's width (a null-pen rectangle record would come out one unit narrower).
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <vector>

class QPainter;

namespace kv::metafile {

class Picture {
public:
    // One recorded drawing operation, kept public for tests and for painting elsewhere.
    struct Op {
        enum Kind { Fill, Text } kind = Fill;
        int left = 0, top = 0, right = 0, bottom = 0;  // Fill: [left, right) x [top, bottom)
        int x = 0, y = 0;                              // Text: top-left corner of the text cell
        QString text;
        QFont font;
        QColor colour;
    };

    Picture() = default;
    Picture(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // The frame of the picture in logical units; drawing outside it is kept but clipped by
    // most viewers.
    void setSize(int width, int height);
    bool isNull() const { return width_ <= 0 || height_ <= 0; }

    // Fills [left, right) x [top, bottom) with a solid colour (no outline). Empty rectangles
    // are ignored.
    void fillRect(int left, int top, int right, int bottom, const QColor& colour);
    // Draws text with the top-left corner of its cell at (x, y) in the given font and colour,
    // without a background. The font's pixel size (or point size at 96 dpi) is its height.
    void drawText(int x, int y, const QString& text, const QFont& font, const QColor& colour);

    const std::vector<Op>& ops() const { return ops_; }
    void clear() { ops_.clear(); }

    // Enhanced metafile, reference device 96 dpi, mapping mode MM_TEXT; text as UTF-16 with
    // per-character advances measured with Qt's font metrics.
    QByteArray toEmf() const;
    // Placeable Windows metafile, 96 units per inch, texts in CP932 (Shift_JIS character set).
    QByteArray toWmf() const;

    // Paints the recording with its origin at the painter's origin; one logical unit becomes
    // `scale` device pixels. Rectangles are painted without antialiasing so bars stay sharp.
    void paint(QPainter& painter, qreal scale = 1.0) const;
    // A raster of (width x scale) by (height x scale) pixels filled with `background` first,
    // recording 96 x scale dots per inch so that its printed size stays the picture's size.
    QImage toImage(int scale = 1, const QColor& background = Qt::white) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Op> ops_;
};

// The font with its size in pixels at 96 dpi (a point size becomes points x 96 / 72), so that
// measuring, painting on any raster and the metafile records all agree on its height.
QFont pixelFont(const QFont& font);

// Write the picture whole to a file (kv::file::WriteWhole); false, with the cause in `error`,
// when it is not all on the disk.
bool saveEmf(const Picture& picture, const QString& path, QString* error = nullptr);
bool saveWmf(const Picture& picture, const QString& path, QString* error = nullptr);

}  // namespace kv::metafile
