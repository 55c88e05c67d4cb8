// DrawQRCode: status texts, picture size and pixels, metafile kinds, automatic copy.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <vector>

#include "barcode/qr/qrdraw.h"
#include "barcode/qr/qrencode.h"
#include "platform/text/cp932.h"

using namespace kd::qr;

namespace {

// Scale is thinIndex + 1 pixels a module, and the colours are neither black nor white, so the
// pixel check proves the chosen colours were used.
QrDrawSettings settings(const QString& code, int version = 4, int thin = 1) {
    QrDrawSettings s;
    s.code = code;
    s.version = version;
    s.levelIndex = 1;
    s.thinIndex = thin;
    s.barColor = QColor(10, 20, 30);
    s.backColor = QColor(250, 240, 200);
    return s;
}

// Encodes the same text separately from DrawQRCode: CP932 bytes, level passed as levelIndex + 1,
// and an array whose first entry is the side in modules, followed by the modules row by row, 1 for
// dark.
std::vector<int32_t> modulesOf(const QrDrawSettings& s) {
    QByteArray bytes;
    EXPECT_TRUE(kv::text::toCp932(s.code, bytes));
    std::vector<int32_t> a(QrArraySize(s.version));
    EXPECT_EQ(QrEncode(s.version, s.levelIndex + 1, bytes.constData(), a.data()), QrOk);
    return a;
}

// Every pixel is the module's colour; the extra last row and column are background.
void expectPixelsMatch(const QImage& img, const QrDrawSettings& s) {
    const auto a = modulesOf(s);
    const int w = a[0], scale = s.thinIndex + 1;
    // Version 4 has 41 modules a side; at scale 2 that is 82 pixels plus the one extra background
    // row and column, 83.
    ASSERT_EQ(img.width(), w * scale + 1);
    ASSERT_EQ(img.height(), w * scale + 1);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // Pixel (x, y) maps to module (x / scale, y / scale), offset by the leading size
            // entry; at scale 2, pixel (5, 3) reads a[1 + 1 * 41 + 2].
            const bool dark = x < w * scale && y < w * scale && a[1 + (y / scale) * w + x / scale] == 1;
            ASSERT_EQ(QColor(img.pixel(x, y)), dark ? s.barColor : s.backColor) << x << "," << y;
        }
}

}  // namespace

TEST(DrawQRCode, BitmapOfVersion4AtTwicePixelsIs83Square) {
    QrPicture pic;
    QString status = "old";
    const auto s = settings("KELVARA 漢字 0123");
    ASSERT_EQ(DrawQRCode(s, pic, status), QrOk);
    EXPECT_EQ(status, "");
    EXPECT_EQ(modulesOf(s)[0], 41);
    EXPECT_FALSE(pic.isMetafile());
    EXPECT_EQ(pic.width(), 83);
    EXPECT_EQ(pic.height(), 83);
    expectPixelsMatch(pic.bitmap(), s);
}

TEST(DrawQRCode, MetafileKindsPaintTheSamePixels) {
    for (int kind : {QrEnhancedMetafile, QrMetafilePicture}) {
        for (int thin : {0, 2}) {
            QrPicture pic;
            QString status;
            // Thin indexes 0 and 2 give scales 1 and 3, so both one-pixel modules and wider ones
            // are compared.
            auto s = settings("https://example.jp/", 3, thin);
            s.barPicture = kind;
            ASSERT_EQ(DrawQRCode(s, pic, status), QrOk);
            EXPECT_TRUE(pic.isMetafile());
            EXPECT_EQ(pic.kind(), kind);
            EXPECT_EQ(pic.metafile().width(), pic.width());
            // The metafile is painted back to an image and must match the modules pixel for pixel,
            // just as the bitmap does.
            expectPixelsMatch(pic.toImage(), s);
            const QByteArray file = kind == QrEnhancedMetafile ? pic.metafile().toEmf() : pic.metafile().toWmf();
            EXPECT_FALSE(file.isEmpty());
        }
    }
}

TEST(DrawQRCode, FailuresShowTheirTextAndKeepThePicture) {
    QrPicture pic;
    QString status;
    ASSERT_EQ(DrawQRCode(settings("FIRST"), pic, status), QrOk);
    const QImage before = pic.bitmap();
    struct Case {
        QrDrawSettings s;
        int result;
        const char* text;
    } cases[] = {
        {settings("A", 0), QrBadVersion, "ＱＲバージョン指定エラー"},
        {settings("A", 41), QrBadVersion, "ＱＲバージョン指定エラー"},
        {[] { auto s = settings("A"); s.levelIndex = 4; return s; }(), QrBadLevel, "誤り訂正レベル指定エラー"},
        {settings(QString(63, u'a'), 4), QrTooLong, "文字数オーバー"},  // 4-M holds 62 bytes
        {settings(QString(32, u'漢'), 4), QrTooLong, "文字数オーバー"},  // 64 bytes in CP932
        {settings(QStringLiteral("caf\u00e9")), QrEncodeError, "エンコードエラー"},  // no CP932 form
    };
    // Each failure writes its own text to the status but leaves the picture drawn for "FIRST" in
    // place.
    for (const auto& c : cases) {
        status.clear();
        EXPECT_EQ(DrawQRCode(c.s, pic, status), c.result);
        EXPECT_EQ(status, QString::fromUtf8(c.text));
        EXPECT_EQ(pic.bitmap(), before);
    }
    // A result code outside the known ones maps to the generic text.
    EXPECT_EQ(QrStatusText(-9), "その他のエラー");
    // an empty text does nothing at all
    status = "unchanged";
    // Unlike a failure, an empty code returns QrNothingToDraw without touching the status text.
    EXPECT_EQ(DrawQRCode(settings(""), pic, status), QrNothingToDraw);
    EXPECT_EQ(status, "unchanged");
    EXPECT_EQ(pic.bitmap(), before);
}

TEST(DrawQRCode, AutomaticCopyPutsTheKindThatWasDrawn) {
    QClipboard* cb = QGuiApplication::clipboard();
    struct Case {
        int kind;
        const char* mime;
    } cases[] = {{QrBitmap, "image/bmp"}, {QrEnhancedMetafile, "image/x-emf"}, {QrMetafilePicture, "image/x-wmf"}};
    for (const auto& c : cases) {
        // Clearing before each case ensures the formats seen came from this draw's automatic copy.
        cb->clear();
        QrPictureView view;
        QString status;
        auto s = settings("COPY");
        s.barPicture = c.kind;
        s.autoCopy = true;
        ASSERT_EQ(DrawQRCode(s, view, status), QrOk);
        EXPECT_EQ(view.width(), 83);
        const QMimeData* mime = cb->mimeData();
        ASSERT_NE(mime, nullptr);
        EXPECT_TRUE(mime->hasFormat(c.mime)) << c.mime << " " << mime->formats().join(',').toStdString();
        EXPECT_FALSE(mime->data(c.mime).isEmpty());
    }
    // without the check nothing is copied
    cb->clear();
    QrPicture pic;
    QString status;
    // settings() leaves autoCopy off, so a successful draw must leave the clipboard empty.
    ASSERT_EQ(DrawQRCode(settings("NOCOPY"), pic, status), QrOk);
    EXPECT_TRUE(cb->mimeData() == nullptr || cb->mimeData()->formats().isEmpty());
}
