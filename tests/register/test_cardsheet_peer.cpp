// The card sheet with its real peers: barcodes from the staged barcode maker, activated on a
// private session bus under a private Xvfb, and the workbook printed to PDF by LibreOffice
// (headless, with a profile of its own). The pages are counted with pdfinfo, rasterised with
// pdftoppm and every card's barcode is decoded with zbarimg.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

#include "main/register/CardSheet.h"
#include "platform/xlsx/xlsx.h"
#include "tests/register/WorkbookParts.h"
#include "tests/support/QtPrint.h"
#include "tests/support/KodrixSession.h"

namespace {

kptest::Session* g = nullptr;
bool g_ready = false;

struct ToolRun {
    int status = -1;
    QString out, err;
};

ToolRun Tool(const QString& program, const QStringList& args, int timeoutMs = 60000,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ToolRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.out = QStringLiteral("<timed out>");
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

class CardSheetPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_ready) GTEST_SKIP() << "no private X display and bus: " << (g ? g->why.toStdString() : "");
        ASSERT_TRUE(g->Register());
        ASSERT_TRUE(out.isValid());
    }
    void TearDown() override {
        if (g_ready) g->KillInstances();
    }

    std::vector<kp::CardPerson> people(int n) {
        std::vector<kp::CardPerson> list;
        for (int i = 1; i <= n; ++i)
            list.push_back({QStringLiteral("KV%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("氏名 %1").arg(i),
                            QStringLiteral("%1年").arg(i % 3 + 1)});
        return list;
    }

    // The workbook printed to PDF into `folder`; empty when LibreOffice failed. `fontconfig`,
    // when given, is the font configuration LibreOffice sees.
    QString toPdf(const QString& xlsx, const QString& folder, const QString& fontconfig, QString* why) {
        QDir().mkpath(folder);
        const QString profile = QUrl::fromLocalFile(folder + "/lo-profile").toString();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!fontconfig.isEmpty()) env.insert("FONTCONFIG_FILE", fontconfig);
        const ToolRun r = Tool(QStringLiteral("soffice"),
                               {"-env:UserInstallation=" + profile, "--headless", "--norestore", "--convert-to", "pdf",
                                "--outdir", folder, xlsx},
                               240000, env);
        const QString pdf = QDir(folder).filePath(QFileInfo(xlsx).completeBaseName() + ".pdf");
        if (!QFile::exists(pdf)) *why = QStringLiteral("soffice %1: %2 %3").arg(r.status).arg(r.out, r.err);
        return QFile::exists(pdf) ? pdf : QString();
    }

    QTemporaryDir out;
};

