// Against a decoder we did not write: zbarimg reads our saved bitmaps and print rasters back.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QFile>

#include "barcode/picture/TBarImage.h"
#include "platform/clipboard/clipboard.h"
#include "tests/support/ToolRun.h"

using namespace kd;

namespace {

// Runs the decoder quietly with raw output, placing the case's extra options between the fixed
// flags and the file name, and returns its standard output with surrounding whitespace removed, so
// an image that does not decode compares as an empty string.
QString decode(const QString& zbar, const QString& file, const QStringList& extra = {}) {
    const auto r = testsupport::run(zbar, QStringList{"-q", "--raw"} + extra + QStringList{file});
    return QString::fromUtf8(r.out).trimmed();
}

}  // namespace

TEST(Barcode1DTools, ZbarDecodesSavedBitmaps) {
    // An empty path means the tool was not found, and the test is skipped rather than failed.
    const QString zbar = testsupport::tool("zbarimg");
    if (zbar.isEmpty()) GTEST_SKIP() << "zbarimg not installed";
    struct Case {
        int type;
        QString code;
        bool cd;
        QChar start, stop;
        QString decoded;
        QStringList options;
    };
    // The decoded text is what the decoder reports, not the input: JAN and UPC gain their check
    // digit ("123456789012" reads "1234567890128"), UPC-A and UPC-E need their symbologies enabled
    // by option, NW-7 reads with its start and stop characters and the check digit, and Code 128
    // reads the data without the set switches.
    const QList<Case> cases = {
        {cbarJAN, "123456789012", false, 'A', 'A', "1234567890128", {}},
        {cbarJAN, "4901234", false, 'A', 'A', "49012347", {}},
        {cbarUPC, "03600029145", false, 'A', 'A', "036000291452", {"-Supca.enable"}},
        {cbarUPC, "0123456", false, 'A', 'A', "01234565", {"-Supce.enable"}},
        {cbarCODE39, "KELVARA-39", false, 'A', 'A', "KELVARA-39", {}},
        {cbarCODE39, "ABC", true, 'A', 'A', "ABCX", {}},
        {cbarNW7, "1234", true, 'A', 'B', "A12345B", {}},
        {cbarNW7, "40156", false, 'C', 'D', "C40156D", {}},
        {cbarCODE93, "TEST93", false, 'A', 'A', "TEST93", {}},
        {cbarCODE128, "Kelvara 128", false, 'B', 'A', "Kelvara 128", {}},
        {cbarCODE128, "<12><34><56>", false, 'C', 'A', "123456", {}},
        {cbarCODE128, "AB<CODEC><99>", false, 'A', 'A', "AB99", {}},
        {cbarITF, "1234567", true, 'A', 'A', "12345670", {}},
        {cbarITF, "123456", false, 'A', 'A', "123456", {}},
    };
    QTemporaryDir dir;
    // The counter runs across both loops, so every saved file gets its own name.
    int n = 0;
    for (const Case& c : cases) {
        // The same symbol is saved once per extension, so each case is checked as BMP and as PNG.
        for (const char* ext : {"bmp", "png"}) {
            TBarImage img;
            // Scale 3 and 40-pixel quiet zones give the decoder wide elements and clear margins
            // around the bars.
            img.setMatch(true);
            img.setScale(3);
            img.setBarSpaceLeft(40);
            img.setBarSpaceRight(40);
            img.setBarSpaceUp(10);
            img.setBarSpaceDown(10);
            // Every option is set while Code is still empty, so nothing is built until setCode
            // draws the symbol once with all of them.
            img.setCD(c.cd);
            img.setStartChar(c.start);
            img.setStopChar(c.stop);
            img.setBarType(c.type);
            img.setCode(c.code);
            ASSERT_TRUE(img.BarDisped()) << qPrintable(c.code);
            const QString file = dir.filePath(QStringLiteral("c%1.%2").arg(n++).arg(ext));
            ASSERT_TRUE(img.SavePicture(file));
            EXPECT_EQ(decode(zbar, file, c.options), c.decoded) << qPrintable(c.code) << " " << ext;
        }
    }
}

// The rasters that go on the clipboard (print resolution, beside a metafile or as the bitmap
// kind) still decode to the code.
TEST(Barcode1DTools, PrintRastersDecode) {
    const QString zbar = testsupport::tool("zbarimg");
    if (zbar.isEmpty()) GTEST_SKIP() << "zbarimg not installed";
    QTemporaryDir dir;
    const struct { int type; QString code; QString decoded; } cases[] = {
        {cbarJAN, "490123456789", "4901234567894"},
        {cbarCODE39, "CARD-0042", "CARD-0042"},
    };
    for (const auto& c : cases) {
        // Each drawing kind is tried, so the rasters beside the metafile kinds are checked as well
        // as the bitmap kind.
        for (int kind : {TBarImage::pbarBMP, TBarImage::pbarEMF, TBarImage::pbarWMF}) {
            TBarImage img;
            img.setMatch(true);
            img.setBarSpaceLeft(15);
            img.setBarSpaceRight(15);
            img.setBarPicture(kind);
            img.setBarType(c.type);
            img.setCode(c.code);
            ASSERT_TRUE(img.BarDisped());
            // Builds the clipboard data directly, passing the metafile only when the component
            // actually holds one, so a bitmap kind is rasterised from the bitmap alone.
            const auto mime = kv::clipboard::MakePictureMimeData(
                kind == TBarImage::pbarBMP   ? kv::clipboard::PictureKind::Bitmap
                : kind == TBarImage::pbarEMF ? kv::clipboard::PictureKind::EnhancedMetafile
                                             : kv::clipboard::PictureKind::MetafilePicture,
                img.Bitmap(), img.PictureIsMetafile() ? &img.Metafile() : nullptr);
            ASSERT_TRUE(mime);
            const QString file = dir.filePath(QStringLiteral("print%1.png").arg(kind));
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Only the PNG entry is written and decoded, whatever the kind.
            f.write(mime->data("image/png"));
            f.close();
            EXPECT_EQ(decode(zbar, file), c.decoded) << qPrintable(c.code) << " kind " << kind;
        }
    }
}
