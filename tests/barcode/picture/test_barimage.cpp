// TBarImage: layout widths and heights, frame, property rules, failed builds, metafile kinds
// and the clipboard.
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "barcode/picture/TBarImage.h"

using namespace kd;

namespace {

QFont testFont(int px = 12) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    return f;
}

// A component as the main window sets it up, drawing bitmaps sized to the drawing.
class BarImage : public ::testing::Test {
protected:
    void SetUp() override {
        img.setBarFont(testFont());
        img.setMatch(true);
    }
    // Runs of the row y from x0 on: (dark?, width) until the background to the end.
    std::vector<std::pair<bool, int>> runs(int y, int x0, int x1) const {
        std::vector<std::pair<bool, int>> r;
        const QImage& b = img.Bitmap();
        for (int x = x0; x < x1; ++x) {
            const bool dark = qGray(b.pixel(x, y)) < 128;
            if (!r.empty() && r.back().first == dark) ++r.back().second;
            else r.push_back({dark, 1});
        }
        return r;
    }
    int columnDarkCount(int x) const {
        int n = 0;
        for (int y = 0; y < img.Bitmap().height(); ++y) n += qGray(img.Bitmap().pixel(x, y)) < 128;
        return n;
    }
    TBarImage img;
};

}  // namespace

TEST_F(BarImage, Code39WidthsFollowScaleAndRatio) {
    img.setBarType(cbarCODE39);
    img.setCode("ABC");
    ASSERT_TRUE(img.BarDisped());
    EXPECT_EQ(img.SymbolText(), "*ABC*");
    EXPECT_EQ(img.BarWidth(), 65);
    EXPECT_EQ(img.Width(), 85);
    EXPECT_EQ(img.Bitmap().width(), 85);

    img.setScale(2);
    img.setElementRatio(25);
    EXPECT_EQ(img.BarWidth(), 145);  // narrow 2, wide 5: 29 pixels a character
    // The bars on the bitmap are the pattern's widths: read back along one row.
    const auto r = runs(img.BarTop() + 1, img.BarSpaceLeft(), img.BarSpaceLeft() + 145);
    const std::string pattern = img.Pattern().toStdString();
    ASSERT_EQ(r.size(), pattern.size());
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].first, (pattern[i] - '0') % 2 == 1) << i;
        EXPECT_EQ(r[i].second, ElementWidth(cbarCODE39, pattern[i], 2, 25)) << i;
    }
}

TEST_F(BarImage, Ean13IsNinetySixModules) {
    img.setScale(3);
    img.setCode("123456789012");
    EXPECT_EQ(img.BarWidth(), 96 * 3);
    EXPECT_EQ(img.SymbolText(), "1234567890128");
}

TEST_F(BarImage, BarHeightIsRaisedToHoldTheText) {
    img.setBarFont(testFont(20));
    const int th = QFontMetrics(testFont(20)).height();
    ASSERT_GT(th, 14);
    img.setBarType(cbarCODE39);
    img.setBarHeight(20);
    img.setCode("A");
    EXPECT_EQ(img.BarHeight(), th + 6);
    EXPECT_EQ(columnDarkCount(img.BarSpaceLeft()), 6);  // the start character's first bar

    img.setSymbolDisp(false);
    img.setBarHeight(3);
    EXPECT_EQ(img.BarHeight(), 6);
    EXPECT_EQ(columnDarkCount(img.BarSpaceLeft()), 6);
    img.setBarHeight(40);
    EXPECT_EQ(columnDarkCount(img.BarSpaceLeft()), 40);
    EXPECT_EQ(img.Height(), 40);
}