TEST_F(CardSheetPeerTest, ElevenCardsPrintOnTwoPagesWithEveryBarcodeReadable) {
    if (QStandardPaths::findExecutable("soffice").isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/deps.sh installs libreoffice-calc";
    for (const char* tool : {"pdfinfo", "pdftoppm", "unzip"})
        ASSERT_FALSE(QStandardPaths::findExecutable(tool).isEmpty()) << tool << " missing: run scripts/deps.sh";

    const std::vector<kp::CardPerson> list = people(11);
    kp::KodrixBarcodeSource barcodes;
    kp::CardSheetHooks hooks;
    int lastDone = -1;
    hooks.progress = [&](int done, int) { lastDone = done; };
    QElapsedTimer timer;
    timer.start();
    const kp::CardSheetResult r = kp::MakeCardSheet({list, "さくら学園", "TEL 03-0000-0000"}, barcodes, out.path(), hooks);
    std::printf("[ timing ] 11 cards built in %lld ms\n", static_cast<long long>(timer.elapsed()));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(lastDone, 11);

    // The pictures are the barcode maker's print-resolution PNGs, shown at a quarter of their pixels.
    const QStringList media = kptest::ZipEntries(r.path).filter(QRegularExpression("^xl/media/.*\\.png$"));
    ASSERT_EQ(media.size(), 11) << kptest::ZipEntries(r.path).join(' ').toStdString();
    const QByteArray png = kptest::Unzip(r.path, media.first());
    const QSizeF shown = kv::xlsx::DisplaySize(png);
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, "PNG"));
    EXPECT_NEAR(shown.width(), image.width() / 4.0, 0.5);
    // Each card's picture is its own person's barcode.
    const kptest::SheetParts sheet = kptest::ReadSheet(r.path);
    ASSERT_EQ(sheet.pictures.size(), 11u);
    for (size_t k = 0; k < 11; ++k) {
        QFile f(out.filePath(QStringLiteral("card%1.png").arg(k)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kptest::Unzip(r.path, sheet.pictures[k].media));
        f.close();
        EXPECT_EQ(Tool("zbarimg", {"--quiet", "--raw", f.fileName()}).out.trimmed(), list[k].id) << k;
        EXPECT_EQ(sheet.pictures[k].row, int(5 * (k / 2) + 2));
    }

    // The default font's columns measured by its metric twin (as a desktop with the full
    // LibreOffice has it), and without it (wider columns): ten cards per page either way.
    const QString noTwin = out.filePath("no-twin.conf");
    QFile conf(noTwin);
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
               "<include>/etc/fonts/fonts.conf</include>\n"
               "<selectfont><rejectfont><glob>/usr/share/fonts/truetype/crosextra/*</glob></rejectfont></selectfont>\n"
               "</fontconfig>\n");
    conf.close();
    QStringList expectedFirst;
    for (int i = 0; i < 10; ++i) expectedFirst << "CODE-39:" + list[size_t(i)].id;
    const QList<QStringList> expected = {expectedFirst, {"CODE-39:KV0011"}};
    for (const QString& fonts : {QString(), noTwin}) {
        SCOPED_TRACE(fonts.isEmpty() ? "system fonts" : "no metric twin of the default font");
        const QString folder = out.filePath(fonts.isEmpty() ? "system" : "no-twin");
        QString why;
        const QString pdf = toPdf(r.path, folder, fonts, &why);
        ASSERT_FALSE(pdf.isEmpty()) << why.toStdString();
        const ToolRun info = Tool("pdfinfo", {pdf});
        const QRegularExpressionMatch pages = QRegularExpression("Pages:\\s+(\\d+)").match(info.out);
        ASSERT_TRUE(pages.hasMatch()) << info.out.toStdString();
        EXPECT_EQ(pages.captured(1).toInt(), 2);

        // Ten cards on the first page, the eleventh on the second.
        ASSERT_EQ(Tool("pdftoppm", {"-r", "300", "-gray", "-png", pdf, folder + "/page"}).status, 0);
        const QStringList rendered = QDir(folder).entryList({"page*.png"}, QDir::Files, QDir::Name);
        ASSERT_EQ(rendered.size(), 2);
        for (int page = 0; page < 2; ++page) {
            const ToolRun z = Tool("zbarimg", {"--quiet", QDir(folder).filePath(rendered[page])});
            QStringList found = z.out.split('\n', Qt::SkipEmptyParts);
            found.sort();
            EXPECT_EQ(found, expected[page]) << "page " << page + 1;
        }
    }
}

// IDs written by another program: lower case is refused before the barcode maker is asked; a
// code the barcode maker itself refuses (far too long) leaves that card out, not the others.
TEST_F(CardSheetPeerTest, IdsThatCannotBeDrawnAreLeftOutAndTheRestPrinted) {
    std::vector<kp::CardPerson> list = people(5);
    list[1].id = "kv0002";
    list[2].id = QString(100000, 'K');
    list[3].id = " KV4";
    kp::KodrixBarcodeSource barcodes;
    const kp::CardSheetResult r = kp::MakeCardSheet({list, "", ""}, barcodes, out.path());
    ASSERT_TRUE(r.ok) << r.error.toStdString() << " " << r.detail.toStdString();
    QStringList drawn;
    for (const kptest::Anchor& a : kptest::ReadSheet(r.path).pictures) drawn << a.description;
    EXPECT_EQ(drawn, (QStringList{"KV0001", " KV4", "KV0005"}));
    ASSERT_EQ(r.leftOut.size(), 2u);
    EXPECT_EQ(r.leftOut[0].id, "kv0002");
    EXPECT_EQ(r.leftOut[0].reason, "小文字「k」は CODE39 で表せません");
    EXPECT_EQ(r.leftOut[1].id.size(), 100000);
    EXPECT_EQ(r.leftOut[1].reason, "バーコード作成プログラムが描けないコードです");
    EXPECT_FALSE(r.leftOut[1].detail.isEmpty());
}

