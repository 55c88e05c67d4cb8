#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "platform/ini/inifile.h"
#include "platform/text/cp932.h"

using kv::ini::IniFile;

namespace {
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString p = dir.filePath("t.ini");
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return p;
}
}  // namespace

TEST(IniFile, ProfileReadingRules) {
    QTemporaryDir dir;
    const QString p = writeFile(dir,
        "[Message]\r\nM00 = first \r\nm00=second\r\nM05=\r\nQ=\"quoted\"\r\n; c=comment\r\n"
        "[MENU]\r\nM03=menu\r\n[message]\r\nM01=hidden\r\n");
    IniFile ini(p);
    struct Case { const char* section; const char* key; QString expect; } cases[] = {
        {"MESSAGE", "M00", "first"},      // trimmed, section and key case-insensitive
        {"MESSAGE", "M05", ""},           // empty value is not the default
        {"MESSAGE", "Q", "quoted"},       // one pair of quotes removed
        {"MESSAGE", "M03", "DEF"},        // key of another section
        {"MENU", "M03", "menu"},
        {"MESSAGE", "M01", "DEF"},        // first section of a name wins
        {"MESSAGE", "; c", "DEF"},        // comment lines hold no keys
        {"NOPE", "M00", "DEF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "DEF"), c.expect) << c.section << "/" << c.key;
}

TEST(IniFile, MissingFileGivesDefaults) {
    EXPECT_EQ(kv::ini::GetPrivateProfileString("A", "B", "ERROR", "/nonexistent/x.ini"), "ERROR");
}

TEST(IniFile, ReadsCp932AndWritesNewLinesInItWithTheFileLineEnds) {
    QTemporaryDir dir;
    QByteArray sjis;
    ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8("[LABEL]\nL000=氏名\n"), sjis));
    const QString p = writeFile(dir, sjis);
    EXPECT_EQ(kv::ini::GetPrivateProfileString("label", "l000", "ERROR", p), QString::fromUtf8("氏名"));
    ASSERT_TRUE(kv::ini::WritePrivateProfileString("LABEL", "L001", QString::fromUtf8("部門"), p));
    ASSERT_TRUE(kv::ini::WritePrivateProfileString("New", "K", "v", p));
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    QByteArray expect;
    kv::text::toCp932(QString::fromUtf8("[LABEL]\nL000=氏名\nL001=部門\n[New]\nK=v\n"), expect);
    EXPECT_EQ(bytes, expect);
    // A new file is CP932 with CRLF.
    const QString fresh = dir.filePath("fresh.ini");
    ASSERT_TRUE(kv::ini::WritePrivateProfileString("LABEL", "L001", QString::fromUtf8("部門"), fresh));
    QFile g(fresh);
    g.open(QIODevice::ReadOnly);
    kv::text::toCp932(QString::fromUtf8("[LABEL]\r\nL001=部門\r\n"), expect);
    EXPECT_EQ(g.readAll(), expect);
}

TEST(IniFile, ReadIntegerAndRemove) {
    QTemporaryDir dir;
    const QString p = writeFile(dir, "[S]\nA=42px\nB=x\nC=-7\n");
    IniFile ini(p);
    EXPECT_EQ(ini.readInteger("S", "A", 1), 42);
    EXPECT_EQ(ini.readInteger("S", "B", 1), 0);
    EXPECT_EQ(ini.readInteger("S", "C", 1), -7);
    EXPECT_EQ(ini.readInteger("S", "D", 1), 1);
    ini.removeKey("S", "A");
    EXPECT_FALSE(ini.value("S", "A"));
    ini.removeSection("s");
    EXPECT_FALSE(ini.hasSection("S"));
}

