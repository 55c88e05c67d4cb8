// The BMP files that saved and copied bitmaps are written as.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/clipboard/bmp.h"

// Saved and copied bitmaps are written without Qt's writer: the bytes must stay its bytes,
// whatever the row padding, pixel format and resolution.
TEST(BmpFile, IsQtsOwnBmpByteForByte) {
    auto qtBytes = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "BMP"));
        return bytes;
    };
    quint32 seed = 7;
    for (const int width : {1, 2, 3, 4, 5, 7, 33}) {
        for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_RGB16}) {
            QImage image(width, 3, format);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < width; ++x) {
                    seed = seed * 1103515245 + 12345;
                    image.setPixel(x, y, qRgb(seed, seed >> 8, seed >> 16));
                }
            image.setDotsPerMeterX(width == 3 ? 15118 : 3780);
            image.setDotsPerMeterY(width == 3 ? 2834 : 3780);
            SCOPED_TRACE(testing::Message() << "width " << width << " format " << int(format));
            EXPECT_EQ(kv::clipboard::BmpFile(image).toHex().toStdString(), qtBytes(image).toHex().toStdString());
        }
    }
    // Pictures Qt writes another way are left to it.
    QImage alpha(4, 4, QImage::Format_ARGB32);
    alpha.fill(qRgba(1, 2, 3, 4));
    EXPECT_TRUE(kv::clipboard::BmpFile(alpha).isEmpty());
    EXPECT_TRUE(kv::clipboard::BmpFile(QImage(4, 4, QImage::Format_Mono)).isEmpty());
    EXPECT_TRUE(kv::clipboard::BmpFile(QImage()).isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath("a.bmp");
    ASSERT_TRUE(kv::clipboard::SaveBmp(alpha, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), qtBytes(alpha));
}
