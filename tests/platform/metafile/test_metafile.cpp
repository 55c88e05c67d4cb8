// Our EMF and WMF writers: record structure, and other programs' readers (emf2svg, libwmf).
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <climits>

#include <gtest/gtest.h>

#include "barcode/picture/TBarImage.h"
#include "platform/metafile/metafile.h"
#include "tests/support/ToolRun.h"

using kv::metafile::Picture;

namespace {

// Reads a little-endian 32-bit value at byte offset `at`. The top byte is widened to uint32_t
// before its shift, so a byte of 0x80 or more does not land in the sign bit of int. Callers must
// keep at + 3 inside the array.
uint32_t u32(const QByteArray& b, int at) {
    return uchar(b[at]) | (uchar(b[at + 1]) << 8) | (uchar(b[at + 2]) << 16) | (uint32_t(uchar(b[at + 3])) << 24);
}
uint16_t u16(const QByteArray& b, int at) { return uchar(b[at]) | (uchar(b[at + 1]) << 8); }

// Picture is 120 by 60, and fillRect takes left, top, right, bottom with the right and bottom
// edges excluded. The black bar covers x 10 and 11 and the blue area covers x 14 to 16, both for y
// 5 to 39; later tests look for these exact columns.
Picture sample() {
    Picture p(120, 60);
    p.fillRect(0, 0, 120, 60, Qt::white);
    p.fillRect(10, 5, 12, 40, Qt::black);
    p.fillRect(14, 5, 17, 40, QColor(0, 0, 255));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    p.drawText(10, 42, QStringLiteral("4901234567894"), f, Qt::black);
    p.drawText(10, 0, QStringLiteral("バーコード"), f, QColor(200, 0, 0));
    return p;
}

}  // namespace

// EMF header fields read here: the record type (1 for the header) at 0, the inclusive right bound
// at 16, the " EMF" signature at 40, the file size at 48 and the record count at 52.
TEST(MetafileWriter, EmfRecordsAddUp) {
    const QByteArray emf = sample().toEmf();
    // Guarantees the header bytes read below, up to offset 56, are present before any of them is
    // read.
    ASSERT_GE(emf.size(), 108);
    EXPECT_EQ(u32(emf, 0), 1u);
    EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
    EXPECT_EQ(u32(emf, 48), uint32_t(emf.size()));
    EXPECT_EQ(u32(emf, 16), 119u);  // bounds are inclusive
    // Walk the records: every size is a multiple of 4, they tile the file, the last is EOF.
    int at = 0, count = 0;
    uint32_t last = 0;
    // Each record has its type at +0 and its byte size at +4. The size >= 8 assertion also keeps a
    // zero size from looping forever; type 14 is EMR_EOF.
    while (at < emf.size()) {
        const uint32_t size = u32(emf, at + 4);
        ASSERT_EQ(size % 4, 0u);
        ASSERT_GE(size, 8u);
        last = u32(emf, at);
        at += int(size);
        ++count;
    }
    EXPECT_EQ(at, emf.size());
    EXPECT_EQ(uint32_t(count), u32(emf, 52));
    EXPECT_EQ(last, 14u);
}

// The 22-byte placeable header holds the key at 0, the 16-bit bounds at 6 to 13 (so right = 120
// and bottom = 60), 96 units per inch at 14 and a checksum at 20. The 18-byte standard header
// follows, with the file size in 16-bit words at its offset 6.
TEST(MetafileWriter, WmfHeadersAndChecksum) {
    const QByteArray wmf = sample().toWmf();
    ASSERT_GE(wmf.size(), 40);
    EXPECT_EQ(u32(wmf, 0), 0x9AC6CDD7u);
    EXPECT_EQ(u16(wmf, 10), 120);
    EXPECT_EQ(u16(wmf, 12), 60);
    EXPECT_EQ(u16(wmf, 14), 96);
    uint16_t x = 0;
    // The checksum is the XOR of the ten 16-bit words that precede it.
    for (int i = 0; i < 20; i += 2) x ^= u16(wmf, i);
    EXPECT_EQ(u16(wmf, 20), x);
    EXPECT_EQ(u32(wmf, 22 + 6) * 2, uint32_t(wmf.size() - 22));
    int at = 22 + 18;
    uint16_t fn = 0xFFFF;
    // Each WMF record has its size in 16-bit words as a 32-bit value at +0 and its function at +4.
    // Three words is the smallest record, and function 0 ends the file.
    while (at < wmf.size()) {
        const uint32_t words = u32(wmf, at);
        ASSERT_GE(words, 3u);
        fn = u16(wmf, at + 4);
        at += int(words * 2);
    }
    EXPECT_EQ(at, wmf.size());
    EXPECT_EQ(fn, 0);  // META_EOF
}