// A record naming files must not turn a character into '?' (a wildcard to a deleter): such a
// file is written in UTF-8 with a BOM instead, and reads back the same.
TEST(IniFile, Cp932OrUtf8KeepsCharactersWithoutACp932Form) {
    QTemporaryDir dir;
    const QString p = dir.filePath("r.ini");
    kv::ini::IniFile ini;
    ini.writeString("DeleteFile", "File1", QString::fromUtf8("/a/表.txt"));
    ASSERT_TRUE(ini.save(p, kv::ini::IniFile::Encoding::Cp932OrUtf8));
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    QByteArray expect;
    kv::text::toCp932(QString::fromUtf8("[DeleteFile]\r\nFile1=/a/表.txt\r\n"), expect);
    EXPECT_EQ(f.readAll(), expect);
    f.close();
    ini.writeString("DeleteFile", "File2", QString::fromUtf8("/a/\xF0\x9F\x98\x80.txt"));
    ASSERT_TRUE(ini.save(p, kv::ini::IniFile::Encoding::Cp932OrUtf8));
    EXPECT_EQ(kv::ini::IniFile(p).readString("DeleteFile", "File2", {}), QString::fromUtf8("/a/\xF0\x9F\x98\x80.txt"));
    EXPECT_EQ(kv::ini::IniFile(p).readString("DeleteFile", "File1", {}), QString::fromUtf8("/a/表.txt"));
}

// Bytes that are neither CP932 nor UTF-8 are refused whole: nothing is read, the line of the first
// is named, and no write of any form replaces the file (it would keep U+FFFD for the user's bytes).
TEST(IniFile, BytesThatAreNoTextAreRefusedAndNeverWrittenOver) {
    QTemporaryDir dir;
    struct Case { const char* what; QByteArray bytes; int line; } cases[] = {
        {"CP932 lead byte without its trail", "[A]\r\nK=v\r\nName=\x82\xFF\x81\x7F\xFD\r\n", 3},
        {"byte-order mark, then broken UTF-8", "\xEF\xBB\xBF[A]\nK=\xE6\x97\n", 2},
        {"UTF-16 with an odd byte at the end", QByteArray("\xFF\xFE[\0A\0]\0\r", 9), 1},
        {"NULs in 8-bit text", QByteArray("[A]\r\nK=\0\0v\r\n", 13), 2},
        {"Latin-1 that is no CP932 either", "[A]\nName=佐藤 美咲\nK=M\xFCller\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = writeFile(dir, c.bytes);
        IniFile ini;
        EXPECT_FALSE(ini.load(p));
        EXPECT_EQ(ini.refusedLine(), c.line);
        EXPECT_TRUE(ini.refused());
        EXPECT_EQ(ini.refusalText(), kv::text::RefusedFileText(p, c.line));
        EXPECT_TRUE(ini.sections().isEmpty());
        ini.writeString("A", "K", "new");
        EXPECT_FALSE(ini.save());
        EXPECT_FALSE(kv::ini::WritePrivateProfileString("A", "K", "new", p));
        EXPECT_EQ(kv::ini::GetPrivateProfileString("A", "K", "DEF", p), "DEF");
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes);
    }
    // A file read whole, or none at all, is no refusal.
    IniFile fine(writeFile(dir, "[A]\r\nK=v\r\n"));
    EXPECT_EQ(fine.refusedLine(), 0);
    IniFile none(dir.filePath("none.ini"));
    EXPECT_EQ(none.refusedLine(), 0);
    none.writeString("A", "K", "v");
    EXPECT_TRUE(none.save());
}

