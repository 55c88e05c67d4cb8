// The people CSV import and export without a screen.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <latch>
#include <optional>
#include <thread>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "main/data/Session.h"
#include "main/register/PeopleCsv.h"
#include "platform/text/cp932.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/QtPrint.h"
#include "main/data/RawSql.h"

namespace {

const QString kFixture = QStringLiteral(KELVARA_SOURCE_DIR "/tests/register/fixtures/people_cp932.csv");

class PeopleCsvTest : public regtest::RegisterFixture {
protected:
    kp::Outcome import(const QString& path, bool skipFirst, bool replace, const QString& login = "ADMIN") {
        return kp::PeopleCsv(kp::Db(), kp::VisibleDepartments(kp::Db(), login)).Import(path, skipFirst, replace);
    }
    QString write(const QString& name, const QByteArray& bytes) { return writeFile(name, bytes); }
    QString writeCp932(const QString& name, const QString& text) { return write(name, kv::text::toCp932Lossy(text)); }
    static QString line(const QString& id, const QString& name, const QString& dept, const QString& rest = {}) {
        QStringList f{id, name, dept};
        for (int i = 3; i < kp::PeopleCsv::kFields; ++i) f << QString();
        const QStringList extra = rest.split(',');
        if (!rest.isEmpty())
            for (int i = 0; i < extra.size(); ++i) f[3 + i] = extra[i];
        return f.join(',') + "\r\n";
    }
    // The 20 grid texts of every person, by ID.
    std::vector<QStringList> listed() {
        kp::PeopleRegister reg(kp::Db());
        reg.LoadDepartments("ADMIN");
        QStringList every;
        for (const QString& entry : reg.DeptEntries()) every << kp::ListEntryCode(entry);
        std::vector<QStringList> rows = reg.Search({}, {}, every, true);
        std::sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) { return a[0] < b[0]; });
        return rows;
    }
};

TEST_F(PeopleCsvTest, ReadsACp932FileWrittenByPythonsCsvModule) {
    const kp::Outcome o = import(kFixture, true, false);
    EXPECT_EQ(o.messages, QStringList{kp::MsgText(24)});
    EXPECT_EQ(people(), 6);
    EXPECT_EQ(field("P100", "ID"), "P100");  // stored upper-cased
    EXPECT_EQ(field("P100", "Name"), "表田 太郎");
    EXPECT_EQ(field("P100", "Addr"), "東京都港区1-2, 表参道ビル");
    EXPECT_EQ(field("P100", "Memo1"), "表");
    EXPECT_EQ(field("P100", "Memo2"), "ソ連");
    EXPECT_EQ(field("P100", "Birthday"), "2010/04/05");
    EXPECT_EQ(field("P100", "Memo4"), "12");
    EXPECT_EQ(field("P100", "Memo5"), "3.5");
    EXPECT_EQ(field("P100", "stamp"), "7");
    EXPECT_EQ(field("P100", "bora"), kp::LabelText(184));
    EXPECT_EQ(field("P101", "Memo4"), "0");        // an empty number is 0
    EXPECT_EQ(field("P101", "Birthday"), "");
    EXPECT_TRUE(kp::RawSql(kp::Db()).query("SELECT 1 FROM personal WHERE ID = 'P101' AND Mail IS NULL AND stamp IS NULL").size() == 1);
    EXPECT_EQ(field("P102", "Name"), "\"引用\" 次郎");
    EXPECT_EQ(field("P102", "Memo4"), "-4");
}

TEST_F(PeopleCsvTest, ReadsUtf8WithAndWithoutByteOrderMark) {
    const QString text = line("U1", "表 ソ", "D01") + line("U2", "能 予", "D02");
    for (const QByteArray& start : {QByteArray("\xEF\xBB\xBF"), QByteArray()}) {
        kp::RawSql(kp::Db()).execute("DELETE FROM personal WHERE ID LIKE 'U%'");
        const kp::Outcome o = import(write("u.csv", start + text.toUtf8()), false, false);
        EXPECT_TRUE(o.done) << o.messages.join('/').toStdString();
        EXPECT_EQ(field("U1", "Name"), "表 ソ") << start.size();
        EXPECT_EQ(field("U2", "Name"), "能 予");
    }
}