TEST(MetafileWriter, RasterIsPaintedAtPrintScale) {
    // A scale of 4 gives 480 by 240 pixels, recorded as 96 × 4 = 384 dpi. Row 120 is picture y 30,
    // inside the bars.
    const QImage img = sample().toImage(4);
    EXPECT_EQ(img.size(), QSize(480, 240));
    EXPECT_NEAR(img.dotsPerMeterX() * 0.0254, 384, 1);
    // Below the upper text: x 10 .. 12 -> 40 .. 47, exactly.
    EXPECT_EQ(img.pixel(39, 120), QColor(Qt::white).rgb());
    EXPECT_EQ(img.pixel(40, 120), QColor(Qt::black).rgb());
    EXPECT_EQ(img.pixel(47, 120), QColor(Qt::black).rgb());
    EXPECT_EQ(img.pixel(48, 120), QColor(Qt::white).rgb());
    // Column 56 is picture x 14, the first blue column.
    EXPECT_EQ(img.pixel(56, 120), QColor(0, 0, 255).rgb());
    // A default-constructed Picture yields no bytes at all rather than a header without records.
    EXPECT_TRUE(Picture().toEmf().isEmpty());
    EXPECT_TRUE(Picture().toWmf().isEmpty());
}

// A font given in points is as tall on the print raster, relative to the picture, as on the
// screen one: the raster's recorded resolution must not enlarge it a second time.
TEST(MetafileWriter, TextKeepsItsSizeAtPrintScale) {
    Picture p(200, 40);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(9);
    p.drawText(2, 2, QStringLiteral("HHHH"), f, Qt::black);
    // Returns the number of rows from the first inked row to the last, counted inclusively, or 0
    // when nothing is inked. The break only leaves the x loop once the row is marked.
    const auto inkHeight = [](const QImage& img) {
        int top = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    if (top < 0) top = y;
                    bottom = y;
                    break;
                }
        return top < 0 ? 0 : bottom - top + 1;
    };
    const int h1 = inkHeight(p.toImage(1));
    const int h4 = inkHeight(p.toImage(4));
    // Requires enough rows at scale 1 for the ratio to mean something; the 0.8 tolerance absorbs
    // hinting and rounding at the two sizes.
    ASSERT_GT(h1, 4);
    EXPECT_NEAR(double(h4) / h1, 4.0, 0.8);
}

