// The workbook writer's own rules: a file that cannot be written, and the size a picture is
// shown at from the resolution its PNG records.
#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "platform/xlsx/xlsx.h"

TEST(XlsxWorkbook, AFileThatCannotBeWrittenIsAFailure) {
    kv::xlsx::Workbook book(QStringLiteral("/nonexistent-folder/x.xlsx"));
    ASSERT_NE(book.addSheet(QStringLiteral("カード")), nullptr);
    EXPECT_EQ(book.addSheet(QStringLiteral("a[b]")), nullptr);
    EXPECT_FALSE(book.save());
    EXPECT_FALSE(book.errorString().isEmpty());
}

TEST(XlsxDisplaySize, ReadsTheRecordedResolution) {
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    struct Case {
        int dpm;
        double width;
    };
    for (const Case& c : {Case{qRound(384 / 0.0254), 100}, Case{qRound(96 / 0.0254), 400}, Case{qRound(192 / 0.0254), 200}}) {
        image.setDotsPerMeterX(c.dpm);
        image.setDotsPerMeterY(c.dpm);
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
        // Dots per metre are whole numbers: 96 dpi is 3780, which is 96.012 dpi.
        EXPECT_NEAR(kv::xlsx::DisplaySize(png).width(), c.width, 0.1);
        EXPECT_NEAR(kv::xlsx::DisplaySize(png).height(), c.width / 2, 0.1);
    }
    EXPECT_TRUE(kv::xlsx::DisplaySize("not a png").isEmpty());
}