TEST_F(PeopleCsvTest, ExportThenImportGivesTheSameRows) {
    kp::RawSql(kp::Db()).execute("DELETE FROM personal WHERE ID = 'C003'");  // no department: not importable
    kp::RawSql(kp::Db()).execute("UPDATE personal SET Memo4 = 0, Memo5 = 0");  // an empty memo number comes back as 0
    ASSERT_TRUE(import(kFixture, true, false).done);
    const std::vector<QStringList> before = listed();
    const QString out = dir.filePath("out.csv");
    const kp::Outcome e = kp::PeopleCsv::Export(out, kp::PeopleRegister::Titles(), before, [](const QString&) { return true; });
    ASSERT_EQ(e.messages, QStringList{kp::MsgText(17)});
    kp::RawSql(kp::Db()).execute("DELETE FROM personal");
    ASSERT_EQ(import(out, true, false).messages, QStringList{kp::MsgText(24)});
    EXPECT_EQ(listed(), before);
}

TEST_F(PeopleCsvTest, ExportWritesHeaderQuotesAndCp932Lines) {
    std::vector<QStringList> rows;
    QStringList r(kp::PeopleCsv::kFields);
    r[0] = "X1";
    r[1] = "表, 一";
    r[4] = "ひ/ろ";
    r[6] = "2001/02/03";
    r[11] = "say \"表\"";
    rows.push_back(r);
    const QString out = dir.filePath("x.csv");
    ASSERT_TRUE(kp::PeopleCsv::Export(out, kp::PeopleRegister::Titles(), rows, [](const QString&) { return true; }).done);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = kv::text::fromCp932(f.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("[" + kp::LabelText(0) + "],[" + kp::LabelText(14) + "],"));
    EXPECT_EQ(lines[1], "X1,\"表, 一\",,,ひろ,,2001/02/03,,,,,\"say \"\"表\"\"\",,,,,,,,");
    EXPECT_EQ(lines[2], "");
    // Nobody listed: the header line alone.
    ASSERT_TRUE(kp::PeopleCsv::Export(out, kp::PeopleRegister::Titles(), {}, [](const QString&) { return true; }).done);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(kv::text::fromCp932(f.readAll()).split("\r\n"), (QStringList{lines[0], ""}));
}

// An export goes where the user chose, to be handed on: it gets the mode the user's umask
// gives, a new file and one written over alike.
TEST_F(PeopleCsvTest, TheExportFollowsTheUsersUmask) {
    const QString out = dir.filePath("people.csv");
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(027)}) {
        SCOPED_TRACE(mask);
        QFile::remove(out);
        const mode_t before = umask(mask);
        const bool done = kp::PeopleCsv::Export(out, kp::PeopleRegister::Titles(), {}, [](const QString&) { return true; }).done;
        umask(before);
        ASSERT_TRUE(done);
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(out).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    }
}

TEST_F(PeopleCsvTest, ExportRefusals) {
    const QString existing = write("old.csv", "old");
    int asked = 0;
    auto no = [&](const QString& q) { ++asked; EXPECT_EQ(q, kp::MsgText(19)); return false; };
    EXPECT_TRUE(kp::PeopleCsv::Export(existing, kp::PeopleRegister::Titles(), {}, no).messages.isEmpty());
    EXPECT_EQ(asked, 1);
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    auto yes = [](const QString&) { return true; };
    for (const QString& path : {QString("nofolder.csv"), dir.filePath("missing/x.csv")})
        EXPECT_EQ(kp::PeopleCsv::Export(path, kp::PeopleRegister::Titles(), {}, yes).messages,
                  QStringList{kp::MsgText(18)}) << path.toStdString();
    // A file that cannot be written: told in words, the technical reason logged, nothing lost.
    const QString folder = dir.filePath("taken");
    QDir().mkpath(folder);
    const kp::Outcome o = kp::PeopleCsv::Export(folder, kp::PeopleRegister::Titles(), {}, yes);
    EXPECT_FALSE(o.done);
    EXPECT_EQ(o.messages, QStringList{kp::MsgText(30) + "\r\n" + QString::fromUtf8("ファイルに書き込めません：") + folder});
    EXPECT_TRUE(log().contains("people export: ")) << log().toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    f.seek(0);
    EXPECT_EQ(f.readAll(), "old");
}

