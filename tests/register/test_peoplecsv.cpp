// The people CSV import and export without a screen.
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "main/data/Session.h"
#include "main/register/PeopleCsv.h"
#include "platform/text/cp932.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/QtPrint.h"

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
        std::vector<QStringList> rows = reg.Search({}, {}, {});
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
    EXPECT_TRUE(kp::Db().query("SELECT 1 FROM personal WHERE ID = 'P101' AND Mail IS NULL AND stamp IS NULL").size() == 1);
    EXPECT_EQ(field("P102", "Name"), "\"引用\" 次郎");
    EXPECT_EQ(field("P102", "Memo4"), "-4");
}

TEST_F(PeopleCsvTest, ReadsUtf8WithAndWithoutByteOrderMark) {
    const QString text = line("U1", "表 ソ", "D01") + line("U2", "能 予", "D02");
    for (const QByteArray& start : {QByteArray("\xEF\xBB\xBF"), QByteArray()}) {
        kp::Db().execute("DELETE FROM personal WHERE ID LIKE 'U%'");
        const kp::Outcome o = import(write("u.csv", start + text.toUtf8()), false, false);
        EXPECT_TRUE(o.done) << o.messages.join('/').toStdString();
        EXPECT_EQ(field("U1", "Name"), "表 ソ") << start.size();
        EXPECT_EQ(field("U2", "Name"), "能 予");
    }
}

TEST_F(PeopleCsvTest, ExportThenImportGivesTheSameRows) {
    kp::Db().execute("DELETE FROM personal WHERE ID = 'C003'");  // no department: not importable
    kp::Db().execute("UPDATE personal SET Memo4 = 0, Memo5 = 0");  // an empty memo number comes back as 0
    ASSERT_TRUE(import(kFixture, true, false).done);
    const std::vector<QStringList> before = listed();
    const QString out = dir.filePath("out.csv");
    const kp::Outcome e = kp::PeopleCsv::Export(out, kp::PeopleRegister::Titles(), before, [](const QString&) { return true; });
    ASSERT_EQ(e.messages, QStringList{kp::MsgText(17)});
    kp::Db().execute("DELETE FROM personal");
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
    // A character CP932 cannot hold: the failure is told and the old file stays.
    std::vector<QStringList> rows{QStringList(kp::PeopleCsv::kFields, "😀")};
    const kp::Outcome o = kp::PeopleCsv::Export(existing, kp::PeopleRegister::Titles(), rows, yes);
    EXPECT_FALSE(o.done);
    ASSERT_EQ(o.messages.size(), 1);
    EXPECT_TRUE(o.messages[0].startsWith(kp::MsgText(30) + "\r\n"));
    f.seek(0);
    EXPECT_EQ(f.readAll(), "old");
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
    EXPECT_EQ(kp::Db().query("SELECT Name FROM personal WHERE ID = 'C003'").size(), 1u);
    EXPECT_EQ(field("C003", "Name"), "Carol Cho");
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
};

TEST_F(PeopleCsvTest, ABadTenthRecordLeavesTheTablesAsTheyWere) {
    kp::Db().execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('A001', '2026/01/01 09:00:00', NULL, 'x', 0, 't')");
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
        {"memo 4", rec(",,,,,,,,,,,abc"), 14, "数値", false},
        {"memo 5", rec(",,,,,,,,,,,,abc"), 15, "数値", false},
        {"points not whole", rec(",,,,,,,,,,,,,,,,1.5"), 19, "整数", false},
        {"points as SQL", rec(",,,,,,,,,,,,,,,,0); DROP TABLE inout; --"), 19, "整数", false},
        {"unknown department", line("Z10", "Zed", "D99"), 2, "グループ", false},
        {"short record", "Z10,Zed,D01\r\n", -1, "", true},
        {"long record", line("Z10", "Zed", "D01").trimmed() + ",x\r\n", -1, "", true},
        {"quote left open", "Z10,\"Zed,D01\r\n", -1, "", true},
    };
    const QString before = dump();
    for (const BadRecord& c : cases) {
        QString text;
        for (int i = 1; i <= 9; ++i) text += line(QString("G%1").arg(i), "Good", "D02");
        text += c.record + line("G11", "Good", "D02");
        const kp::Outcome o = import(writeCp932("bad.csv", text), false, true);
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
