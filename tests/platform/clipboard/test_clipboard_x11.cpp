// The clipboard between processes on a real X server: what another program (xclip) is offered
// and gets when our component copies a symbol.
#include <QDeadlineTimer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/ToolRun.h"

#ifndef KD_CLIP_HELPER
#error "KD_CLIP_HELPER must name the helper executable"
#endif

namespace {

// One private X server on a display number it chooses itself; ended with the fixture.
class X11Clipboard : public ::testing::Test {
protected:
    // The tests are skipped, not failed, when Xvfb or xclip is missing. With -displayfd 1, Xvfb
    // picks a free display number itself and writes it to stdout.
    void SetUp() override {
        xvfb_ = testsupport::tool("Xvfb");
        xclip_ = testsupport::tool("xclip");
        if (xvfb_.isEmpty() || xclip_.isEmpty()) GTEST_SKIP() << "Xvfb or xclip not installed";
        server_.start(xvfb_, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        ASSERT_TRUE(server_.waitForStarted(testsupport::waitMs(5000)));
        QByteArray line;
        // Reads until a full line arrives or 10 seconds pass; a line such as "99\n" becomes
        // display ":99".
        for (QDeadlineTimer until(testsupport::waitMs(10000)); !until.hasExpired() && !line.contains('\n');) {
            server_.waitForReadyRead(100);
            line += server_.readAllStandardOutput();
        }
        bool ok = false;
        const int n = line.trimmed().toInt(&ok);
        ASSERT_TRUE(ok) << "Xvfb gave no display: " << line.constData();
        display_ = QStringLiteral(":%1").arg(n);
    }
    // The helper is killed first. The server is then asked to terminate and is killed only if it
    // has not ended after 3 seconds.
    void TearDown() override {
        if (helper_.state() != QProcess::NotRunning) {
            helper_.kill();
            helper_.waitForFinished(3000);
        }
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(3000)) {
                server_.kill();
                server_.waitForFinished(3000);
            }
        }
    }
    // Every child process gets the private display and the xcb platform, so Qt in the helper talks
    // to this X server.
    QProcessEnvironment env() const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", display_);
        e.insert("QT_QPA_PLATFORM", "xcb");
        return e;
    }
    // Starts the helper and waits for its "ready" line; returns what it reported.
    bool copy(const QString& kind) {
        helper_.setProcessEnvironment(env());
        helper_.start(QStringLiteral(KD_CLIP_HELPER), {kind});
        EXPECT_TRUE(helper_.waitForStarted(testsupport::waitMs(5000)));
        QByteArray out;
        for (QDeadlineTimer until(testsupport::waitMs(10000)); !until.hasExpired() && !out.contains('\n');) {
            helper_.waitForReadyRead(100);
            out += helper_.readAllStandardOutput();
        }
        EXPECT_TRUE(out.startsWith("ready")) << out.constData() << helper_.readAllStandardError().constData();
        // Returns true only for exactly "ready 1". "ready 0" gives false; a missing line gives
        // false and also fails the test.
        return out.trimmed() == "ready 1";
    }
    // The helper must still be running here, because it owns the clipboard and serves each
    // request. The special target "TARGETS" lists the types on offer.
    QByteArray paste(const QString& target, int* exitCode = nullptr) {
        QProcess p;
        p.setProcessEnvironment(env());
        p.start(xclip_, {"-selection", "clipboard", "-o", "-t", target});
        p.waitForFinished(testsupport::waitMs(10000));
        if (exitCode) *exitCode = p.exitCode();
        return p.readAllStandardOutput();
    }

    QString xvfb_, xclip_, display_;
    QProcess server_, helper_;
};

}  // namespace

TEST_F(X11Clipboard, BitmapKindIsOfferedAsPngAndBmpAtPrintSize) {
    ASSERT_TRUE(copy("bmp"));
    const QByteArray targets = paste("TARGETS");
    EXPECT_TRUE(targets.contains("image/png")) << targets.constData();
    EXPECT_TRUE(targets.contains("image/bmp")) << targets.constData();
    const QImage png = QImage::fromData(paste("image/png"), "PNG");
    ASSERT_FALSE(png.isNull());
    // The expected width is (30 + 96 * 2 + 30) * 4 = 1008 pixels, and the resolution is about 384
    // dots per inch.
    EXPECT_EQ(png.width(), (30 + 96 * 2 + 30) * 4);
    EXPECT_NEAR(png.dotsPerMeterX() * 0.0254, 384, 1);
    EXPECT_FALSE(QImage::fromData(paste("image/bmp"), "BMP").isNull());

    // What another program pastes is the symbol itself.
    const QString zbar = testsupport::tool("zbarimg");
    // Decoding is checked only when zbarimg is installed. The 13th digit, 8, is the EAN check
    // digit of the helper's 12-digit code.
    if (!zbar.isEmpty()) {
        QTemporaryDir dir;
        ASSERT_TRUE(png.save(dir.filePath("pasted.png")));
        const auto r = testsupport::run(zbar, {"-q", "--raw", dir.filePath("pasted.png")});
        EXPECT_EQ(r.out.trimmed(), "1234567890128");
    }
}

TEST_F(X11Clipboard, MetafileKindsCarryTheirFileAndAPng) {
    ASSERT_TRUE(copy("emf"));
    QByteArray targets = paste("TARGETS");
    EXPECT_TRUE(targets.contains("image/x-emf")) << targets.constData();
    EXPECT_TRUE(targets.contains("image/png")) << targets.constData();
    const QByteArray emf = paste("image/x-emf");
    // An enhanced metafile header carries the " EMF" signature at byte offset 40, so at least the
    // header must arrive.
    ASSERT_GE(emf.size(), 108);
    EXPECT_EQ(emf.mid(40, 4), " EMF");
    // The EMF helper is ended before helper_ is started again for the WMF copy.
    helper_.kill();
    helper_.waitForFinished(3000);

    ASSERT_TRUE(copy("wmf"));
    targets = paste("TARGETS");
    EXPECT_TRUE(targets.contains("image/x-wmf")) << targets.constData();
    EXPECT_EQ(paste("image/x-wmf").left(4), QByteArray("\xD7\xCD\xC6\x9A", 4));
    EXPECT_FALSE(QImage::fromData(paste("image/png"), "PNG").isNull());
}

// Decision: a rejected code leaves no picture behind, neither the previous symbol nor a blank.
TEST_F(X11Clipboard, FailedDrawingLeavesNoPicture) {
    // The helper first copies a valid symbol, then fails on a rejected code and reports "ready 0".
    // No image type may stay on offer, so the earlier symbol must be gone as well.
    EXPECT_FALSE(copy("fail"));
    int rc = 0;
    const QByteArray targets = paste("TARGETS", &rc);
    EXPECT_FALSE(targets.contains("image/")) << targets.constData();
    EXPECT_TRUE(paste("image/png").isEmpty());
}