// Characters CP932 cannot hold: the question names the people, no writes nothing, yes writes
// UTF-8 after a byte-order mark.
TEST_F(PeopleCsvTest, ExportAsksBeforeWritingUtf8) {
    std::vector<QStringList> rows;
    for (const char* name : {"𠮷田 一", "山田 二", "笑 😀"}) {
        QStringList r(kp::PeopleCsv::kFields);
        r[0] = QString("X%1").arg(rows.size() + 1);
        r[1] = QString::fromUtf8(name);
        rows.push_back(r);
    }
    for (int i = 0; i < 12; ++i) rows.push_back(rows[0]);
    const QString question = kp::PeopleCsv::Utf8Question(kp::PeopleRegister::Titles().join(','), rows);
    const QStringList lines = question.split("\r\n");
    ASSERT_EQ(lines.size(), 1 + 10 + 1 + 1);
    EXPECT_EQ(lines[1], QString::fromUtf8("X1 𠮷田 一「𠮷」"));
    EXPECT_EQ(lines[2], QString::fromUtf8("X3 笑 😀「😀」"));
    EXPECT_EQ(lines[11], QString::fromUtf8("ほか 4 人（すべての人は日次ログにあります）"));
    EXPECT_TRUE(kp::PeopleCsv::Utf8Question(kp::PeopleRegister::Titles().join(','), {rows[1]}).isEmpty());

    const QString out = dir.filePath("u.csv");
    QStringList asked;
    bool yes = false;
    const auto confirm = [&](const QString& q) {
        asked << q;
        return yes;
    };
    EXPECT_TRUE(kp::PeopleCsv::Export(out, kp::PeopleRegister::Titles(), rows, confirm).messages.isEmpty());
    EXPECT_EQ(asked, QStringList{question});
    EXPECT_FALSE(QFile::exists(out));
    // The box shows ten; every one of the fourteen is in the daily log, by ID (the log is CP932,
    // so the characters themselves show as "?" there).
    const QString logged = log();
    EXPECT_TRUE(logged.contains(QString::fromUtf8("people export: Shift_JIS（CP932）で書けない文字がある人: X1 ")))
        << logged.toStdString();
    EXPECT_EQ(logged.count(QString::fromUtf8("X1 ?田 一「?」")), 13) << logged.toStdString();
    EXPECT_EQ(logged.count(QString::fromUtf8("X3 笑 ?「?」")), 1) << logged.toStdString();
    yes = true;
    EXPECT_EQ(kp::PeopleCsv::Export(out, kp::PeopleRegister::Titles(), rows, confirm).messages, QStringList{kp::MsgText(17)});
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF[" + kp::LabelText(0).toUtf8() + "]"));
    EXPECT_TRUE(bytes.contains(QString::fromUtf8("\r\nX3,笑 😀,").toUtf8()));
}

TEST_F(PeopleCsvTest, SkipOrReplaceARegisteredPerson) {
    // a001 is A001 in another letter case; N1 comes twice in the file.
    const QString text = line("a001", "Alice New", "D02") + line("N1", "First", "D01") + line("N1", "Second", "D03");
    const QString path = writeCp932("r.csv", text);
    ASSERT_TRUE(import(path, false, false).done);
    EXPECT_EQ(field("A001", "Name"), "Alice Abe");
    EXPECT_EQ(field("N1", "Name"), "First");
    EXPECT_EQ(people(), 4);
    ASSERT_TRUE(import(path, false, true).done);
    EXPECT_EQ(field("A001", "Name"), "Alice New");
    EXPECT_EQ(field("A001", "Dept"), "D02");
    EXPECT_EQ(field("N1", "Name"), "Second");
    EXPECT_EQ(people(), 4);
    // A person whose department row is gone is still found by the ID: never inserted twice.
    ASSERT_TRUE(import(writeCp932("c.csv", line("C003", "Carol Two", "D01")), false, false).done);
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT Name FROM personal WHERE ID = 'C003'").size(), 1u);
    EXPECT_EQ(field("C003", "Name"), "Carol Cho");
}

// What the import wrote leaves the log as it ends (as after the stay import), not at the close.
TEST_F(PeopleCsvTest, TheLogIsEmptiedWhenTheImportEnds) {
    const QString wal = kp::Db().file() + QStringLiteral("-wal");
    ASSERT_TRUE(import(kFixture, true, false).done);
    EXPECT_TRUE(QFileInfo::exists(wal));
    EXPECT_EQ(QFileInfo(wal).size(), 0) << "the log kept what the import wrote";
}

