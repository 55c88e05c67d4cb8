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

TEST(Cp932, CrlfConversion) {
    EXPECT_EQ(toCrlf("a\nb\r\nc"), QString("a\r\nb\r\nc"));
}
