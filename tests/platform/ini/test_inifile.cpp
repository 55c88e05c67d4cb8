#include <gtest/gtest.h>

#include <QFile>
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

TEST(IniFile, ReadsCp932AndWritesCp932Crlf) {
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
    kv::text::toCp932(QString::fromUtf8("[LABEL]\r\nL000=氏名\r\nL001=部門\r\n[New]\r\nK=v\r\n"), expect);
    EXPECT_EQ(bytes, expect);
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