TEST_F(PeopleCsvTest, AnOperatorImportsOnlyIntoTheirDepartments) {
    // CLERK sees D02 only.
    ASSERT_TRUE(import(writeCp932("ok.csv", line("K1", "Kay", "D02")), false, false, "CLERK").done);
    const QString before = dump();
    const kp::Outcome other = import(writeCp932("d1.csv", line("K2", "Kim", "D01")), false, false, "CLERK");
    ASSERT_EQ(other.messages.size(), 1);
    EXPECT_TRUE(other.messages[0].contains(kp::LabelText(1))) << other.messages[0].toStdString();
    // B002 is CLERK's, A001 is not: a replace may take the first, never the second.
    const QString both = line("B002", "Bob New", "D02") + line("A001", "Taken", "D02");
    const kp::Outcome replace = import(writeCp932("rep.csv", both), false, true, "CLERK");
    ASSERT_EQ(replace.messages.size(), 1);
    EXPECT_TRUE(replace.messages[0].contains(QString::fromUtf8("2件目"))) << replace.messages[0].toStdString();
    EXPECT_EQ(dump(), before);
    // Without replace the same file passes A001 over and changes B002 not at all.
    EXPECT_TRUE(import(writeCp932("rep.csv", both), false, false, "CLERK").done);
    EXPECT_EQ(dump(), before);
}

struct BadRecord {
    const char* what;
    QString record;     // the 10th record of the file
    int field;          // the field the message names, from 0
    const char* word;   // the item word the message adds, if any
    bool general;       // told as a failure (entry 30) rather than a refused record
    bool utf8 = false;  // the file is UTF-8 (its text has characters CP932 cannot hold)
};

TEST_F(PeopleCsvTest, ABadTenthRecordLeavesTheTablesAsTheyWere) {
    kp::RawSql(kp::Db()).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('A001', '2026/01/01 09:00:00', NULL, 'x', 0, 't')");
    auto rec = [](const QString& extra) { return line("Z10", "Zed", "D01", extra); };
    const std::vector<BadRecord> cases = {
        {"no ID", line("", "Zed", "D01"), 0, "", false},
        {"no name", line("Z10", "", "D01"), 1, "", false},
        {"no department", line("Z10", "Zed", ""), 2, "", false},
        {"birthday not a date", rec(",,,2024.13.01"), 6, "日付", false},
        {"birthday past month end", rec(",,,2023/2/29"), 6, "日付", false},
        {"sex", rec(",,,,male"), 7, "性別", false},
        {"mail notice", rec(",,,,,,,,,,,,,yes"), 16, "メール通知", false},
        {"honorific position", rec(",,,,,,,,,,,,,,,後"), 18, "敬称位置", false},
        {"mail address with a line break", rec(",,\"a@b.test\r\nRCPT TO:<x@b.test>\""), 5,
         "メールアドレスに改行が含まれています: a@b.test??RCPT TO:<x@b.test>", false},
        {"second mail address with a bracket", rec(",,a@b.test; c<d@b.test"), 5,
         "メールアドレスに \"<\" や \">\" は使えません: c<d@b.test", false},
        {"memo 4", rec(",,,,,,,,,,,abc"), 14, "数値", false},
        {"memo 5", rec(",,,,,,,,,,,,abc"), 15, "数値", false},
        {"points not whole", rec(",,,,,,,,,,,,,,,,1.5"), 19, "整数", false},
        {"points as SQL", rec(",,,,,,,,,,,,,,,,0); DROP TABLE inout; --"), 19, "整数", false},
        {"unknown department", line("Z10", "Zed", "D99"), 2, "グループ", false},
        {"ID of blanks only", line("\"  \u3000 \"", "Zed", "D01"), 0, "", false},
        {"ID longer than its box", line(QString(21, 'Z'), "Zed", "D01"), 0, "20文字まで", false},
        {"name longer than its box", line("Z10", QString(51, QChar(0x3042)), "D01"), 1, "50文字まで", false},
        {"memo 1 longer than its box", rec(",,,,,,,,ABCDEFGHIJKLMNOP"), 11, "15文字まで", false},
        {"memo 1 of sixteen characters beyond the BMP", rec(",,,,,,,," + QString::fromUtf8("𠮷").repeated(16)), 11,
         "15文字まで", false, true},
        {"telephone 2 longer than its box", rec(",,,,,,,03-1234-5678-9"), 10, "13文字まで", false},
        {"memo 4 number longer than its box", rec(",,,,,,,,,,,12345678901"), 14, "10文字まで", false},
        {"memo 5 number that reads back longer", rec(",,,,,,,,,,,,.123456789"), 15, "10文字まで", false},
        {"NUL in a name", line("Z10", QString("Ze") + QChar(0) + "d", "D01"), 1, "使えない文字 U+0000", false},
        {"ESC and BEL in a name", line("Z10", "Z\x1b[5m\a", "D01"), 1, "使えない文字 U+001B", false},
        {"zero-width space after the ID", line(QString("H004") + QChar(0x200B), "Zed", "D01"), 0,
         "使えない文字 U+200B", false, true},
        {"right-to-left override in the address", rec(",,,,," + QString(QChar(0x202E)) + "Tokyo"), 8,
         "使えない文字 U+202E", false, true},
        {"address longer than its box", rec(",,,,," + QString(256, 'a')), 8, "255文字まで", false},
        {"title longer than its box", rec(",,,,,,,,,,,,,,Honourable1"), 17, "10文字まで", false},
        {"short record", "Z10,Zed,D01\r\n", -1, "", true},
        {"long record", line("Z10", "Zed", "D01").trimmed() + ",x\r\n", -1, "", true},
        {"quote left open", "Z10,\"Zed,D01\r\n", -1, "", true},
    };
    const QString before = dump();
    for (const BadRecord& c : cases) {
        QString text;
        for (int i = 1; i <= 9; ++i) text += line(QString("G%1").arg(i), "Good", "D02");
        text += c.record + line("G11", "Good", "D02");
        // UTF-8 after a mark: without one, some of these bytes are CP932 too and asked about.
        const kp::Outcome o = import(c.utf8 ? write("bad.csv", "\xEF\xBB\xBF" + text.toUtf8()) : writeCp932("bad.csv", text), false, true);
        EXPECT_FALSE(o.done) << c.what;
        ASSERT_EQ(o.messages.size(), 1) << c.what;
        const QString m = o.messages[0];
        EXPECT_TRUE(m.startsWith(kp::MsgText(c.general ? 30 : 31) + "\r\n")) << c.what << ": " << m.toStdString();
        EXPECT_TRUE(m.contains(QString::fromUtf8("10件目（10行目）"))) << c.what << ": " << m.toStdString();
        if (c.field >= 0)
            EXPECT_TRUE(m.contains(kp::PeopleRegister::Titles()[c.field] + (*c.word ? QString::fromUtf8("（%1）").arg(QString::fromUtf8(c.word)) : QString())))
                << c.what << ": " << m.toStdString();
        EXPECT_EQ(dump(), before) << c.what;
    }
}

