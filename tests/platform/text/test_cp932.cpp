#include <gtest/gtest.h>

#include <QFile>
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

namespace {

QByteArray cp932Of(const char* text) {
    QByteArray b;
    EXPECT_TRUE(toCp932(QString::fromUtf8(text), b)) << text;
    return b;
}

// What reading a file gives where someone can be asked: its text in an encoding, a question (at a
// line; false when only the CP932 reading can be chosen) or a refusal at a line.
struct Expected {
    enum Kind { Text, Ask, Refuse } kind;
    TextEncoding encoding = TextEncoding::Utf8;
    int line = 0;
    bool utf8Valid = true;
};
Expected text(TextEncoding e) { return {Expected::Text, e}; }
Expected ask(int line, bool utf8Valid = true) { return {Expected::Ask, TextEncoding::Utf8, line, utf8Valid}; }
Expected refuse(int line) { return {Expected::Refuse, TextEncoding::Utf8, line}; }

void expectReading(const QByteArray& bytes, const QString& written, const Expected& e) {
    const Decoded d = readText(bytes);
    switch (e.kind) {
    case Expected::Text:
        ASSERT_TRUE(d.ok()) << "line " << d.badLine << (d.ambiguity ? " asked" : "");
        EXPECT_EQ(d.text, written);
        EXPECT_EQ(d.encoding, e.encoding);
        break;
    case Expected::Ask:
        ASSERT_TRUE(d.ambiguity) << d.text.toStdString();
        EXPECT_EQ(d.ambiguity->line, e.line);
        EXPECT_EQ(d.ambiguity->utf8Valid, e.utf8Valid);
        EXPECT_TRUE(d.text.isEmpty());
        break;
    case Expected::Refuse:
        EXPECT_FALSE(d.ambiguity);
        EXPECT_EQ(d.badLine, e.line);
        EXPECT_TRUE(d.text.isEmpty());
        break;
    }
    // Where no one can be asked: the text as written, or one of the readings asked about (valid
    // CP932 is never refused), or the refusal.
    QString out;
    int line = -1;
    if (decodeText(bytes, out, line)) {
        EXPECT_NE(e.kind, Expected::Refuse) << "read where it is refused";
        if (e.kind == Expected::Text) EXPECT_EQ(out, written);
        if (e.kind == Expected::Ask) {
            EXPECT_TRUE(out == readTextAs(bytes, TextEncoding::Cp932).text || (e.utf8Valid && out == QString::fromUtf8(bytes)));
            if (!e.utf8Valid) EXPECT_EQ(out, readTextAs(bytes, TextEncoding::Cp932).text);
        }
    } else {
        EXPECT_EQ(e.kind, Expected::Refuse) << "refused where it is read";
        EXPECT_EQ(line, e.line);
    }
}

}  // namespace

