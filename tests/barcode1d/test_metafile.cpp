// Our EMF and WMF writers: record structure, and other programs' readers (emf2svg, libwmf).
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/metafile/metafile.h"
#include "support.h"

using kv::metafile::Picture;

namespace {

// Reads a little-endian 32-bit value starting at byte `at`. The top byte is widened to uint32_t
// before its 24-bit shift, so a byte of 0x80 or more cannot land in the sign bit of int. The
// caller must keep at + 3 inside `b`.
uint32_t u32(const QByteArray& b, int at) {
    return uchar(b[at]) | (uchar(b[at + 1]) << 8) | (uchar(b[at + 2]) << 16) | (uint32_t(uchar(b[at + 3])) << 24);
}
// Little-endian 16-bit value at byte `at`.
uint16_t u16(const QByteArray& b, int at) { return uchar(b[at]) | (uchar(b[at + 1]) << 8); }

// One 120 by 60 picture serves every test: a white ground, a black bar and a blue bar, then a line
// of digits and a line of Japanese text. The readers' outputs are searched for both texts. The bar
// coordinates are corners with an exclusive right edge: the black bar covers x 10 and 11, so at
// scale 4 it covers pixels 40 to 47.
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

TEST(MetafileWriter, EmfRecordsAddUp) {
    const QByteArray emf = sample().toEmf();
    // The header record is at least this long, so the reads at offsets up to 52 stay inside the
    // data.
    ASSERT_GE(emf.size(), 108);
    EXPECT_EQ(u32(emf, 0), 1u);
    EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
    EXPECT_EQ(u32(emf, 48), uint32_t(emf.size()));
    // Width 120 gives a right bound of 119, because the bound names the last pixel column.
    EXPECT_EQ(u32(emf, 16), 119u);  // bounds are inclusive
    // Walk the records: every size is a multiple of 4, they tile the file, the last is EOF.
    int at = 0, count = 0;
    uint32_t last = 0;
    // Each record's second word is its byte size, so adding it to `at` jumps to the next record.
    while (at < emf.size()) {
        const uint32_t size = u32(emf, at + 4);
        ASSERT_EQ(size % 4, 0u);
        // A size of 0 would never advance `at`, and the walk would spin forever; the minimum of 8
        // covers the type and size words.
        ASSERT_GE(size, 8u);
        last = u32(emf, at);
        at += int(size);
        ++count;
    }
    // Landing exactly on the end proves that no record runs past the data.
    EXPECT_EQ(at, emf.size());
    // The header's count at offset 52 includes the header record itself, which the walk counts
    // too.
    EXPECT_EQ(uint32_t(count), u32(emf, 52));
    EXPECT_EQ(last, 14u);
}

TEST(MetafileWriter, WmfHeadersAndChecksum) {
    const QByteArray wmf = sample().toWmf();
    ASSERT_GE(wmf.size(), 40);
    // The first four bytes must hold this fixed value, which opens the 22-byte leading header.
    EXPECT_EQ(u32(wmf, 0), 0x9AC6CDD7u);
    // Offsets 10 and 12 carry the picture's 120 by 60 size, and offset 14 must read 96.
    EXPECT_EQ(u16(wmf, 10), 120);
    EXPECT_EQ(u16(wmf, 12), 60);
    EXPECT_EQ(u16(wmf, 14), 96);
    // The word at offset 20 must equal the XOR of the ten 16-bit words before it.
    uint16_t x = 0;
    for (int i = 0; i < 20; i += 2) x ^= u16(wmf, i);
    EXPECT_EQ(u16(wmf, 20), x);
    // The 32-bit field 6 bytes into the second header counts 16-bit words from offset 22 to the
    // end, so doubling it gives the remaining byte count.
    EXPECT_EQ(u32(wmf, 22 + 6) * 2, uint32_t(wmf.size() - 22));
    // Records begin after the 18-byte second header. Each record starts with its length in 16-bit
    // words, followed by a 16-bit function number.
    int at = 22 + 18;
    // Starting at 0xFFFF makes an empty record list fail the final check.
    uint16_t fn = 0xFFFF;
    while (at < wmf.size()) {
        const uint32_t words = u32(wmf, at);
        // The minimum of 3 words covers the length and function fields and guarantees the walk
        // moves forward.
        ASSERT_GE(words, 3u);
        fn = u16(wmf, at + 4);
        at += int(words * 2);
    }
    EXPECT_EQ(at, wmf.size());
    EXPECT_EQ(fn, 0);  // META_EOF
}

TEST(MetafileWriter, RasterIsPaintedAtPrintScale) {
    const QImage img = sample().toImage(4);
    EXPECT_EQ(img.size(), QSize(480, 240));
    // At scale 4 the image records 4 × 96 = 384 dots per inch; dots per meter × 0.0254 converts
    // the value back to inches.
    EXPECT_NEAR(img.dotsPerMeterX() * 0.0254, 384, 1);
    // Below the upper text: x 10 .. 12 -> 40 .. 47, exactly.
    EXPECT_EQ(img.pixel(39, 120), QColor(Qt::white).rgb());
    EXPECT_EQ(img.pixel(40, 120), QColor(Qt::black).rgb());
    EXPECT_EQ(img.pixel(47, 120), QColor(Qt::black).rgb());
    // Pixel 48 = 12 × 4 is the first pixel past the bar, which shows the right edge is exclusive.
    EXPECT_EQ(img.pixel(48, 120), QColor(Qt::white).rgb());
    // Pixel 56 = 14 × 4 is where the blue bar starts.
    EXPECT_EQ(img.pixel(56, 120), QColor(0, 0, 255).rgb());
    // A default-constructed Picture produces no metafile bytes at all.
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
    // Returns the span from the first to the last row holding any dark pixel, or 0 when there is
    // none. The scan of a row stops at its first dark pixel.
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
    // Requiring more than 4 rows at scale 1 keeps the ratio from resting on a sliver of ink.
    ASSERT_GT(h1, 4);
    // The text should be about four times as tall at scale 4. If the 384-dpi resolution enlarged
    // the point size a second time, the ratio would land near 16.
    EXPECT_NEAR(double(h4) / h1, 4.0, 0.8);
}

TEST(MetafileWriter, Emf2SvgReadsOurEmf) {
    const QString conv = testsupport::tool("emf2svg-conv");
    // The test is skipped, not failed, when the converter is absent.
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
    // The blue is accepted in either hex or rgb notation.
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
    // Any output on stderr counts as a reader complaint, even when the exit code is 0.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();

    // And rendered to a raster: the black bar is where we put it.
    r = testsupport::run(wmf2gd, {"-t", "png", "-o", dir.filePath("a.png"), dir.filePath("a.wmf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    QImage png(dir.filePath("a.png"));
    ASSERT_FALSE(png.isNull());
    // Picture point (11, 20), inside the black bar, is scaled to whatever size the renderer chose;
    // x 5 lies on white left of the bar.
    const int x = 11 * png.width() / 120, y = 20 * png.height() / 60;
    EXPECT_LT(qGray(png.pixel(x, y)), 100);
    EXPECT_GT(qGray(png.pixel(5 * png.width() / 120, y)), 200);
}