TEST_F(BarImage, TextWiderThanBarsCentresTheBars) {
    img.setBarFont(testFont(60));
    img.setBarType(cbarITF);
    img.setCode("12");
    const int p = PatternWidth(cbarITF, img.Pattern().toStdString(), 1, 20);
    const int tw = QFontMetrics(testFont(60)).horizontalAdvance("12");
    ASSERT_GT(tw, p);
    EXPECT_EQ(img.BarWidth(), tw);
    const int bx = (tw - p) / 2;
    const auto r = runs(2, 0, img.Width());
    ASSERT_GE(r.size(), 2u);
    EXPECT_FALSE(r[0].first);
    EXPECT_EQ(r[0].second, img.BarSpaceLeft() + bx);
}

TEST_F(BarImage, FrameIsLoweredToWhatFits) {
    const int dh = QFontMetrics(testFont()).height();
    img.setBarType(cbarCODE39);
    img.setSymbolDisp(false);
    img.setBarHeight(6);
    img.setCommentDown("x");
    img.setBarSpaceDown(dh - 1);  // frame rectangle: 5 pixels high
    img.setBarFrame(3);
    img.setCode("A");
    ASSERT_TRUE(img.BarDisped());
    EXPECT_EQ(img.BarFrame(), 1);
    EXPECT_LT(qGray(img.Bitmap().pixel(img.Width() / 2, 0)), 128);   // top band
    EXPECT_LT(qGray(img.Bitmap().pixel(img.Width() / 2, 4)), 128);   // bottom band
    EXPECT_GT(qGray(img.Bitmap().pixel(2, 2)), 128);                  // inside, quiet zone
    EXPECT_LT(qGray(img.Bitmap().pixel(0, 2)), 128);                  // left band
    EXPECT_LT(qGray(img.Bitmap().pixel(img.Width() - 1, 2)), 128);   // right band

    img.setBarSpaceDown(dh - 3);  // 3 pixels high: no frame, the value stays
    img.setBarFrame(3);
    EXPECT_EQ(img.BarFrame(), 3);
    EXPECT_GT(qGray(img.Bitmap().pixel(2, 0)), 128);
}

TEST_F(BarImage, ItfFrameIsABearerBoxAroundBarsAndQuietZones) {
    img.setBarType(cbarITF);
    img.setBarSpaceUp(20);
    img.setCommentUp("top");
    img.setBarFrame(2);
    img.setCode("12");
    const int y0 = 20;
    const int hb = img.BarHeight() - QFontMetrics(testFont()).height();
    EXPECT_LT(qGray(img.Bitmap().pixel(1, y0 + 1)), 128);
    EXPECT_LT(qGray(img.Bitmap().pixel(5, y0 + hb - 1)), 128);
    EXPECT_GT(qGray(img.Bitmap().pixel(5, y0 + hb + 1)), 128);  // the text is outside the box
    EXPECT_EQ(img.BarFrame(), 2);
}

TEST_F(BarImage, PropertyInvariants) {
    TBarImage fresh;
    fresh.setBarPicture(TBarImage::pbarEMF);
    EXPECT_EQ(fresh.BarPicture(), TBarImage::pbarBMP);  // Match is False
    fresh.setMatch(true);
    fresh.setBarPicture(TBarImage::pbarEMF);
    EXPECT_EQ(fresh.BarPicture(), TBarImage::pbarEMF);
    fresh.setTransparent(true);
    EXPECT_FALSE(fresh.Match());
    EXPECT_EQ(fresh.BarPicture(), TBarImage::pbarBMP);
    fresh.setMatch(true);
    EXPECT_FALSE(fresh.Transparent());
    fresh.setStartChar(u'E');
    EXPECT_EQ(fresh.StartChar(), u'A');
    fresh.setStopChar(u'd');
    EXPECT_EQ(fresh.StopChar(), u'A');
    fresh.setStopChar(u'C');
    EXPECT_EQ(fresh.StopChar(), u'C');
    fresh.setBarSpaceLeft(-4);
    EXPECT_EQ(fresh.BarSpaceLeft(), 0);
    fresh.setBarLeft(-4);
    EXPECT_EQ(fresh.BarLeft(), -4);
    // Setters rebuild only when their rule holds.
    QSignalSpy builds(&fresh, &TBarImage::OnPaintBar);
    fresh.setScale(2);  // Code empty
    fresh.setStopChar(u'B');
    EXPECT_EQ(builds.count(), 0);
    fresh.setCode("123456789012");
    fresh.setCD(true);          // JAN has no optional check digit
    fresh.setStopChar(u'D');    // not NW-7
    fresh.setElementRatio(25);  // not two-width
    fresh.setCommentUpLoc(TBarImage::locRight);  // no comment
    EXPECT_EQ(builds.count(), 1);
    fresh.setBarType(cbarNW7);
    fresh.setCode("1234");
    fresh.setStopChar(u'B');
    EXPECT_EQ(fresh.SymbolText(), "A12345B");  // CD is on
    EXPECT_EQ(builds.count(), 4);
}

