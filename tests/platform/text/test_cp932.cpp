#include <gtest/gtest.h>

#include "platform/text/cp932.h"

using namespace kv::text;

TEST(Cp932, RoundTripsJapaneseAndBackslashAndWaveDash) {
    // 0x5C must stay a backslash and U+FF5E (fullwidth tilde) must encode: CP932, not SHIFT_JIS.
    const QString s = QString::fromUtf8("出席\\表～ｱｲｳ");
    QByteArray b;
    ASSERT_TRUE(toCp932(s, b));
    EXPECT_EQ(b.at(4), '\\');
    EXPECT_EQ(fromCp932(b), s);
}

TEST(Cp932, RefusesCharactersWithoutCp932Form) {
    QByteArray b = "stale";
    EXPECT_FALSE(toCp932(QString::fromUtf8("a😀b"), b));
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(toCp932Lossy(QString::fromUtf8("a😀b")), QByteArray("a?b"));
}

TEST(Cp932, DecodesUtf8WithOrWithoutBomElseCp932) {
    const QString s = QString::fromUtf8("登録");
    QByteArray sjis;
    ASSERT_TRUE(toCp932(s, sjis));
    EXPECT_EQ(decodeAnsiOrUtf8(sjis), s);
    EXPECT_EQ(decodeAnsiOrUtf8(s.toUtf8()), s);
    EXPECT_EQ(decodeAnsiOrUtf8("\xEF\xBB\xBF" + s.toUtf8()), s);
}

TEST(Cp932, BytesValidInBothReadAsCp932UnlessOnlyUtf8ExplainsThem) {
    const auto cp932 = [](const char* text) {
        QByteArray b;
        EXPECT_TRUE(toCp932(QString::fromUtf8(text), b)) << text;
        return b;
    };
    const struct {
        const char* what;
        QByteArray bytes;
        const char* text;
        TextEncoding encoding;
    } cases[] = {
        {"half-width kana pairs in CP932 (also the UTF-8 of Cyrillic)", cp932("ﾐｷ,ﾅｵ"), "ﾐｷ,ﾅｵ", TextEncoding::Cp932},
        {"CP932 with full-width text", cp932("登録 ｱｲ"), "登録 ｱｲ", TextEncoding::Cp932},
        {"UTF-8 with kana and kanji", QByteArray("ﾐｷ 登録"), "ﾐｷ 登録", TextEncoding::Utf8},
        {"two-byte UTF-8 beside a three-byte character", QByteArray("зé あ"), "зé あ", TextEncoding::Utf8},
        {"two-byte UTF-8 that is no clean CP932", QByteArray("Ā"), "Ā", TextEncoding::Utf8},
        {"two-byte UTF-8 alone reads as the kana it also is", QByteArray("é"), "ﾃｩ", TextEncoding::Cp932},
        {"ASCII", QByteArray("A,1"), "A,1", TextEncoding::Utf8},
        {"byte-order mark", QByteArray("\xEF\xBB\xBF") + "з", "з", TextEncoding::Utf8WithBom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(detectEncoding(c.bytes), c.encoding);
        EXPECT_EQ(decodeAnsiOrUtf8(c.bytes), QString::fromUtf8(c.text));
    }
}

TEST(Cp932, CrlfConversion) {
    EXPECT_EQ(toCrlf("a\nb\r\nc"), QString("a\r\nb\r\nc"));
}