// Bytes that are neither CP932 nor UTF-8 are refused with the whole file, naming their line: never
// stored as replacement characters.
TEST_F(PeopleCsvTest, BytesThatAreNoTextRefuseTheWholeFile) {
    struct Case {
        const char* what;
        QByteArray start;  // what comes before the nine good records
        QByteArray bad;    // the tenth record
    };
    // The name field of the record holds 82 FF 81 7F FD.
    const QByteArray badName = "Z10,\x82\xFF\x81\x7F\xFD" + line("", "", "D01").toLatin1().mid(1);
    const Case cases[] = {
        {"CP932 with no character at 82 FF", {}, badName},
        {"a lead byte before the line end", {}, "Z10,Zed\x81\r\n"},
        {"UTF-8 after its byte-order mark, broken", "\xEF\xBB\xBF", "Z10,Z\xC3\x28" "d,D01\r\n"},
    };
    const QString before = dump();
    for (const Case& c : cases) {
        QByteArray bytes = c.start;
        for (int i = 1; i <= 9; ++i) bytes += line(QString("G%1").arg(i), QString::fromUtf8("良子"), "D02").toUtf8();
        if (c.start.isEmpty()) bytes = kv::text::toCp932Lossy(QString::fromUtf8(bytes));
        bytes += c.bad + kv::text::toCp932Lossy(line("G11", "Good", "D02"));
        const kp::Outcome o = import(write("bytes.csv", bytes), false, true);
        EXPECT_FALSE(o.done) << c.what;
        EXPECT_EQ(o.messages, QStringList{kp::ErrorText(QString::fromUtf8(
                                  "10行目に文字として読めないバイトがあります（CP932 でも UTF-8 でもありません）。"))})
            << c.what;
        EXPECT_EQ(dump(), before) << c.what;
    }
}

// A limit is a count of characters: one beyond the basic plane (two UTF-16 units) is one.
TEST_F(PeopleCsvTest, LimitsCountCharactersNotUtf16Units) {
    const QString wide = QString::fromUtf8("𠮷");
    const QString name = wide.repeated(50), memo1 = wide.repeated(15);
    // After a mark: without one, these bytes are CP932 too (ｮｷ after a private-use character).
    const kp::Outcome o = import(write("wide.csv", "\xEF\xBB\xBF" + line("W1", name, "D01", ",,,,,,,," + memo1).toUtf8()), false, false);
    EXPECT_EQ(o.messages, QStringList{kp::MsgText(24)});
    EXPECT_EQ(field("W1", "Name"), name);
    EXPECT_EQ(field("W1", "Memo1"), memo1);
}