TEST_F(CardSheetPeerTest, BuildsOneAfterAnotherEachGetTheirBarcodes) {
    // The barcode maker started for a build ends when the build releases it; the next build,
    // straight after, must not reach the one that is ending.
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        kp::KodrixBarcodeSource barcodes;
        const kp::CardSheetResult r = kp::MakeCardSheet({people(round), "", ""}, barcodes, out.path());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(kptest::ReadSheet(r.path).pictures.size(), size_t(round));
    }
}

// "IsViewable" or "IsUnMapped" for the barcode maker's window (empty when there is none).
QString MapState() {
    const QString info = Tool(QStringLiteral("xwininfo"), {"-name", "Kodrixcode"}, 20000).out;
    const qsizetype at = info.indexOf(QLatin1String("Map State:"));
    return at < 0 ? QString() : info.mid(at + 10).section('\n', 0, 0).trimmed();
}

// The barcode maker the user opened from the menu: the build hides its window and shows it again
// when it is done, also when the build fails; a window the user did not have open stays hidden.
// This display has no notification area, so nothing else would bring it back.
TEST_F(CardSheetPeerTest, TheUsersOpenBarcodeMakerWindowComesBackAfterTheBuild) {
    QProcess user;
    user.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    user.start(g->program, {});
    ASSERT_TRUE(user.waitForStarted(10000));
    ASSERT_TRUE(kptest::WaitFor([] { return MapState() == "IsViewable"; }, 20000)) << MapState().toStdString();
    ASSERT_TRUE(kptest::WaitFor([] {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered("org.kelvara.Kodrixcd").value();
    }, 20000));

    QFile blocker(out.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char* what;
        QString folder;
        bool openBefore;
        bool built;
    } cases[] = {
        {"built", out.filePath("sheets"), true, true},
        {"failed: the folder cannot be made", out.filePath("blocker/sheets"), true, false},
        {"hidden by the user before", out.filePath("sheets"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.openBefore) {
            kp::KodrixClient other;
            ASSERT_TRUE(other.Create());
            ASSERT_TRUE(other.Show(0));
            ASSERT_TRUE(kptest::WaitFor([] { return MapState() == "IsUnMapped"; }, 20000));
        }
        bool hiddenMeanwhile = false;
        kp::CardSheetHooks hooks;
        hooks.progress = [&](int done, int) {
            if (done == 1) hiddenMeanwhile = kptest::WaitFor([] { return MapState() == "IsUnMapped"; }, 20000);
        };
        kp::KodrixBarcodeSource barcodes;
        const kp::CardSheetResult r = kp::MakeCardSheet({people(2), "", ""}, barcodes, c.folder, hooks);
        EXPECT_EQ(r.ok, c.built) << r.error.toStdString();
        if (c.built) EXPECT_TRUE(hiddenMeanwhile);
        const QString expected = c.openBefore ? "IsViewable" : "IsUnMapped";
        EXPECT_TRUE(kptest::WaitFor([&] { return MapState() == expected; }, 20000)) << MapState().toStdString();
        EXPECT_EQ(user.state(), QProcess::Running);
    }
    user.kill();
    user.waitForFinished(5000);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    return kptest::RunInSession(argc, argv, QStringLiteral(KODRIXCD_STAGE), g, g_ready, [] { return RUN_ALL_TESTS(); });
}