// Settings in UTF-16, with or without a byte-order mark, are read in it and written back in it;
// CR-only line ends are line ends, as in every file the decoder reads.
TEST(IniFile, Utf16AndCrOnlyLineEndsAreReadAndKept) {
    QTemporaryDir dir;
    const QString text = QString::fromUtf8("[Options]\r\nComntStr=全角　空白\r\nQRVersion=7\r\n");
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray written;  // after QRVersion=8
    } cases[] = {
        {"UTF-16LE without a mark", QStringEncoder(QStringConverter::Utf16LE)(text),
         QStringEncoder(QStringConverter::Utf16LE)(QString(text).replace("=7", "=8"))},
        {"UTF-16BE with a mark", QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom)(text),
         QStringEncoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom)(QString(text).replace("=7", "=8"))},
        {"CR-only line ends", kv::text::toCp932Lossy(QString(text).replace("\r\n", "\r")),
         kv::text::toCp932Lossy(QString(text).replace("\r\n", "\r").replace("=7", "=8"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = writeFile(dir, c.bytes);
        IniFile ini(p);
        ASSERT_FALSE(ini.refused());
        EXPECT_EQ(ini.keys("Options"), (QStringList{"ComntStr", "QRVersion"}));
        EXPECT_EQ(ini.readString("Options", "ComntStr", {}), QString::fromUtf8("全角　空白"));
        EXPECT_EQ(ini.readInteger("Options", "QRVersion", 0), 7);
        ini.writeString("Options", "QRVersion", "8");
        ASSERT_TRUE(ini.save());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.written);
    }
    // UTF-16 holds any character, CP932 not 𠮷; a lone surrogate has no form at all.
    EXPECT_TRUE(IniFile(writeFile(dir, cases[0].bytes)).firstUnsaveable(QString::fromUtf8("𠮷")).isEmpty());
    EXPECT_EQ(IniFile(writeFile(dir, cases[2].bytes)).firstUnsaveable(QString::fromUtf8("a𠮷")), QString::fromUtf8("𠮷"));
    EXPECT_EQ(IniFile(writeFile(dir, cases[0].bytes)).firstUnsaveable(QStringLiteral("a") + QChar(0xD800)), QString(QChar(0xD800)));
}

// What is written reads back the same: in the encoding the file was read in, and a file of ASCII
// alone in CP932, or in UTF-8 after a byte-order mark once CP932 cannot hold a value.
TEST(IniFile, WhatIsWrittenReadsBackTheSame) {
    QTemporaryDir dir;
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray ascii("[Options]\r\nCodeType=1\r\n[Desktop]\r\nLastStr=ABC\r\n");
    const QByteArray utf8 = QString::fromUtf8("[Options]\r\nCode=𠮷ABC\r\nFont.Name=😀Sans\r\n[Desktop]\r\nItem0=Renée\r\n").toUtf8();
    QByteArray cp932;
    ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8("[Options]\r\nComntStr=後藤\r\n"), cp932));
    const struct {
        const char* what;
        QByteArray bytes;
        const char* value;       // LastStr written
        bool bomAfter;           // the file is UTF-8 with a mark afterwards
    } cases[] = {
        {"ASCII, a CP932 name", ascii, "後藤 太郎", false},
        {"ASCII, a name whose CP932 is also UTF-8 (从q)", ascii, "莉子", false},
        {"ASCII, a name whose CP932 reads as broken UTF-8", ascii, "後藤 莉子", false},
        {"ASCII, what CP932 cannot hold", ascii, "𠮷野", true},
        {"ASCII, an accented name", ascii, "Renée", true},
        {"CP932 stays CP932", cp932, "渡邉みゆき", false},
        {"UTF-8 stays UTF-8", utf8, "Müller", false},
        {"ASCII with LF, an accented letter", "[A]\nK=v\n", "é", true},
        {"UTF-8 with a mark, and one part-way through", bom + "[A]\r\nK=v\r\n" + bom + "[Options]\r\n", "😀", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = writeFile(dir, c.bytes);
        QMap<QString, QString> before;
        IniFile ini(p);
        ASSERT_FALSE(ini.refused());
        for (const QString& section : ini.sections())
            for (const QString& key : ini.keys(section)) before[section + '/' + key] = ini.readString(section, key, {});
        ini.writeString("Desktop", "LastStr", QString::fromUtf8(c.value));
        ASSERT_TRUE(ini.save());
        before["Desktop/LastStr"] = QString::fromUtf8(c.value);

        const IniFile back(p);
        ASSERT_FALSE(back.refused()) << qPrintable(back.refusalText());
        QMap<QString, QString> after;
        for (const QString& section : back.sections())
            for (const QString& key : back.keys(section)) after[section + '/' + key] = back.readString(section, key, {});
        EXPECT_EQ(after, before);
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        EXPECT_EQ(written.startsWith(bom), c.bomAfter);
        EXPECT_FALSE(written.contains('?'));
        // The mark part-way through stays a mark, never a '?'.
        EXPECT_EQ(written.count(bom), c.bytes.count(bom) + (c.bomAfter && !c.bytes.startsWith(bom) ? 1 : 0));
    }
}