// A file without a person is told, never "registered": nothing is stored.
TEST_F(PeopleCsvTest, AFileWithoutAPersonSaysNothingWasImported) {
    const struct {
        const char* what;
        QByteArray bytes;
        bool skipFirst;
    } cases[] = {
        {"0 bytes", "", false},
        {"0 bytes, header skipped", "", true},
        {"byte-order mark alone", "\xEF\xBB\xBF", false},
        {"empty lines", "\r\n\r\n\n", false},
        {"header alone", kv::text::toCp932Lossy(QString::fromUtf8("[ID],[氏名],[グループ]\r\n")), true},
        {"header alone, no line end", "ID,Name", true},
        {"header and empty lines", "ID,Name\r\n\r\n", true},
    };
    const QString before = dump();
    for (const auto& c : cases) {
        const kp::Outcome o = import(write("empty.csv", c.bytes), c.skipFirst, true);
        EXPECT_EQ(o.messages, QStringList{kp::PeopleCsv::EmptyFileText()}) << c.what;
        EXPECT_FALSE(o.done) << c.what;
        EXPECT_EQ(dump(), before) << c.what;
    }
}

// Short files where CP932 and UTF-8 meet. A file valid both ways that reads differently is asked
// about with both readings of the line, whichever looks likelier, and stored only as chosen;
// cancelling stores nothing. One valid one way only is stored as typed without a question, but
// for UTF-8 broken in a few places (cut short, a Latin-1 name among UTF-8 ones), asked about with
// only CP932 to choose: valid CP932 as it may be (菴占陸 鄒主調), it is never stored so unasked.
TEST_F(PeopleCsvTest, EachEncodingIsStoredAsTypedOrAskedAbout) {
    const auto cp932 = [](const QString& text) {
        QByteArray b;
        EXPECT_TRUE(kv::text::toCp932(text, b));
        return b;
    };
    const QString latin1Renee = QString::fromLatin1("Ren\xE9" "e Martin");
    const QByteArray brokenUtf8 = line("U01", QString::fromUtf8("佐藤 美咲"), "D01").toUtf8() +
                                  line("U02", "Jane Doe", "D02").toUtf8() + line("U03", latin1Renee, "D01").toLatin1();
    enum Answer { NotAsked, Cp932, Utf8, Cancel };
    enum Offered { None, Both, Cp932Only };
    const struct {
        const char* what;
        QByteArray bytes;
        Answer answer;     // what the clerk answers when asked
        Offered offered;   // whether asked, and the readings offered
        int line;          // of the question
        const char* name;  // stored under U01; null: nothing stored
    } cases[] = {
        {"ﾅｵA in CP932 (C5 B5 41, also the UTF-8 of ŵA)", cp932(line("U01", QString::fromUtf8("ﾅｵA"), "D01")), Cp932, Both, 1, "ﾅｵA"},
        {"ﾄｼK in CP932 (ļK), cancelled", cp932(line("U01", QString::fromUtf8("ﾄｼK"), "D01")), Cancel, Both, 1, nullptr},
        {"莉子 in CP932 (从q)", cp932(line("U01", QString::fromUtf8("莉子"), "D01")), Cp932, Both, 1, "莉子"},
        {"齋藤 in UTF-8 (鮨玖陸)", line("U01", QString::fromUtf8("齋藤"), "D01").toUtf8(), Utf8, Both, 1, "齋藤"},
        {"林A in UTF-8 (譫輸)", line("U01", QString::fromUtf8("林A"), "D01").toUtf8(), Utf8, Both, 1, "林A"},
        {"Müller in UTF-8 (Mﾃｼller)", line("U01", QString::fromUtf8("Müller"), "D01").toUtf8(), Utf8, Both, 1, "Müller"},
        {"ｸﾗｽA in CP932 (no UTF-8)", cp932(line("U01", QString::fromUtf8("ｸﾗｽA"), "D01")), NotAsked, None, 0, "ｸﾗｽA"},
        {"1ﾈﾝAｸﾐ in CP932 (no UTF-8)", cp932(line("U01", QString::fromUtf8("1ﾈﾝAｸﾐ"), "D01")), NotAsked, None, 0, "1ﾈﾝAｸﾐ"},
        {"後藤 莉子 in CP932", cp932(line("U01", QString::fromUtf8("後藤 莉子"), "D01")), NotAsked, None, 0, "後藤 莉子"},
        {"渡邉みゆき in CP932", cp932(line("U01", QString::fromUtf8("渡邉みゆき"), "D01")), NotAsked, None, 0, "渡邉みゆき"},
        {"後藤 莉子 in UTF-8", line("U01", QString::fromUtf8("後藤 莉子"), "D01").toUtf8(), NotAsked, None, 0, "後藤 莉子"},
        {"UTF-8 cut short, cancelled", QByteArray("U01,田中 花").chopped(1), Cancel, Cp932Only, 1, nullptr},
        {"Latin-1 on line 3, cancelled", brokenUtf8, Cancel, Cp932Only, 3, nullptr},
        {"Latin-1 on line 3, read as CP932 on request", brokenUtf8, Cp932, Cp932Only, 3, "菴占陸 鄒主調"},
    };
    const QString before = dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kp::RawSql(kp::Db()).execute("DELETE FROM personal WHERE ID LIKE 'U0%'");
        std::optional<kv::text::Ambiguity> asked;
        const kp::Outcome o = kp::PeopleCsv(kp::Db(), kp::VisibleDepartments(kp::Db(), "ADMIN"))
                                  .Import(write("short.csv", c.bytes), false, true, {},
                                          [&](const kv::text::Ambiguity& a) -> std::optional<kv::text::TextEncoding> {
                                              asked = a;
                                              if (c.answer == Cp932) return kv::text::TextEncoding::Cp932;
                                              if (c.answer == Utf8) return kv::text::TextEncoding::Utf8;
                                              return std::nullopt;
                                          });
        ASSERT_EQ(asked.has_value(), c.offered != None);
        if (asked) {
            EXPECT_EQ(asked->line, c.line);
            // Only CP932 can be chosen where the UTF-8 is broken.
            EXPECT_EQ(asked->utf8Valid, c.offered == Both);
            EXPECT_EQ(asked->utf8.contains(QChar(0xFFFD)), c.offered == Cp932Only);
            EXPECT_NE(asked->cp932, asked->utf8);
        }
        if (!c.name) {
            EXPECT_TRUE(o.messages.isEmpty()) << qPrintable(o.messages.join('|'));
            EXPECT_EQ(dump(), before);
            continue;
        }
        EXPECT_EQ(o.messages, QStringList{kp::MsgText(24)});
        EXPECT_EQ(field("U01", "Name"), QString::fromUtf8(c.name));
    }
    // Without anyone to ask, the file is refused showing both readings, and nothing is stored.
    kp::RawSql(kp::Db()).execute("DELETE FROM personal WHERE ID LIKE 'U0%'");
    const kp::Outcome o = import(write("broken-utf8.csv", brokenUtf8), false, true);
    EXPECT_FALSE(o.done);
    ASSERT_EQ(o.messages.size(), 1);
    EXPECT_TRUE(o.messages[0].contains(QString::fromUtf8("3行目は CP932 と UTF-8 とで読み方が変わり"))) << qPrintable(o.messages[0]);
    EXPECT_TRUE(o.messages[0].contains(QString::fromUtf8("CP932 として: U03,Ren馥 Martin,D01"))) << qPrintable(o.messages[0]);
    EXPECT_EQ(dump(), before);
}

