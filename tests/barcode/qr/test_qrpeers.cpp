// The encoder against outside programs: zint draws the same symbol module for module, and
// zbarimg reads back exactly the bytes that went in.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <random>
#include <string>
#include <vector>

#include "barcode/qr/qrencode.h"
#include "barcode/qr/qrtables.h"
#include "platform/text/cp932.h"

using namespace kd::qr;

namespace {

// Tests that need zint or zbarimg skip themselves when the program is not found on the search
// path.
bool haveProgram(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// Returns the program's standard output only, with standard error dropped; if the program has not
// finished within 30 seconds it returns an empty array and leaves exitCode unwritten, which the
// callers see as a mismatch.
QByteArray run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) return {};
    if (exitCode) *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

// The symbol without its quiet zone, one string of '0'/'1' per row.
std::vector<std::string> ourRows(int version, int level, const QByteArray& text, int mask) {
    // The array holds 1 + W*W values with W = 4v+25 in a[0], so the symbol itself is W-8 modules
    // wide; at version 1 W is 29, size is 21, and module (0,0) sits at a[1 + 4*29 + 4]. An
    // encoding failure returns no rows, which the caller asserts against.
    std::vector<int32_t> a(QrArraySize(version));
    if (QrEncodeEx(version, level, text.constData(), a.data(), mask, nullptr) != QrOk) return {};
    const int width = a[0], size = width - 8;
    std::vector<std::string> rows;
    for (int r = 0; r < size; ++r) {
        std::string s;
        for (int c = 0; c < size; ++c) s += a[1 + (r + 4) * width + c + 4] ? '1' : '0';
        rows.push_back(s);
    }
    return rows;
}

// zint --dump prints each row as hex groups, most significant bit first.
std::vector<std::string> zintRows(int version, int level, const QByteArray& text, int mask) {
    // The test texts are CP932 bytes, so they are turned into UTF-8 before they are given to zint
    // on its command line.
    const QByteArray utf8 = kv::text::fromCp932(text).toUtf8();
    const QByteArray out = run("zint", {"-b", "58", QString("--vers=%1").arg(version), QString("--secure=%1").arg(level),
                                        QString("--mask=%1").arg(mask), "--dump", "-d", QString::fromUtf8(utf8)});
    const int size = 4 * version + 17;
    std::vector<std::string> rows;
    for (const QByteArray& line : out.split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        std::string s;
        for (const QByteArray& hex : line.trimmed().split(' ')) {
            const int v = hex.toInt(nullptr, 16);  // a short last group is one hex digit
            // Each hex digit gives four bits, highest first, so the group "A5" becomes 10100101.
            for (int b = 4 * int(hex.size()) - 1; b >= 0; --b) s += (v >> b) & 1 ? '1' : '0';
        }
        // The last group is padded out to whole hex digits, so its surplus bits past the symbol
        // width are cut off here.
        s.resize(size);
        rows.push_back(s);
    }
    return rows;
}

// Builds pairs two-byte CP932 characters; jisOnly starts the lead bytes at 0x88 instead of 0x81.
QByteArray kanjiText(int pairs, std::mt19937& rng, bool jisOnly) {
    QByteArray t;
    while (t.size() < 2 * pairs) {
        std::uniform_int_distribution<int> lead(0, jisOnly ? 0x9F - 0x88 + 0xEA - 0xE0 : 0x9F - 0x81 + 0xEA - 0xE0);
        int l = lead(rng) + (jisOnly ? 0x88 : 0x81);
        // Lead draws past 0x9F jump over 0xA0..0xDF into the 0xE0 rows: from 0x81, a draw of 31
        // gives 0xA0, which becomes 0xE0.
        if (l > 0x9F) l += 0xE0 - 0xA0;
        const int tr = std::uniform_int_distribution<int>(0x40, 0xFC)(rng);
        if (tr == 0x7F) continue;
        QByteArray pair;
        pair.append(char(l)).append(char(tr));
        const QString s = kv::text::fromCp932(pair);
        QByteArray back;
        // A pair is kept only if it decodes to one real character and encodes back to the same two
        // bytes; any other pair is drawn again.
        if (s.size() != 1 || s[0] == QChar(0xFFFD) || !kv::text::toCp932(s, back) || back != pair) continue;
        t += pair;
    }
    return t;
}

}  // namespace