// A file that is there but cannot be read whole - a folder in its place, a link to a device that
// never ends - is refused with its reason and never written over; a missing one is no refusal.
TEST(IniFile, WhatCannotBeReadWholeIsRefusedAndNeverWrittenOver) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("folder.ini");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString zero = dir.filePath("zero.ini");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString big = dir.filePath("big.ini");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[A]\r\nK=");
        f.write(QByteArray(IniFile::kMaxFileBytes, 'x'));
    }
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {folder, "ファイルの代わりにフォルダがあります"},
        {zero, "ファイルではなくデバイスです"},
        {big, "ファイルが大きすぎます（8,388,615 バイト。読み込めるのは 8 MiB までです）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        IniFile ini;
        EXPECT_FALSE(ini.load(c.path));
        EXPECT_TRUE(ini.refused());
        EXPECT_EQ(ini.refusedLine(), 0);
        EXPECT_TRUE(ini.refusalText().contains(QString::fromUtf8(c.reason))) << qPrintable(ini.refusalText());
        EXPECT_TRUE(ini.refusalText().contains(c.path));
        ini.writeString("A", "K", "new");
        QString error;
        EXPECT_FALSE(ini.save({}, IniFile::Encoding::AsRead, &error));
        EXPECT_EQ(error, ini.refusalText());
        EXPECT_FALSE(kv::ini::WritePrivateProfileString("A", "K", "new", c.path));
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(zero).isSymLink());
    EXPECT_EQ(QFileInfo(big).size(), IniFile::kMaxFileBytes + 7);
    EXPECT_FALSE(IniFile(dir.filePath("none.ini")).refused());
}