TEST_F(PeopleCsvTest, IdsLoseTheirBlanksAndDepartmentsTakeTheirRegisteredSpelling) {
    const QString text = line("\" p7\u3000\"", "Pat", "d01") + line("p8", "Sam", "D02");
    ASSERT_TRUE(import(writeCp932("t.csv", text), false, false).done);
    // Full-width letters and digits are the ordinary ID; a second record of it in the other width
    // is the same person.
    ASSERT_TRUE(import(writeCp932("w.csv", line("ＰＷ１", "Wide", "D01") + line("pw1", "Narrow", "D01")), false, false).done);
    EXPECT_EQ(field("PW1", "Name"), "Wide");
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT ID FROM personal WHERE Name IN ('Wide', 'Narrow')").size(), 1u);
    kp::RawSql(kp::Db()).execute("DELETE FROM personal WHERE ID = 'PW1'");
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT ID, Dept FROM personal WHERE Name IN ('Pat', 'Sam') ORDER BY ID").rows,
              (std::vector<kp::Row>{{kp::Value("P7"), kp::Value("D01")}, {kp::Value("P8"), kp::Value("D02")}}));
    // The operator who sees D02 imports into "d02" as into D02, and may replace a person stored
    // with "d02" by an older import.
    ASSERT_TRUE(import(writeCp932("c.csv", line("K9", "Kay", "d02")), false, false, "CLERK").done);
    EXPECT_EQ(field("K9", "Dept"), "D02");
    kp::RawSql(kp::Db()).execute("UPDATE personal SET Dept = 'd02' WHERE ID = 'B002'");
    const kp::Outcome o = import(writeCp932("b.csv", line("B002", "Bob Again", "D02")), false, true, "CLERK");
    EXPECT_TRUE(o.done) << o.messages.join('/').toStdString();
    EXPECT_EQ(field("B002", "Name"), "Bob Again");
}