TEST(MetafileWriter, Emf2SvgReadsOurEmf) {
    const QString conv = testsupport::tool("emf2svg-conv");
    // testsupport::tool returns an empty path when the program cannot be found, and the test is
    // then skipped rather than failed.
    if (conv.isEmpty()) GTEST_SKIP() << "emf2svg-conv not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(kv::metafile::saveEmf(sample(), dir.filePath("a.emf")));
    const auto r = testsupport::run(conv, {"-i", dir.filePath("a.emf"), "-o", dir.filePath("a.svg")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QFile svg(dir.filePath("a.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(svg.readAll());
    EXPECT_TRUE(text.contains("4901234567894")) << qPrintable(text.left(2000));
    EXPECT_TRUE(text.contains(QStringLiteral("バーコード")));
    // Accepts pure blue written either as a hex colour or as an rgb triple.
    EXPECT_TRUE(text.contains("#0000FF", Qt::CaseInsensitive) || text.contains("0,0,255")) << qPrintable(text.left(3000));
}

TEST(MetafileWriter, LibwmfReadsOurWmf) {
    const QString wmf2svg = testsupport::tool("wmf2svg");
    const QString wmf2gd = testsupport::tool("wmf2gd");
    if (wmf2svg.isEmpty() || wmf2gd.isEmpty()) GTEST_SKIP() << "libwmf tools not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(kv::metafile::saveWmf(sample(), dir.filePath("a.wmf")));
    auto r = testsupport::run(wmf2svg, {"-o", dir.filePath("a.svg"), dir.filePath("a.wmf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QFile svg(dir.filePath("a.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("4901234567894")) << text.left(2000).constData();
    EXPECT_TRUE(text.contains("<rect") || text.contains("<polygon")) << text.left(2000).constData();
    // An empty error stream also requires that libwmf prints no warnings about the file.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();

    // And rendered to a raster: the black bar is where we put it.
    r = testsupport::run(wmf2gd, {"-t", "png", "-o", dir.filePath("a.png"), dir.filePath("a.wmf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QImage png(dir.filePath("a.png"));
    ASSERT_FALSE(png.isNull());
    // Picture x 11 lies inside the black bar (x 10 to 11) and y 20 lies within 5 to 39, while x 5
    // is in the white margin. The 100 and 200 thresholds leave room for antialiasing.
    const int x = 11 * png.width() / 120, y = 20 * png.height() / 60;
    EXPECT_LT(qGray(png.pixel(x, y)), 100);
    EXPECT_GT(qGray(png.pixel(5 * png.width() / 120, y)), 200);
}

namespace {

// Fills the metafile's areas as GDI does: a rectangle record drawn with the null pen loses
// its last column and row; a polygon's interior runs from its left edge to its right one.
// Texts are left out. `wmf` picks the record layout.
QImage gdiFills(const QByteArray& file, QSize size, bool wmf) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    // Maps an object handle to its brush colour or to whether its pen is the null pen. Handles
    // missing from both maps leave the current state unchanged when selected.
    QHash<int, QRgb> brushes;
    QHash<int, bool> nullPens;
    QRgb brush = qRgb(255, 255, 255);
    bool nullPen = false;
    int wmfObjects = 0;
    const auto fill = [&](int l, int t, int r, int b) {
        for (int y = std::max(t, 0); y < std::min(b, img.height()); ++y)
            for (int x = std::max(l, 0); x < std::min(r, img.width()); ++x) img.setPixel(x, y, brush);
    };
    // A COLORREF stores red in the low byte, then green, then blue.
    const auto colour = [](uint32_t ref) { return qRgb(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF); };
    // Sign-extends 16-bit coordinates so that negative values stay negative.
    const auto s16 = [&](int at) { return int(int16_t(u16(file, at))); };
    // Fills the bounding box of the points with the right and bottom edges excluded, which matches
    // the interior rule only for axis-aligned rectangles.
    const auto polygon = [&](const std::vector<QPoint>& pts) {
        int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
        for (const QPoint& p : pts) {
            l = std::min(l, p.x()), r = std::max(r, p.x()), t = std::min(t, p.y()), b = std::max(b, p.y());
        }
        fill(l, t, r, b);
    };
    if (!wmf) {
        for (int at = 0; at < file.size(); at += int(u32(file, at + 4))) {
            const uint32_t type = u32(file, at);
            const int p = at + 8;
            // Record 39 creates a brush (handle, style, colour) and record 38 creates a pen
            // (handle, style); a pen style of 5 is the null pen. Record 37 selects an object.
            if (type == 39) brushes[int(u32(file, p))] = colour(u32(file, p + 8));
            if (type == 38) nullPens[int(u32(file, p))] = u32(file, p + 4) == 5;
            if (type == 37) {
                const int h = int(u32(file, p));
                if (brushes.contains(h)) brush = brushes[h];
                if (nullPens.contains(h)) nullPen = nullPens[h];
            }
            if (type == 43) {  // EMR_RECTANGLE
                const int d = nullPen ? 1 : 0;
                fill(int(u32(file, p)), int(u32(file, p + 4)), int(u32(file, p + 8)) - d, int(u32(file, p + 12)) - d);
            }
            // Both polygon records start with a 16-byte bounds box, then the count at +16, then
            // points from +20: 16-bit pairs for type 86 and 32-bit pairs for type 3.
            if (type == 86 || type == 3) {  // EMR_POLYGON16, EMR_POLYGON
                std::vector<QPoint> pts;
                const int n = int(u32(file, p + 16));
                for (int i = 0; i < n; ++i)
                    pts.push_back(type == 86 ? QPoint(s16(p + 20 + 4 * i), s16(p + 22 + 4 * i))
                                             : QPoint(int(u32(file, p + 20 + 8 * i)), int(u32(file, p + 24 + 8 * i))));
                polygon(pts);
            }
        }
        return img;
    }
    // WMF records carry no handle. Each create record takes the next object index in the order
    // created, so fonts (0x02FB) must advance the counter as well even though they are otherwise
    // ignored.
    for (int at = 22 + 18; at < file.size(); at += int(u32(file, at)) * 2) {
        const int fn = u16(file, at + 4);
        const int p = at + 6;
        // A brush record holds its style at p and its COLORREF as two 16-bit halves at p + 2 and p
        // + 4.
        if (fn == 0x02FC) brushes[wmfObjects++] = colour(u16(file, p + 2) | (uint32_t(u16(file, p + 4)) << 16));
        if (fn == 0x02FA) nullPens[wmfObjects++] = u16(file, p) == 5;
        if (fn == 0x02FB) ++wmfObjects;
        if (fn == 0x012D) {
            const int h = u16(file, p);
            if (brushes.contains(h)) brush = brushes[h];
            if (nullPens.contains(h)) nullPen = nullPens[h];
        }
        if (fn == 0x041B) {  // META_RECTANGLE: bottom, right, top, left
            const int d = nullPen ? 1 : 0;
            fill(s16(p + 6), s16(p + 4), s16(p + 2) - d, s16(p) - d);
        }
        if (fn == 0x0324) {  // META_POLYGON
            std::vector<QPoint> pts;
            for (int i = 0; i < s16(p); ++i) pts.push_back(QPoint(s16(p + 2 + 4 * i), s16(p + 4 + 4 * i)));
            polygon(pts);
        }
    }
    return img;
}

}  // namespace

// Card sheets and office programs paste the enhanced metafile: drawn the way GDI draws it, its
// bars must be as wide as the bitmap's, one-pixel bars included.
TEST(MetafileWriter, GdiDrawsTheBarsAsWideAsTheBitmap) {
    // Runs once for EMF and once for WMF. The two images share every barcode setting and differ
    // only in the picture kind.
    for (const bool wmf : {false, true}) {
        TBarImage bmp, meta;
        for (TBarImage* img : {&bmp, &meta}) {
            img->setMatch(true);
            img->setSymbolDisp(false);
            img->setBarType(kd::cbarCODE39);
            img->setCode(QStringLiteral("KELVARA-1"));
        }
        meta.setBarPicture(wmf ? TBarImage::pbarWMF : TBarImage::pbarEMF);
        ASSERT_TRUE(bmp.BarDisped());
        ASSERT_TRUE(meta.PictureIsMetafile());
        const QByteArray file = wmf ? meta.Metafile().toWmf() : meta.Metafile().toEmf();
        // Paints the metafile at the bitmap's own size, so the two can be compared column by
        // column.
        const QImage drawn = gdiFills(file, bmp.Bitmap().size(), wmf);
        const int y = bmp.Bitmap().height() / 2;
        int dark = 0;
        for (int x = 0; x < bmp.Bitmap().width(); ++x) {
            // Compares the middle row column by column and stops at the first mismatch.
            ASSERT_EQ(qGray(drawn.pixel(x, y)) < 128, qGray(bmp.Bitmap().pixel(x, y)) < 128)
                << (wmf ? "WMF" : "EMF") << " column " << x;
            dark += qGray(drawn.pixel(x, y)) < 128;
        }
        // Keeps a blank result, which would match a blank bitmap, from passing.
        EXPECT_GT(dark, 50);
    }
}