namespace {
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
QByteArray utf16(const QString& text, QStringConverter::Encoding e, bool mark) {
    QStringEncoder encoder(e, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return QByteArray(encoder(text));
}
}  // namespace

// A save changes the line of the key set and keeps every other byte of the file, whichever way
// the reader took it: CP932 with IBM and NEC codes that decode to characters CP932 writes otherwise
// (髙 as EE E0, Ⅰ as FA 4A, 纊 as ED 40, ￢ as EE F9, ≒ as 87 90), UTF-8 with and without a mark,
// UTF-16 in either byte order, mixed line ends, a last line without one. A key added takes the
// file's encoding and its first line end.
TEST(IniFile, ASaveKeepsEveryLineButTheOneSetByteForByte) {
    QTemporaryDir dir;
    const QByteArray ibm = "[Options]\r\nTeacher=\xEE\xE0\x8B\xB4\r\nMarks=\xFA\x4A\xED\x40\xEE\xF9\x87\x90\r\n";
    const QString text = QString::fromUtf8("[Options]\nTeacher=翔太\r\nName = \"Renée\" \r[Desktop]\nLastStr=ABC\r\nEnd=x");
    const struct {
        const char* what;
        QByteArray before;
        QByteArray lastStr;  // LastStr=XYZ翔 as the file writes it
        QByteArray added;    // a new key's line, without its end
    } cases[] = {
        {"CP932 with IBM and NEC codes", ibm + "[Desktop]\r\nLastStr=ABC\r\nEnd=x", "LastStr=XYZ\xE3\xC4", "New=\x82\xA0"},
        {"UTF-8 without a mark", text.toUtf8(), "LastStr=XYZ翔", "New=あ"},
        {"UTF-8 with a mark, and one part-way through", "\xEF\xBB\xBF" + text.toUtf8().replace("End=", "\xEF\xBB\xBF" "End="),
         "LastStr=XYZ翔", "New=あ"},
        {"UTF-16LE with a mark", utf16(text, QStringConverter::Utf16LE, true), utf16("LastStr=XYZ翔", QStringConverter::Utf16LE, false),
         utf16("New=あ", QStringConverter::Utf16LE, false)},
        {"UTF-16BE without a mark", utf16(text, QStringConverter::Utf16BE, false), utf16("LastStr=XYZ翔", QStringConverter::Utf16BE, false),
         utf16("New=あ", QStringConverter::Utf16BE, false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = writeFile(dir, c.before);
        IniFile ini(p);
        ASSERT_FALSE(ini.refused()) << qPrintable(ini.refusalText());
        ini.writeString("desktop", "LASTSTR", QString::fromUtf8("XYZ翔"));
        ini.writeString("Options", "Teacher", ini.readString("Options", "Teacher", {}));  // the same value: kept as it is
        QString error;
        ASSERT_TRUE(ini.save({}, IniFile::Encoding::AsRead, &error)) << qPrintable(error);
        const bool wide = QByteArray(c.what).startsWith("UTF-16");
        const auto asFile = [&](const char* ascii) {
            return wide ? utf16(QString::fromLatin1(ascii), QByteArray(c.what).contains("LE") ? QStringConverter::Utf16LE
                                                                                                : QStringConverter::Utf16BE, false)
                        : QByteArray(ascii);
        };
        QByteArray expected = c.before;
        expected.replace(asFile("LastStr=ABC"), c.lastStr);
        EXPECT_EQ(bytesOf(p), expected);
        EXPECT_EQ(IniFile(p).readString("Desktop", "LastStr", {}), QString::fromUtf8("XYZ翔"));

        // A new key after the section's last line, which now ends as the file's first line does.
        IniFile again(p);
        again.writeString("Desktop", "New", QString::fromUtf8("あ"));
        ASSERT_TRUE(again.save({}, IniFile::Encoding::AsRead, &error)) << qPrintable(error);
        const QByteArray firstEnd = QByteArray(c.what).startsWith("CP932") ? asFile("\r\n") : asFile("\n");
        EXPECT_EQ(bytesOf(p), expected + firstEnd + c.added + firstEnd);
    }
}

// A value the file's encoding cannot hold, or whose bytes would make the file read as other text,
// is refused naming the key, and the file is left as it is. A file of ASCII alone has no encoding
// to keep: CP932 when it can hold the value as itself, else UTF-8 after a byte-order mark.
TEST(IniFile, AValueTheFileCannotHoldIsRefusedByName) {
    QTemporaryDir dir;
    QByteArray cp932;
    ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8("[Options]\r\nComntStr=後藤\r\n[Desktop]\r\nLastStr=ABC\r\n"), cp932));
    QByteArray nick;  // ﾅｵA: also the UTF-8 of ŵA, taken as CP932
    ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8("[Options]\r\nNick=ﾅｵA\r\n[Desktop]\r\nLastStr=ABC\r\n"), nick));
    const QByteArray ascii = "[Options]\r\nCodeType=1\r\n[Desktop]\r\nLastStr=ABC\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
        const char* value;
        const char* refusal;  // null: written
        bool mark;            // written after a byte-order mark
    } cases[] = {
        {"CP932, an emoji", cp932, "A😀", "[Desktop] LastStr の値「A😀」の文字「😀」（U+1f600）は、このファイルの文字コード（CP932）では書けません。", false},
        {"CP932, an accented letter", cp932, "Renée", "の文字「é」（U+00e9）は、このファイルの文字コード（CP932）では書けません。", false},
        // CP932 writes 〜 as the bytes of ～, which read back as that other character.
        {"CP932, a wave dash", cp932, "A〜B", "の文字「〜」（U+301c）は、このファイルの文字コード（CP932）では書けません。", false},
        {"ASCII, a wave dash", ascii, "A〜B", nullptr, true},
        // 逕ｰ荳ｭ in CP932 is the UTF-8 of 田中: the file would read as UTF-8.
        {"CP932 of ﾅｵA, a value whose CP932 reads as UTF-8", nick, "逕ｰ荳ｭ", "[Desktop] LastStr の値「逕ｰ荳ｭ」を書くと、このファイル（CP932）はほかの文字として読まれてしまうため書けません", false},
        {"CP932 of ﾅｵA, half-width kana beside letters", nick, "ﾐｷB", nullptr, false},
        {"ASCII, an emoji", ascii, "A😀", nullptr, true},
        {"ASCII, a value whose CP932 reads as UTF-8", ascii, "逕ｰ荳ｭ", nullptr, true},
        {"ASCII, half-width kana beside letters", ascii, "ﾅｵA", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = writeFile(dir, c.bytes);
        IniFile ini(p);
        ASSERT_FALSE(ini.refused());
        ini.writeString("Desktop", "LastStr", QString::fromUtf8(c.value));
        QString error;
        if (c.refusal) {
            EXPECT_FALSE(ini.save({}, IniFile::Encoding::AsRead, &error));
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.refusal))) << qPrintable(error);
            EXPECT_TRUE(error.contains(QString::fromUtf8("ファイル「%1」は書き換えていません。").arg(p))) << qPrintable(error);
            EXPECT_EQ(bytesOf(p), c.bytes);
            continue;
        }
        ASSERT_TRUE(ini.save({}, IniFile::Encoding::AsRead, &error)) << qPrintable(error);
        const QByteArray after = bytesOf(p);
        EXPECT_EQ(after.startsWith("\xEF\xBB\xBF"), c.mark);
        // The other lines as they were.
        EXPECT_TRUE(after.contains(c.bytes.left(c.bytes.indexOf("LastStr="))));
        const IniFile back(p);
        EXPECT_EQ(back.readString("Desktop", "LastStr", {}), QString::fromUtf8(c.value));
        EXPECT_EQ(back.sections(), ini.sections());
    }
    EXPECT_EQ(IniFile(writeFile(dir, cp932)).firstUnsaveable(QString::fromUtf8("ab😀c")), QString::fromUtf8("😀"));
    EXPECT_EQ(IniFile(writeFile(dir, cp932)).firstUnsaveable(QString::fromUtf8("a〜c")), QString::fromUtf8("〜"));
    // Of several values set, the one that makes the file read otherwise is named, not the first.
    IniFile two(writeFile(dir, nick));
    two.writeString("Options", "CodeType", "2");
    two.writeString("Desktop", "LastStr", QString::fromUtf8("逕ｰ荳ｭ"));
    QString error;
    EXPECT_FALSE(two.save({}, IniFile::Encoding::AsRead, &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8("[Desktop] LastStr の値「逕ｰ荳ｭ」"))) << qPrintable(error);
    EXPECT_TRUE(IniFile(writeFile(dir, ascii)).firstUnsaveable(QString::fromUtf8("ab😀c")).isEmpty());
}