// Two instances importing one file at the same moment: both look up who is registered and both
// write. Each ID must end up stored once, and neither import may fail.
TEST_F(PeopleCsvTest, TwoImportsOfOneFileAtOnceStoreEachIdOnce) {
    constexpr int kPeople = 3000;
    QString text;
    for (int i = 1; i <= kPeople; ++i) text += line(QString("W%1").arg(i, 5, 10, QChar('0')), "表", "D01");
    const QString path = writeCp932("same.csv", text);
    const kp::Depts all = kp::VisibleDepartments(kp::Db(), "ADMIN");
    const QString file = kp::Db().file();
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "skip");
        kp::RawSql(kp::Db()).execute("DELETE FROM personal WHERE ID LIKE 'W%'");
        // Both have read the whole file before either looks anybody up.
        std::latch read(2);
        kp::Outcome outcome[2];
        auto run = [&](int k) {
            kp::Database db;
            db.open(file);
            // What is stored is the point here, not how long one import waits for the other: an
            // instrumented build on a loaded machine may write for longer than the usual wait.
            db.setBusyTimeout(120000);
            bool waited = false;
            outcome[k] = kp::PeopleCsv(db, all).Import(path, false, replace, [&](qint64 done, qint64 total) {
                if (done == total && !waited) {
                    waited = true;
                    read.arrive_and_wait();
                }
            });
        };
        std::thread a(run, 0), b(run, 1);
        a.join();
        b.join();
        for (const kp::Outcome& o : outcome) EXPECT_EQ(o.messages, QStringList{kp::MsgText(24)});
        const kp::Rows n = kp::RawSql(kp::Db()).query("SELECT count(*), count(DISTINCT ID) FROM personal WHERE ID LIKE 'W%'");
        EXPECT_EQ(n.text(0, 0).toInt(), kPeople);
        EXPECT_EQ(n.text(0, 1).toInt(), kPeople);
    }
}

TEST_F(PeopleCsvTest, ProgressMovesToTheEndWhileTheFileIsRead) {
    QString text;
    for (int i = 0; i < 300; ++i) text += line(QString("L%1").arg(i), "表", "D01");
    std::vector<std::pair<qint64, qint64>> steps;
    const kp::Outcome o = kp::PeopleCsv(kp::Db(), kp::VisibleDepartments(kp::Db(), "ADMIN"))
                              .Import(writeCp932("long.csv", text), false, false,
                                      [&](qint64 done, qint64 total) { steps.emplace_back(done, total); });
    ASSERT_TRUE(o.done);
    ASSERT_GE(steps.size(), 2u);
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i - 1].first, steps[i].first);
    EXPECT_LT(steps.front().first, steps.front().second);
    EXPECT_EQ(steps.back().first, steps.back().second);
}

TEST_F(PeopleCsvTest, HeaderSkipLinesAndFileErrors) {
    // A trailing empty line and a final line end are no records; an empty line between is passed.
    const QString text = "[ID],x\r\n" + line("H1", "One", "D01") + "\r\n" + line("H2", "Two", "D02") + "\r\n\r\n";
    EXPECT_TRUE(import(writeCp932("h.csv", text), true, false).done);
    EXPECT_EQ(field("H2", "Name"), "Two");
    // Not skipped, the header is a record of two fields.
    const kp::Outcome o = import(writeCp932("h.csv", text), false, false);
    ASSERT_EQ(o.messages.size(), 1);
    EXPECT_TRUE(o.messages[0].contains(QString::fromUtf8("1件目（1行目）"))) << o.messages[0].toStdString();
    EXPECT_EQ(import(dir.filePath("none.csv"), false, false).messages, QStringList{kp::MsgText(5)});
    EXPECT_TRUE(import(QString(), false, false).messages.isEmpty());
}

}  // namespace