// Short files are where the two encodings meet: a name or two, valid in both or cut short. No rule
// that weighs the text settles them: a file valid both ways that reads differently is asked about,
// one valid one way only is read in it, but for UTF-8 broken in a few places, which is asked about
// with only CP932 to choose. Never read as other text without a question.
TEST(Cp932, EachFileReadsAsWrittenOrIsAskedAboutOrRefused) {
    const QByteArray bom("\xEF\xBB\xBF");
    const struct {
        const char* what;
        QByteArray bytes;
        const char* written;  // what the person typed
        Expected expected;
    } cases[] = {
        // Valid both ways, read differently: asked, whichever reading looks likelier.
        {"ﾅｵA in CP932 (C5 B5 41, the UTF-8 of ŵA)", cp932Of("S001,ﾅｵA,D1\r\n"), nullptr, ask(1)},
        {"ﾄｼK in CP932 on line 2 (ļK)", cp932Of("S001,ABC,D1\r\nS002,ﾄｼK,D1\r\n"), nullptr, ask(2)},
        {"half-width kana pairs in CP932 (Cyrillic in UTF-8)", cp932Of("ﾐｷ,ﾅｵ"), nullptr, ask(1)},
        {"莉子 in CP932 (从q)", cp932Of("M00002,莉子,D01\r\n"), nullptr, ask(1)},
        {"齋藤 in UTF-8 (鮨玖陸)", "S001,齋藤,D1\r\n", nullptr, ask(1)},
        {"林A in UTF-8 (譫輸, the A swallowed)", "S001,林A,D1\r\n", nullptr, ask(1)},
        {"Müller in UTF-8 (Mﾃｼller)", "M1,Müller,D01\r\n", nullptr, ask(1)},
        {"José García in UTF-8 (Josﾃｩ Garcﾃｭa)", "M1,José García,D01\r\n", nullptr, ask(1)},
        {"UTF-8 with half-width kana: 邉見ﾐｷ", "M00001,邉見ﾐｷ,D01", nullptr, ask(1)},
        // Valid one way only: read in it without a question.
        {"ｸﾗｽA in CP932", cp932Of("S001,ｸﾗｽA,D1\r\n"), "S001,ｸﾗｽA,D1\r\n", text(TextEncoding::Cp932)},
        {"ﾃｽﾄA, ﾒｰﾙA, 1ﾈﾝAｸﾐ in CP932", cp932Of("S1,ﾃｽﾄA\nS2,ﾒｰﾙA\nS3,1ﾈﾝAｸﾐ\n"), "S1,ﾃｽﾄA\nS2,ﾒｰﾙA\nS3,1ﾈﾝAｸﾐ\n",
         text(TextEncoding::Cp932)},
        {"渡邉みゆき in CP932", cp932Of("M3,渡邉みゆき,D01"), "M3,渡邉みゆき,D01", text(TextEncoding::Cp932)},
        {"CP932 with kanji and half-width kana", cp932Of("A3,蛯原 ｱｲ\r\n"), "A3,蛯原 ｱｲ\r\n", text(TextEncoding::Cp932)},
        {"後藤 莉子 in UTF-8", "M00001,後藤 莉子,D01\r\n", "M00001,後藤 莉子,D01\r\n", text(TextEncoding::Utf8)},
        {"渡邉みゆき in UTF-8", "M3,渡邉みゆき,D01", "M3,渡邉みゆき,D01", text(TextEncoding::Utf8)},
        {"kana and two-byte UTF-8 together", "ﾐｷ 登録 зé", "ﾐｷ 登録 зé", text(TextEncoding::Utf8)},
        // CP932 kana by chance form UTF-8 characters (ゆき is E4 82 AB): still CP932.
        {"後藤 莉子 in CP932", cp932Of("M1,後藤 莉子,D01\r\n"), "M1,後藤 莉子,D01\r\n", text(TextEncoding::Cp932)},
        {"a Latin-1 letter is no UTF-8: the CP932 it is", "M1,Ren\xE9" "e Dupont,D01\r\n", "M1,Ren馥 Dupont,D01\r\n",
         text(TextEncoding::Cp932)},
        {"ASCII", "A,1", "A,1", text(TextEncoding::Utf8)},
        {"byte-order mark", bom + "з", "з", text(TextEncoding::Utf8WithBom)},
        {"a mark part-way through, after the file's own", bom + "A" + bom + "B", "A\xEF\xBB\xBF" "B", text(TextEncoding::Utf8WithBom)},
        // UTF-8 broken in a few places: most bytes beyond ASCII form UTF-8 characters (逕ｰ荳ｭ 闃).
        {"UTF-8 cut short: 田中 花", QByteArray("M1,田中 花").chopped(1), nullptr, ask(1, false)},
        {"UTF-8 cut short: 林湊", QByteArray("M00001,林湊").chopped(1), nullptr, ask(1, false)},
        {"UTF-8 with a Latin-1 name on line 3", "M1,佐藤 美咲\nM2,Jane Doe\nM3,Ren\xE9" "e Martin\nM4,鈴木\n", nullptr, ask(3, false)},
        // Neither.
        {"Latin-1 that is no CP932 either", "M1,M\xFCller\n", nullptr, refuse(1)},
        {"CP932 broken on line 2", cp932Of("A1,登録\r\n") + "A2,\x82\xFF\r\n", nullptr, refuse(2)},
        {"a mark, then bytes that are no UTF-8", bom + "A\n\x82\xA0", nullptr, refuse(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectReading(c.bytes, c.written ? QString::fromUtf8(c.written) : QString(), c.expected);
        if (c.expected.kind != Expected::Ask) continue;
        // Both readings of the line are shown, and the one chosen is read.
        const Decoded d = readText(c.bytes);
        EXPECT_FALSE(d.ambiguity->cp932.isEmpty());
        EXPECT_NE(d.ambiguity->cp932, d.ambiguity->utf8);
        EXPECT_TRUE(readTextAs(c.bytes, TextEncoding::Cp932).ok());
        EXPECT_EQ(readTextAs(c.bytes, TextEncoding::Utf8).ok(), c.expected.utf8Valid);
    }
    // The question shows the line as both readings give it.
    const Decoded naoA = readText(cp932Of("S001,ﾅｵA,D1"));
    ASSERT_TRUE(naoA.ambiguity);
    EXPECT_EQ(naoA.ambiguity->cp932, QString::fromUtf8("S001,ﾅｵA,D1"));
    EXPECT_EQ(naoA.ambiguity->utf8, QString::fromUtf8("S001,ŵA,D1"));
}

// The same names five to a file, as a short file of several pupils is.
TEST(Cp932, FiveLineFilesReadAsWrittenOrAsked) {
    const char* names[] = {"莉子", "後藤 莉子", "渡邉みゆき", "野村 莉子", "渡邊 玲央"};
    QString file;
    for (int i = 0; i < 5; ++i) file += QStringLiteral("M%1,%2,D01\r\n").arg(i).arg(QString::fromUtf8(names[i]));
    QByteArray cp932;
    ASSERT_TRUE(toCp932(file, cp932));
    expectReading(cp932, file, text(TextEncoding::Cp932));
    expectReading(file.toUtf8(), file, text(TextEncoding::Utf8));
    const QString european = QString::fromUtf8("M1,Müller\r\nM2,José García\r\nM3,São\r\nM4,Renée Dupont\r\nM5,Zoë\r\n");
    expectReading(european.toUtf8(), european, ask(1));
}

// The station's own display texts, as installed in CP932 and as kept in UTF-8: every line read as
// written (a line such as L088=手動 holds one UTF-8 character by chance in CP932).
TEST(Cp932, TheDisplayTextsReadAsWrittenInEitherEncoding) {
    QFile f(QStringLiteral(KELVARA_SOURCE_DIR "/data/Label.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray utf8 = f.readAll();
    const QString labels = QString::fromUtf8(utf8);
    QByteArray cp932;
    ASSERT_TRUE(toCp932(labels, cp932));
    expectReading(cp932, labels, text(TextEncoding::Cp932));
    expectReading(utf8, labels, text(TextEncoding::Utf8));
}

// Where no one can be asked, a file valid one way is read in it (valid CP932 is never refused),
// and of two valid readings CP932 is taken unless the UTF-8 one holds kana or kanji and reads as
// plausible text: half-width katakana beside Latin letters stay what the programs wrote.
TEST(Cp932, WhereNoOneCanBeAskedValidCp932IsReadAndTwoReadingsAreGuessed) {
    const struct {
        const char* what;
        QByteArray bytes;
        const char* read;
        TextEncoding encoding;
        bool guessed = false;  // two valid readings, neither plainly the file's
    } cases[] = {
        {"L002=ｸﾗｽA in CP932 (no UTF-8)", cp932Of("[LABEL]\r\nL002=ｸﾗｽA\r\n"), "[LABEL]\r\nL002=ｸﾗｽA\r\n", TextEncoding::Cp932},
        {"Item=ﾃｽﾄA in CP932 (no UTF-8)", cp932Of("Item=ﾃｽﾄA\n"), "Item=ﾃｽﾄA\n", TextEncoding::Cp932},
        {"UTF-8 cut short is CP932 here", QByteArray("M1,田中 花").chopped(1), "M1,逕ｰ荳ｭ 闃", TextEncoding::Cp932},
        {"Nick=ﾐｷB in CP932 (зB)", cp932Of("Nick=ﾐｷB"), "Nick=ﾐｷB", TextEncoding::Cp932, true},
        {"Item=ﾅｵA in CP932 (ŵA)", cp932Of("Item=ﾅｵA"), "Item=ﾅｵA", TextEncoding::Cp932, true},
        {"莉子 in CP932 (从q)", cp932Of("Name=莉子"), "Name=莉子", TextEncoding::Cp932},
        {"ﾃｩ alone (é)", "\xC3\xA9", "ﾃｩ", TextEncoding::Cp932, true},
        {"Teacher=翔太 in UTF-8 (鄙泌､ｪ)", "Teacher=翔太\r\n", "Teacher=翔太\r\n", TextEncoding::Utf8, true},
        // Two-byte UTF-8 alone is what half-width katakana pairs are too: taken as those.
        {"Müller in UTF-8 is taken as CP932", "Name=Müller", "Name=Mﾃｼller", TextEncoding::Cp932, true},
        // A line that reads a little oddly as UTF-8 (ñ alone, the word ﾃｱ in CP932) does not
        // outweigh kana that read plainly as UTF-8 and as odd kanji in CP932 (繝､繝槭ム).
        {"ヤマダ タロウ and ñ in UTF-8", "Reading=ヤマダ タロウ\nMark=ñ\n", "Reading=ヤマダ タロウ\nMark=ñ\n", TextEncoding::Utf8},
        {"山田花子 and ñ in UTF-8", "Name=山田花子\r\nMark=ñ\r\n", "Name=山田花子\r\nMark=ñ\r\n", TextEncoding::Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = readText(c.bytes, Asking::Settle);
        ASSERT_TRUE(d.ok());
        EXPECT_EQ(d.text, QString::fromUtf8(c.read));
        EXPECT_EQ(d.encoding, c.encoding);
        EXPECT_EQ(d.guessed, c.guessed);
        EXPECT_EQ(detectEncoding(c.bytes), c.encoding);
        EXPECT_EQ(decodeAnsiOrUtf8(c.bytes), QString::fromUtf8(c.read));
    }
}

TEST(Cp932, CrlfConversion) {
    EXPECT_EQ(toCrlf("a\nb\r\nc"), QString("a\r\nb\r\nc"));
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