// Valid CP932 is never refused where no one can be asked, whatever its half-width katakana sit
// beside, and a Latin-1 letter (no UTF-8) reads as the CP932 it is.
TEST(IniFile, ValidCp932IsNeverRefused) {
    QTemporaryDir dir;
    for (const char* value : {"ｸﾗｽA", "ﾃｽﾄA", "ﾒｰﾙA", "1ﾈﾝAｸﾐ", "ﾅｵA", "ﾐｷB"}) {
        SCOPED_TRACE(value);
        QByteArray b;
        ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8("[Options]\r\nItem=%1\r\n").arg(QString::fromUtf8(value)), b));
        const IniFile ini(writeFile(dir, b));
        ASSERT_FALSE(ini.refused()) << qPrintable(ini.refusalText());
        EXPECT_EQ(ini.readString("Options", "Item", {}), QString::fromUtf8(value));
    }
    const IniFile latin1(writeFile(dir, "[A]\nName=佐藤 美咲\nK=Ren\xE9" "e\n"));
    ASSERT_FALSE(latin1.refused());
    EXPECT_EQ(latin1.readString("A", "K", {}), QString::fromUtf8("Ren馥"));
}

// A save that sets several values leaves out each one the file cannot take and stores the rest;
// the file stays one encoding. A file whose bytes read both ways (ﾅｵA in CP932 is also the UTF-8
// of ŵA) is read by a guess: a value whose bytes would make it read as other text, or hold bytes
// valid in one encoding only, is refused by name with its reason. A UTF-8 file whose kana line
// plainly reads as UTF-8 is no guess, beside a line that reads a little oddly (ñ alone).
TEST(IniFile, AValueTheFileCannotTakeIsLeftOutAndTheRestStored) {
    QTemporaryDir dir;
    QByteArray nick;
    ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8("[Options]\r\nNick=ﾅｵA\r\nCodeType=1\r\n[Desktop]\r\nLastStr=ABC\r\n"), nick));
    const QByteArray kana = QString::fromUtf8("[Options]\nReading=ヤマダ タロウ\nMark=ñ\nCodeType=1\n[Desktop]\nLastStr=ABC\n").toUtf8();
    ASSERT_TRUE(kv::text::validBothWays(kana));
    const struct {
        const char* what;
        QByteArray bytes;
        const char* lastStr;
        const char* extra;    // a key of a section of its own, [Extra] Name
        const char* refused;  // what the refusal of LastStr says; null: stored
        bool utf8;            // the file reads as UTF-8 afterwards
    } cases[] = {
        {"CP932 of ﾅｵA, a value whose CP932 reads as UTF-8", nick, "逕ｰ荳ｭ", "ok",
         "[Desktop] LastStr の値「逕ｰ荳ｭ」を書くと、このファイル（CP932）はほかの文字として読まれてしまうため書けません", false},
        {"CP932 of ﾅｵA, kanji whose CP932 is no UTF-8", nick, "山田", "ok",
         "[Desktop] LastStr の値「山田」を書くと、このファイルは二つの文字コードが混ざったものになりかねないため書けません"
         "（このファイルは CP932 としても UTF-8 としても読めるため CP932 と推測して読んでおり、この値は CP932 でしか読めないバイトになります）。"
         "ファイルを UTF-8（BOM 付き）で保存し直すと書けるようになります。", false},
        {"CP932 of ﾅｵA, the refused value in a section added for it", nick, "XYZ", "逕ｰ荳ｭ", nullptr, false},
        {"UTF-8 of ヤマダ and ñ, kanji", kana, "山田花子", "ok", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString p = writeFile(dir, c.bytes);
        IniFile ini(p);
        ASSERT_FALSE(ini.refused());
        ini.writeString("Options", "CodeType", "2");
        ini.writeString("Desktop", "LastStr", QString::fromUtf8(c.lastStr));
        ini.writeString("Extra", "Name", QString::fromUtf8(c.extra));
        ini.writeString("Options", "BarHeight", "55");
        std::vector<kv::ini::IniFileRefusal> refusals;
        QString error;
        ASSERT_TRUE(ini.saveKeepingRest({}, &refusals, &error)) << qPrintable(error);
        const QByteArray after = bytesOf(p);
        const IniFile back(p);
        ASSERT_FALSE(back.refused());
        EXPECT_EQ(back.readString("Options", "CodeType", {}), "2");
        EXPECT_EQ(back.readString("Options", "BarHeight", {}), "55");
        EXPECT_EQ(back.readString("Options", "Nick", {}), QString::fromUtf8(c.bytes == nick ? "ﾅｵA" : ""));
        EXPECT_EQ(back.readString("Options", "Reading", {}), QString::fromUtf8(c.bytes == kana ? "ヤマダ タロウ" : ""));
        const bool extraRefused = QByteArray(c.extra) != "ok";
        std::vector<std::string> named;
        for (const auto& r : refusals) named.push_back(('[' + r.section + "] " + r.key).toStdString());
        std::vector<std::string> expected;
        if (c.refused) expected.push_back("[Desktop] LastStr");
        if (extraRefused) expected.push_back("[Extra] Name");
        ASSERT_EQ(named, expected);
        if (c.refused) {
            EXPECT_EQ(back.readString("Desktop", "LastStr", {}), "ABC");
            EXPECT_TRUE(refusals[0].reason.contains(QString::fromUtf8(c.refused))) << qPrintable(refusals[0].reason);
        } else {
            EXPECT_EQ(back.readString("Desktop", "LastStr", {}), QString::fromUtf8(c.lastStr));
        }
        // A section added only for a value left out is not written either.
        EXPECT_EQ(back.hasSection("Extra"), !extraRefused);
        // One encoding, as the file was: CP932 that still reads both ways, or UTF-8.
        EXPECT_TRUE(kv::text::readTextAs(after, c.utf8 ? kv::text::TextEncoding::Utf8 : kv::text::TextEncoding::Cp932).ok());
        if (!c.utf8) EXPECT_TRUE(kv::text::validBothWays(after));
        EXPECT_EQ(kv::text::detectEncoding(after), c.utf8 ? kv::text::TextEncoding::Utf8 : kv::text::TextEncoding::Cp932);
    }
}

