// The workbook writer's own rules: a file that cannot be written (a missing folder, a full disk),
// and the size a picture is shown at from the resolution its PNG records.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include "platform/xlsx/xlsx.h"
#include "tests/support/FullDisk.h"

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

// On a full disk the save fails, the previous workbook stays and nothing else is left.
TEST(XlsxWorkbook, AFullDiskKeepsThePreviousWorkbook) {
    kptest::FullDisk disk;
    if (!disk.ready()) GTEST_SKIP() << disk.why().toStdString();
    ASSERT_TRUE(disk.put("cards.xlsx", "previous"));
    disk.fill();
    {
        kv::xlsx::Workbook book(disk.filePath("cards.xlsx"));
        kv::xlsx::Worksheet* sheet = book.addSheet(QStringLiteral("カード"));
        ASSERT_NE(sheet, nullptr);
        for (int row = 0; row < 2000; ++row) sheet->setText(row, 0, QStringLiteral("カード %1").arg(row), {});
        EXPECT_FALSE(book.save());
        EXPECT_FALSE(book.errorString().isEmpty());
    }
    QFile kept(disk.filePath("cards.xlsx"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "previous");
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({".filler", "cards.xlsx"}));
}
