#include <gtest/gtest.h>

#include <QStringEncoder>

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

// A UTF-8 file with one stray byte (a name typed in Latin-1) is broken UTF-8, refused at the line
// of that byte, although its bytes may happen to read as CP932 (佐藤 美咲 would be 菴占陸 鄒主調).
// CP932 text, whose kanji break UTF-8 at nearly every character, stays CP932.
TEST(Cp932, BrokenUtf8IsRefusedAtTheLineOfTheFirstBadByte) {
    const QByteArray people = "ID,Name\n"
                              "A1,佐藤 美咲\n"
                              "A2,鈴木 翔太\n"
                              "A3,Jane Doe\n"
                              "A4,Ren\xE9" "e Martin\n"
                              "A5,John Roe\n";
    ASSERT_TRUE(fromCp932(people).indexOf(QChar(0xFFFD)) < 0) << "the example must also read as CP932";
    QByteArray cp932;
    ASSERT_TRUE(toCp932(QString::fromUtf8("ID,Name\r\nA1,佐藤 美咲\r\nA2,鷲尾 翔太\r\nA3,蛯原 ｱｲ\r\n"), cp932));
    const struct {
        const char* what;
        QByteArray bytes;
        TextEncoding encoding;
        int badLine;  // 0: read
    } cases[] = {
        {"UTF-8 without a mark, Latin-1 on line 5", people, TextEncoding::BrokenUtf8, 5},
        {"the same with CR line ends", QByteArray(people).replace('\n', '\r'), TextEncoding::BrokenUtf8, 5},
        {"the same with CRLF line ends", QByteArray(people).replace("\n", "\r\n"), TextEncoding::BrokenUtf8, 5},
        {"one kanji name beside the stray byte", "佐藤 Ren\xE9" "e\n", TextEncoding::BrokenUtf8, 1},
        {"UTF-8 cut in the middle of a character", "A1,佐藤\nA2,鈴\xE6\x9C", TextEncoding::BrokenUtf8, 2},
        {"CP932 with kanji and half-width kana", cp932, TextEncoding::Cp932, 0},
        {"a stray byte without any UTF-8 around it", "A1,Ren\xE9" "e\n", TextEncoding::Cp932, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(detectEncoding(c.bytes), c.encoding);
        QString text = QStringLiteral("stale");
        int line = -1;
        EXPECT_EQ(decodeText(c.bytes, text, line), c.badLine == 0);
        EXPECT_EQ(line, c.badLine);
        if (c.badLine) EXPECT_TRUE(text.isEmpty());
        QString also;
        EXPECT_EQ(decodeTextOrUtf16(c.bytes, also, line), c.badLine == 0);
        EXPECT_EQ(line, c.badLine);
    }
}

// UTF-16 without a byte-order mark is told by its NULs, in either byte order, also with a
// character whose low byte is a NUL (U+3000); NULs in other text are bytes that are no text.
TEST(Cp932, Utf16WithoutAMarkIsToldByItsNuls) {
    const QString text = QString::fromUtf8("[Options]\r\nComntStr=全角　空白\r\n");
    const auto utf16 = [&](QStringConverter::Encoding e) {
        QStringEncoder encoder(e);  // the encoded result refers to its encoder until it is taken
        return QByteArray(encoder(text));
    };
    const struct {
        const char* what;
        QByteArray bytes;
        Utf16Order order;
        int badLine;
    } cases[] = {
        {"little-endian", utf16(QStringConverter::Utf16LE), Utf16Order::LittleEndian, 0},
        {"big-endian", utf16(QStringConverter::Utf16BE), Utf16Order::BigEndian, 0},
        {"a NUL in 8-bit text", QByteArray("[A]\nK=v\0\0wx\n", 12), Utf16Order::None, 2},
        {"an odd number of bytes", QByteArray("[A]\r\nK=\0v\n", 10).append('x'), Utf16Order::None, 2},
        {"a lone surrogate", utf16(QStringConverter::Utf16LE) + QByteArray("\n\0\x00\xDCx\0", 6), Utf16Order::LittleEndian, 4},
        {"a surrogate cut at the end", utf16(QStringConverter::Utf16LE) + QByteArray("\n\0\x00\xD8", 4), Utf16Order::LittleEndian, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf16Order(c.bytes), c.order);
        QString out;
        int line = -1;
        EXPECT_EQ(decodeTextOrUtf16(c.bytes, out, line), c.badLine == 0);
        EXPECT_EQ(line, c.badLine);
        if (c.badLine == 0) EXPECT_EQ(out, text);
    }
}
