#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/csv/csvfile.h"
#include "platform/text/cp932.h"

using kv::csv::Reader;
using kv::csv::Record;
using kv::csv::Writer;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

QByteArray cp932(const char* utf8) {
    QByteArray b;
    EXPECT_TRUE(kv::text::toCp932(u(utf8), b)) << utf8;
    return b;
}

std::vector<Record> readBytes(const QByteArray& bytes) {
    Reader r;
    r.setData(bytes);
    return r.readAll();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

}  // namespace

// Bytes that are neither CP932 nor UTF-8 refuse the file whole, naming the line of the first.
TEST(CsvReader, BytesThatAreNoTextRefuseTheFile) {
    const std::pair<QByteArray, int> cases[] = {
        {"A,B\r\nC,\x82\xFF\x81\x7F\xFD\r\n", 2},      // a lead byte without its second byte
        {"A,\x93\xFA\r\n\r\nx,\x81\r\n", 3},           // one cut by the line end
        {"A\r\n\"B\r\n\x81\"\r\n", 3},                  // inside a quoted field of line 2
        {"\xEF\xBB\xBF" "A\r\n\xE8\xA1\xA8\xC3\x28\r\n", 2},  // UTF-8 after its mark, broken
        {"\xEF\xBB\xBF\xFF", 1},
        {"A,\x93\xFA\x96\x7B\r\n", 0},                   // CP932 text
        {"A,\xE3\x81\x82,D\r\n", 0},                     // UTF-8 text (あ, no CP932)
    };
    for (const auto& [bytes, line] : cases) {
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        Reader r;
        EXPECT_EQ(r.setData(bytes), line == 0);
        EXPECT_EQ(r.undecodableLine(), line);
        if (line) EXPECT_TRUE(r.readAll().empty());
    }
    // Bytes that read two ways (日 in UTF-8 is 譌･ in CP932), or as UTF-8 cut short, give no
    // record until a reading is chosen.
    for (const QByteArray& twoWays : {QByteArray("A,\xE6\x97\xA5\r\n"), QByteArray("A,田中 花").chopped(1)}) {
        Reader asked;
        EXPECT_FALSE(asked.setData(twoWays));
        EXPECT_EQ(asked.undecodableLine(), 0);
        ASSERT_TRUE(asked.ambiguity());
        EXPECT_TRUE(asked.readAll().empty());
        ASSERT_TRUE(asked.setData(twoWays, kv::text::TextEncoding::Cp932));
        EXPECT_FALSE(asked.ambiguity());
        EXPECT_EQ(asked.readAll().size(), 1u);
    }
    // A file on disk the same.
    QTemporaryDir dir;
    QFile f(dir.filePath("bad.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("A001,\x82\xFF\r\n");
    f.close();
    Reader r;
    EXPECT_FALSE(r.open(f.fileName()));
    EXPECT_EQ(r.undecodableLine(), 1);
    EXPECT_FALSE(r.errorString().isEmpty());
}

// What a line gives, for the lines an import meets; each case is one file of its own.
TEST(CsvReader, FieldsOfALine) {
    struct Case {
        const char* line;
        QStringList fields;
    };
    const Case cases[] = {
        {"A001,山田 表太郎,10,営業部", {"A001", u("山田 表太郎"), "10", u("営業部")}},
        {"表,ソ,能", {u("表"), u("ソ"), u("能")}},                       // second bytes 0x5C
        {"\"Smith, John\",x", {"Smith, John", "x"}},                    // quoted comma
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},                  // doubled quote
        {"a,,c,", {"a", "", "c", ""}},                                  // empty fields
        {"  a ,\t b\t, \"  c  \" ", {"a", "b", "  c  "}},               // blanks around fields
        {"ab\"c,d", {"ab\"c", "d"}},                                    // a quote inside plain text
        {"\"ab\"c,d", {"abc", "d"}},                                    // text after the closing quote
        {"\"\",x", {"", "x"}},
        {"C:\\data\\表.csv", {u("C:\\data\\表.csv")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto recs = readBytes(cp932(c.line) + "\r\n");
        ASSERT_EQ(recs.size(), 1u);
        EXPECT_EQ(recs[0].fields, c.fields);
        EXPECT_EQ(recs[0].line, 1);
        EXPECT_FALSE(recs[0].unterminatedQuote);
    }
}

TEST(CsvReader, OneRecordPerLineWithTrueLineNumbers) {
    // A short line, an empty line in the middle, a quoted line break, mixed line ends and
    // empty lines at the end.
    const QByteArray file = cp932("id,name,x\r\n"
                                  "S1\r\n"
                                  "\r\n"
                                  "S2,\"two\r\nlines\",z\r\n"
                                  "S3,a,b,extra\n"
                                  "S4,c\r"
                                  "S5\r\n"
                                  "\r\n  \r\n\r\n");
    const auto recs = readBytes(file);
    ASSERT_EQ(recs.size(), 7u);
    const int lines[] = {1, 2, 3, 4, 6, 7, 8};
    const qsizetype sizes[] = {3, 1, 0, 3, 4, 2, 1};
    for (size_t i = 0; i < recs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recs[i].line, lines[i]);
        EXPECT_EQ(recs[i].size(), sizes[i]);
    }
    EXPECT_TRUE(recs[2].isEmpty());
    EXPECT_EQ(recs[1].field(0), "S1");
    EXPECT_EQ(recs[1].field(2), "");  // missing fields read as empty
    EXPECT_EQ(recs[3].field(1), "two\r\nlines");
    EXPECT_EQ(recs[4].field(3), "extra");

    // Without a final line end the last line is still a record; a lone line end is no record.
    EXPECT_EQ(readBytes("a,b\r\nc,d").size(), 2u);
    EXPECT_EQ(readBytes("a,b\r\n").size(), 1u);
    EXPECT_EQ(readBytes("\r\n").size(), 0u);
    EXPECT_EQ(readBytes(" \t\r\n\n").size(), 0u);
    // Many empty lines are read in one pass (no look-ahead over the rest for each of them).
    const auto spaced = readBytes(QByteArray(200000, '\n') + "last");
    ASSERT_EQ(spaced.size(), 200001u);
    EXPECT_EQ(spaced.back().line, 200001);
    EXPECT_EQ(spaced.back().field(0), "last");
    EXPECT_EQ(readBytes("").size(), 0u);
}

TEST(CsvReader, AnUnclosedQuoteIsReported) {
    const auto recs = readBytes("a,b\r\nc,\"open\r\nd,e\r\n");
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_FALSE(recs[0].unterminatedQuote);
    EXPECT_TRUE(recs[1].unterminatedQuote);
    EXPECT_EQ(recs[1].line, 2);
}

TEST(CsvReader, ReadsUtf8WithAndWithoutBomAndCp932) {
    const QByteArray utf8 = u("ID,氏名\r\nA1,表示 花子\r\n").toUtf8();
    for (const QByteArray& bytes : {utf8, QByteArray("\xEF\xBB\xBF") + utf8, cp932("ID,氏名\r\nA1,表示 花子\r\n")}) {
        const auto recs = readBytes(bytes);
        ASSERT_EQ(recs.size(), 2u);
        EXPECT_EQ(recs[0].fields, QStringList({"ID", u("氏名")}));  // no BOM left in the first field
        EXPECT_EQ(recs[1].fields, QStringList({"A1", u("表示 花子")}));
    }
}

// A byte that is no CP932 character, and a lead byte the file ends on, are never read as
// replacement characters.
TEST(CsvReader, BytesThatAreNoCp932CharacterAreNeverReplacementCharacters) {
    for (const auto& [bytes, line] : {std::pair{cp932("表,") + "\xFF,b\r\nx,y", 1}, std::pair{cp932("表,b\r\nx,") + "\x95", 2}}) {
        Reader r;
        EXPECT_FALSE(r.setData(bytes));
        EXPECT_EQ(r.undecodableLine(), line);
        EXPECT_TRUE(r.readAll().empty());
    }
}

TEST(CsvReader, ReadsWhatPythonsCsvModuleWritesInCp932) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString minimal = dir.filePath("minimal.csv"), all = dir.filePath("all.csv");
    const char* script = R"PY(
import csv, sys
rows = [["ID", "氏名", "所属", "メモ"],
        ["A001", "山田 表太郎", "1,2組", 'あだ名は"ヒョウ"'],
        ["b002", "佐藤 ～花子①", "", "C:\\表\\ソ"],
        [" x ", "line\nbreak", "ｶﾀｶﾅ", ""]]
for path, quoting in ((sys.argv[1], csv.QUOTE_MINIMAL), (sys.argv[2], csv.QUOTE_ALL)):
    with open(path, "w", encoding="cp932", newline="") as f:
        csv.writer(f, quoting=quoting).writerows(rows)
)PY";
    QProcess py;
    py.start("/usr/bin/python3", {"-c", script, minimal, all});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

    const std::vector<QStringList> expected = {
        {"ID", u("氏名"), u("所属"), u("メモ")},
        {"A001", u("山田 表太郎"), u("1,2組"), u("あだ名は\"ヒョウ\"")},
        {"b002", u("佐藤 ～花子①"), "", u("C:\\表\\ソ")},
        {" x ", "line\nbreak", u("ｶﾀｶﾅ"), ""},
    };
    for (const QString& path : {minimal, all}) {
        SCOPED_TRACE(path.toStdString());
        // Blanks around a bare field are dropped, as older files were read; Python leaves " x "
        // bare unless told to quote everything.
        std::vector<QStringList> want = expected;
        if (path == minimal) want[3][0] = "x";
        Reader r;
        ASSERT_TRUE(r.open(path));
        const auto recs = r.readAll();
        ASSERT_EQ(recs.size(), expected.size());
        for (size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(recs[i].fields, want[i]);
        EXPECT_EQ(recs[3].line, 4);
    }
    EXPECT_TRUE(fileBytes(minimal).contains("\r\nA001,"));
    EXPECT_TRUE(fileBytes(all).contains("\r\n\"A001\","));
}

TEST(CsvWriter, WritesCp932WithCrlfAndQuotesOnlyWhereNeeded) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    Writer w(path);
    ASSERT_TRUE(w.open());
    EXPECT_TRUE(w.writeHeader({"ID", u("氏名"), u("所属,名")}));
    EXPECT_TRUE(w.writeRecord({"A001", u("山田 表太郎"), "1,2", "say \"hi\"", "", "2024/01/05"}));
    EXPECT_TRUE(w.writeRecord({" lead", "trail ", "two\r\nlines", "-"}));
    EXPECT_TRUE(w.writeRecord({}));
    ASSERT_TRUE(w.commit()) << w.errorString().toStdString();

    const QByteArray expected = cp932("[ID],[氏名],\"[所属,名]\"\r\n"
                                      "A001,山田 表太郎,\"1,2\",\"say \"\"hi\"\"\",,2024/01/05\r\n"
                                      "\" lead\",\"trail \",\"two\r\nlines\",-\r\n"
                                      "\r\n");
    EXPECT_EQ(fileBytes(path), expected);
    EXPECT_TRUE(fileBytes(path).contains("\r\nA001,\x8E\x52\x93\x63 \x95\x5C"));  // 山田 表 in CP932
}