TEST_F(BarImage, Code128PutsABadStartSetBackToA) {
    img.setBarType(cbarCODE128);
    img.setStartChar(u'D');  // a start character of NW-7, no code set of Code 128
    img.setCode("ABC");
    EXPECT_EQ(img.StartChar(), u'A');
    EXPECT_EQ(img.SymbolText().left(1), "A");
}

TEST_F(BarImage, PostalCustomerCodeHeightComesFromScale) {
    img.setBarType(cbarCUSTOMER);
    img.setScale(2);
    img.setCode("2630023");
    const int th = QFontMetrics(testFont()).height();
    EXPECT_EQ(img.BarHeight(), 12 + th);
    EXPECT_EQ(img.BarWidth(), 134 * 2);
    QSignalSpy builds(&img, &TBarImage::OnPaintBar);
    const QImage before = img.Bitmap();
    img.setBarHeight(200);
    EXPECT_EQ(builds.count(), 0);
    EXPECT_EQ(img.Bitmap(), before);
    // Start code: a long bar (rows 0..11) in the second module column, then a lower
    // semi-long bar (rows 4..11) two columns further.
    const int x = img.BarSpaceLeft() + 2;  // element 2 occupies the column (2 - 1) * S right of x0
    for (int y = 0; y < 12; ++y) EXPECT_LT(qGray(img.Bitmap().pixel(x, y)), 128) << y;
    EXPECT_GT(qGray(img.Bitmap().pixel(x + 4, 2)), 128);
    EXPECT_LT(qGray(img.Bitmap().pixel(x + 4, 6)), 128);
    EXPECT_GT(qGray(img.Bitmap().pixel(x + 2, 6)), 128);  // the gap between
}

TEST_F(BarImage, CommentsAlignWithinTheDrawingAndNeverBeforeBarLeft) {
    img.setBarPicture(TBarImage::pbarEMF);
    img.setBarLeft(7);
    img.setCode("123456789012");
    img.setCommentUp("a comment far wider than the ninety-six modules of the symbol");
    img.setCommentUpLoc(TBarImage::locRight);
    img.setCommentDown("R");
    img.setCommentDownLoc(TBarImage::locRight);
    ASSERT_TRUE(img.PictureIsMetafile());
    const QFontMetrics fm(testFont());
    const int area = img.BarSpaceLeft() + img.BarWidth() + img.BarSpaceRight();
    std::vector<kv::metafile::Picture::Op> texts;
    for (const auto& op : img.Metafile().ops())
        if (op.kind == kv::metafile::Picture::Op::Text) texts.push_back(op);
    ASSERT_EQ(texts.size(), 3u);  // symbol text, then the two comments
    EXPECT_EQ(texts[1].x, 7);
    EXPECT_EQ(texts[1].y, 0);
    EXPECT_EQ(texts[2].x, 7 + area - fm.horizontalAdvance("R"));
    EXPECT_EQ(texts[2].y, img.Height() - fm.height());
    EXPECT_EQ(img.Width(), 7 + area);  // comments never widen the picture
}