// A save that would make the file larger than the readers take is refused before anything is
// written, saying so; the file stays as it was and is read the next time.
TEST(IniFile, ASavePastTheReadLimitIsRefusedAndTheFileKept) {
    QTemporaryDir dir;
    QByteArray bytes = "[Options]\r\nCodeType=1\r\n";
    const QByteArray pad = "; " + QByteArray(60, 'x') + "\r\n";
    while (bytes.size() + pad.size() <= IniFile::kMaxFileBytes - 40) bytes += pad;
    const QString p = writeFile(dir, bytes);
    // Up to the limit: written.
    IniFile ini(p);
    ASSERT_FALSE(ini.refused()) << qPrintable(ini.refusalText());
    ini.writeString("Desktop", "LastStr", QString(10, 'A'));
    std::vector<kv::ini::IniFileRefusal> refusals;
    QString error;
    ASSERT_TRUE(ini.saveKeepingRest({}, &refusals, &error)) << qPrintable(error);
    bytes = bytesOf(p);
    ASSERT_LE(bytes.size(), IniFile::kMaxFileBytes);
    // Past it: refused whole, the file as it was.
    IniFile again(p);
    ASSERT_FALSE(again.refused()) << qPrintable(again.refusalText());
    again.writeString("Options", "CodeType", "2");
    again.writeString("Desktop", "LastStr", QString(100, 'B'));
    EXPECT_FALSE(again.saveKeepingRest({}, &refusals, &error));
    EXPECT_TRUE(refusals.empty());
    EXPECT_EQ(bytesOf(p), bytes);
    EXPECT_EQ(error, QString::fromUtf8("書き込むとファイルが %1 バイトになり、読み込める大きさ（%2 バイト）を超えるため書けません。"
                                       "ファイル「%3」は書き換えていません。")
                         .arg(bytes.size() + 90)
                         .arg(IniFile::kMaxFileBytes)
                         .arg(p));
    EXPECT_FALSE(again.save({}, IniFile::Encoding::AsRead, &error));
    EXPECT_EQ(bytesOf(p), bytes);
    EXPECT_EQ(IniFile(p).readString("Options", "CodeType", {}), "1");
}