TEST(CsvWriter, WhatItWritesReadsBackUnchanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("round.csv");
    const std::vector<QStringList> rows = {
        {"[ID]", u("[氏名]"), u("[備考]")},
        {"A001", u("表 ソ 能 十 予"), u("カンマ,と\"引用符\"")},
        {"", " ", u("　全角空白　")},
        {"\"", ",", "\"\""},
        {u("ｱｲｳ～①"), "a\nb", "C:\\x\\"},
    };
    Writer w(path);
    ASSERT_TRUE(w.open());
    for (const QStringList& row : rows) ASSERT_TRUE(w.writeRecord(row));
    ASSERT_TRUE(w.commit());

    Reader r;
    ASSERT_TRUE(r.open(path));
    const auto recs = r.readAll();
    ASSERT_EQ(recs.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(recs[i].fields, rows[i]);
}

TEST(CsvWriter, ACharacterWithoutCp932FormFailsAndLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\r\n");
    }
    Writer w(path);
    ASSERT_TRUE(w.open());
    // Enough records before the bad one that some are already on their way to the disk.
    for (int i = 0; i < 6000; ++i) EXPECT_TRUE(w.writeRecord({QString::number(i), u("山田 表太郎"), "x"}));
    w.writeRecord({"c", u("笑😀")});
    w.writeRecord({"d"});
    EXPECT_FALSE(w.commit());
    EXPECT_TRUE(w.errorString().contains("record 6001")) << w.errorString().toStdString();
    EXPECT_TRUE(w.errorString().contains(u("😀")));
    EXPECT_EQ(fileBytes(path), QByteArray("old\r\n"));
    EXPECT_FALSE(w.writeRecord({"e"}));
}

TEST(CsvFiles, MissingFileOrFolderIsReported) {
    QTemporaryDir dir;
    Reader r;
    EXPECT_FALSE(r.open(dir.filePath("none.csv")));
    EXPECT_FALSE(r.errorString().isEmpty());

    Writer w(dir.filePath("no/such/folder/out.csv"));
    EXPECT_FALSE(w.open());
    EXPECT_FALSE(w.writeRecord({"a"}));
    EXPECT_FALSE(w.commit());
    EXPECT_FALSE(w.errorString().isEmpty());
    EXPECT_FALSE(QDir(dir.filePath("no")).exists());
}