TEST_F(BarImage, RejectedCodeKeepsTheOldBitmapAndStillReportsTheBuild) {
    img.setCode("123456789012");
    const QImage drawn = img.Bitmap();
    QSignalSpy painted(&img, &TBarImage::OnPaintedBar);
    img.setCode("12345");
    EXPECT_FALSE(img.BarDisped());
    EXPECT_EQ(img.SymbolText(), "");
    EXPECT_EQ(painted.count(), 1);
    EXPECT_EQ(img.Bitmap(), drawn);
}

TEST_F(BarImage, RejectedCodeInAMetafileKindLeavesABlankBitmap) {
    img.setBarPicture(TBarImage::pbarWMF);
    img.setCode("123456789012");
    ASSERT_TRUE(img.PictureIsMetafile());
    EXPECT_EQ(img.Metafile().width(), img.Width() + 1);
    EXPECT_EQ(img.Metafile().height(), img.Height() + 1);
    img.setCode("x");
    EXPECT_FALSE(img.PictureIsMetafile());
    EXPECT_EQ(img.Bitmap().size(), QSize(img.Width(), img.Height()));
    EXPECT_EQ(img.Bitmap().pixel(3, 3), QColor(Qt::white).rgb());
}

TEST_F(BarImage, DisabledDrawingBuildsOnceWhenSwitchedOn) {
    QSignalSpy painted(&img, &TBarImage::OnPaintedBar);
    QSignalSpy started(&img, &TBarImage::OnPaintBar);
    img.setBarEnabled(false);
    img.setCode("1234567");
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(painted.count(), 0);
    EXPECT_FALSE(img.BarDisped());
    img.setBarEnabled(true);
    EXPECT_EQ(painted.count(), 1);
    EXPECT_TRUE(img.BarDisped());
    EXPECT_EQ(img.SymbolText(), "12345670");
    img.setBarEnabled(true);
    EXPECT_EQ(painted.count(), 1);
}

TEST_F(BarImage, CompressAndExpandUpc) {
    img.setBarType(cbarUPC);
    img.setCode("01234567890");
    ASSERT_TRUE(img.BarDisped());
    img.CompressUPC();
    EXPECT_EQ(img.Code(), "01234567890");
    EXPECT_FALSE(img.BarDisped());

    img.setCode("01234500006");
    img.CompressUPC();
    EXPECT_EQ(img.Code(), "0123456");
    EXPECT_TRUE(img.BarDisped());
    EXPECT_EQ(img.SymbolText(), "01234565");
    img.ExpandUPC();
    EXPECT_EQ(img.Code(), "01234500006");
    EXPECT_TRUE(img.BarDisped());
    img.setBarType(cbarJAN);
    img.ExpandUPC();
    EXPECT_FALSE(img.BarDisped());
}

TEST_F(BarImage, ColoursAndTransparentBackground) {
    img.setSymbolDisp(false);  // the bars start at the quiet zone
    img.setBarColor(QColor(0, 0, 200));
    img.setBackColor(QColor(255, 255, 0));
    img.setCode("123456789012");
    EXPECT_EQ(img.Bitmap().pixel(img.BarSpaceLeft(), 1), QColor(0, 0, 200).rgb());
    EXPECT_EQ(img.Bitmap().pixel(1, 1), QColor(255, 255, 0).rgb());
    // Transparent: the background is left as the bitmap held it.
    img.setTransparent(true);
    img.setBackColor(QColor(0, 255, 0));
    EXPECT_EQ(img.Bitmap().pixel(1, 1), QColor(255, 255, 0).rgb());
}