TEST(QrPeers, SameMatrixAsZintForSingleModeTexts) {
    if (!haveProgram("zint")) GTEST_SKIP() << "zint not installed";
    std::mt19937 rng(18004);
    int compared = 0;
    for (int version : {1, 6, 7, 9, 10, 26, 27, 40}) {
        for (int level = 1; level <= 4; ++level) {
            const auto& lev = tables::kVersions[version].levels[level - 1];
            // Digits fill the byte capacity exactly, since the encoder holds digits to it too;
            // uppercase is held to the smaller of the byte and alphanumeric figures, lowercase to
            // two thirds of the bytes, and kanji to three quarters of what fits.
            const int bytes = lev.capacity[2];
            std::vector<QByteArray> texts;
            QByteArray digits, upper, lower;
            for (int i = 0; i < bytes; ++i) digits += char('0' + rng() % 10);
            for (int i = 0; i < std::min(bytes, lev.capacity[1]); ++i) upper += "ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:"[rng() % 35];
            for (int i = 0; i < bytes * 2 / 3 + 1; ++i) lower += char('a' + rng() % 26);
            texts = {digits, upper, lower, kanjiText(std::min(bytes / 2, lev.capacity[3]) * 3 / 4 + 1, rng, true)};
            for (const QByteArray& text : texts) {
                // A random mask per text makes zint draw the same mask, so placement and masking
                // are compared, not the mask choice.
                const int mask = int(rng() % 8);
                const auto ours = ourRows(version, level, text, mask);
                ASSERT_FALSE(ours.empty()) << "v" << version << " l" << level << " " << text.left(20).toStdString();
                const auto theirs = zintRows(version, level, text, mask);
                ASSERT_EQ(ours, theirs) << "v" << version << " level " << level << " mask " << mask << " text "
                                        << text.left(20).toHex().toStdString() << " len " << text.size();
                ++compared;
            }
        }
    }
    // 8 versions, 4 levels and 4 texts each give 128 comparisons.
    EXPECT_EQ(compared, 8 * 4 * 4);
}

TEST(QrPeers, ZbarReadsBackRandomMixedTexts) {
    if (!haveProgram("zbarimg")) GTEST_SKIP() << "zbarimg not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 rng(932);
    const char* ascii = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    for (int n = 0; n < 60; ++n) {
        QByteArray text;
        const int segments = 1 + int(rng() % 8);
        for (int s = 0; s < segments; ++s) {
            const int len = 1 + int(rng() % 12);
            switch (rng() % 5) {
            case 0: for (int i = 0; i < len; ++i) text += char('0' + rng() % 10); break;
            case 1: for (int i = 0; i < len; ++i) text += ascii[rng() % 26]; break;
            case 2: for (int i = 0; i < len; ++i) text += ascii[rng() % std::strlen(ascii)]; break;
            case 3: text += kanjiText(len, rng, false); break;
            // 0xA1 plus up to 62 keeps these bytes in 0xA1..0xDF.
            default: for (int i = 0; i < len; ++i) text += char(0xA1 + rng() % 63); break;  // half-width kana
            }
        }
        if (n == 0) text += '\x88';  // a lone lead byte at the end
        const int level = 1 + int(rng() % 4);
        int version = 1;
        std::vector<int32_t> a(QrArraySize(40));
        while (QrEncode(version, level, text.constData(), a.data()) != QrOk) ASSERT_LE(++version, 40);
        version += int(rng() % 3);  // not always the smallest that fits
        if (version > 40) version = 40;
        ASSERT_EQ(QrEncode(version, level, text.constData(), a.data()), QrOk);
        // The matrix already carries its quiet zone, so each module simply becomes a 3x3 block,
        // black for dark.
        const int width = a[0], scale = 3;
        QImage img(width * scale, width * scale, QImage::Format_Grayscale8);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.scanLine(y)[x] = a[1 + (y / scale) * width + x / scale] ? 0 : 255;
        const QString file = dir.filePath(QString("q%1.png").arg(n));
        ASSERT_TRUE(img.save(file));
        // zbarimg is asked for the decoded data alone, unconverted, so the bytes can be compared
        // with the input; hex keeps the failure message readable.
        const QByteArray got = run("zbarimg", {"--raw", "-q", "-Sbinary", file});
        EXPECT_EQ(got.toHex().toStdString(), text.toHex().toStdString()) << "v" << version << " level " << level;
    }
}