TEST_F(BarImage, SavedBitmapIs24Bit) {
    img.setCode("123456789012");
    const QString path = QDir::temp().filePath(QStringLiteral("kd_save_%1.bmp").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(img.SavePicture(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(30);
    EXPECT_EQ(head.left(2), "BM");
    EXPECT_EQ(uchar(head[28]), 24);  // bits per pixel
    f.close();
    QFile::remove(path);
    img.setCode("1");
    EXPECT_FALSE(img.SavePicture(path));
}

// Decision: a drawing that failed leaves nothing on the clipboard that could be pasted as if it
// were the new symbol, and the caller learns that nothing was drawn.
TEST_F(BarImage, ClipboardGetsThePictureOrNothing) {
    QClipboard* cb = QGuiApplication::clipboard();
    img.setCode("123456789012");
    ASSERT_TRUE(img.CopyToClipboard());
    const QMimeData* m = cb->mimeData();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->hasFormat("image/png"));
    ASSERT_TRUE(m->hasFormat("image/bmp"));
    QImage png = QImage::fromData(m->data("image/png"), "PNG");
    // Print size: four device pixels a screen pixel, 384 dpi recorded, still sharp.
    EXPECT_EQ(png.width(), img.Width() * 4);
    EXPECT_NEAR(png.dotsPerMeterX() * 0.0254, 384, 1);
    EXPECT_EQ(QImage::fromData(m->data("image/bmp"), "BMP").size(), png.size());
    for (int x = 0; x < png.width(); ++x) {
        const int g = qGray(png.pixel(x, 8));
        ASSERT_TRUE(g == 0 || g == 255) << "blurred at " << x;
    }

    img.setCode("12345");  // rejected
    EXPECT_FALSE(img.CopyToClipboard());
    m = cb->mimeData();
    EXPECT_TRUE(m == nullptr || (!m->hasFormat("image/png") && !m->hasFormat("image/bmp") && !m->hasImage()));

    img.setBarPicture(TBarImage::pbarEMF);
    img.setCode("123456789012");
    ASSERT_TRUE(img.CopyToClipboard());
    m = cb->mimeData();
    ASSERT_TRUE(m->hasFormat("image/x-emf"));
    EXPECT_EQ(m->data("image/x-emf").mid(40, 4), QByteArray(" EMF"));
    png = QImage::fromData(m->data("image/png"), "PNG");
    EXPECT_EQ(png.size(), QSize(img.Metafile().width() * 4, img.Metafile().height() * 4));

    img.setBarPicture(TBarImage::pbarWMF);
    ASSERT_TRUE(img.CopyToClipboard());
    m = cb->mimeData();
    ASSERT_TRUE(m->hasFormat("image/x-wmf"));
    EXPECT_EQ(m->data("image/x-wmf").left(4), QByteArray("\xD7\xCD\xC6\x9A", 4));
    EXPECT_TRUE(m->hasFormat("image/png"));
}

// The metafile kinds draw the same picture as the bitmap: painted back at one pixel a unit,
// the recording matches the bitmap pixel for pixel (texts aside).
TEST_F(BarImage, MetafileRecordsTheSamePixelsAsTheBitmap) {
    struct Case { int type; QString code; int frame; int scale; };
    const QList<Case> cases = {
        {cbarCODE39, "KELVARA", 3, 1},
        {cbarITF, "1234567890", 2, 2},
        {cbarCUSTOMER, "2630023", 0, 2},
        {cbarCODE128, "<12><34>", 1, 3},
    };
    for (const Case& c : cases) {
        TBarImage a;
        a.setMatch(true);
        a.setSymbolDisp(false);
        a.setBarSpaceUp(4);
        a.setBarSpaceDown(4);
        a.setBarFrame(c.frame);
        a.setScale(c.scale);
        a.setElementRatio(25);
        a.setBarColor(QColor(20, 40, 160));
        a.setStartChar(u'C');
        a.setBarType(c.type);
        a.setCode(c.code);
        ASSERT_TRUE(a.BarDisped()) << qPrintable(c.code);
        const QImage bitmap = a.Bitmap().convertToFormat(QImage::Format_RGB32);
        a.setBarPicture(TBarImage::pbarEMF);
        ASSERT_TRUE(a.PictureIsMetafile());
        const QImage painted = a.Metafile().toImage(1).copy(0, 0, bitmap.width(), bitmap.height());
        EXPECT_EQ(painted, bitmap) << qPrintable(c.code);
    }
}

// A picture beyond what a picture can address is refused before anything is allocated for
// it, with the reason; one that fits is drawn whole, however long its code.
TEST_F(BarImage, PicturesLargerThanAPictureCanBeAreRefused) {
    img.setBarType(cbarCODE39);
    img.setBarSpaceLeft(10);
    img.setBarSpaceRight(10);
    QSignalSpy painted(&img, &TBarImage::OnPaintedBar);
    // 1,000 characters: 1,002 symbols of 13 modules = 13,026 pixels, drawn.
    img.setCode(QString(1000, 'K'));
    ASSERT_TRUE(img.BarDisped()) << img.ErrorText().toStdString();
    EXPECT_TRUE(img.ErrorText().isEmpty());
    EXPECT_EQ(img.Bitmap().width(), 13026 + 20);
    // 100,000 characters, 2,600, and 1,000 at three times the width: refused with the size.
    for (const auto& [code, scale] : {std::pair{QString(100000, 'K'), 1}, std::pair{QString(2600, 'K'), 1},
                                      std::pair{QString(1000, 'K'), 3}}) {
        img.setScale(scale);
        img.setCode(code);
        EXPECT_FALSE(img.BarDisped()) << code.size() << " x" << scale;
        EXPECT_TRUE(img.ErrorText().contains(QStringLiteral("大きすぎます"))) << img.ErrorText().toStdString();
        EXPECT_TRUE(img.ErrorText().contains("32767"));
        EXPECT_LE(img.Bitmap().width(), TBarImage::MaxPictureSide);
    }
    // A bar height beyond it as well, and a metafile kind the same way.
    img.setScale(1);
    img.setCode("ABC");
    img.setBarHeight(40000);
    EXPECT_FALSE(img.BarDisped());
    img.setBarHeight(50);
    img.setBarPicture(TBarImage::pbarEMF);
    img.setCode(QString(100000, 'K'));
    EXPECT_FALSE(img.BarDisped());
    EXPECT_FALSE(img.ErrorText().isEmpty());
    EXPECT_GT(painted.count(), 0);  // every build still reports itself
    // The reason of an encoder and of an empty code.
    img.setBarPicture(TBarImage::pbarBMP);
    img.setCode("abc");
    EXPECT_TRUE(img.ErrorText().contains(QStringLiteral("「a」"))) << img.ErrorText().toStdString();
    img.setCode("");
    img.Redraw();
    EXPECT_FALSE(img.ErrorText().isEmpty());
}

// Between BeginUpdate and EndUpdate nothing is built; Redraw then builds once.
TEST_F(BarImage, UpdatesBuildOnceAtTheEnd) {
    img.setBarType(cbarCODE39);
    img.setCode("ABC");
    QSignalSpy painted(&img, &TBarImage::OnPaintedBar);
    img.BeginUpdate();
    img.setCode("XYZ");
    img.setScale(2);
    img.setBarHeight(70);
    img.setBarFrame(2);
    img.EndUpdate();
    EXPECT_EQ(painted.count(), 0);
    EXPECT_EQ(img.SymbolText(), "*ABC*");
    img.Redraw();
    EXPECT_EQ(painted.count(), 1);
    EXPECT_EQ(img.SymbolText(), "*XYZ*");
}

// The raster beside a very long symbol on the clipboard keeps within the largest side a
// picture can have, at fewer dots per pixel.
TEST_F(BarImage, ClipboardRasterOfALongSymbolKeepsWithinThePictureSize) {
    img.setBarType(cbarCODE39);
    img.setCode(QString(1000, 'K'));
    ASSERT_TRUE(img.BarDisped());
    ASSERT_TRUE(img.CopyToClipboard());
    const QImage copied = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
    EXPECT_EQ(copied.width(), img.Bitmap().width() * 2);  // 13,046 px: two dots per pixel
    EXPECT_LE(copied.width(), 32767);
    img.setCode("ABC");
    ASSERT_TRUE(img.CopyToClipboard());
    EXPECT_EQ(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData()).width(),
              img.Bitmap().width() * 4);
}
