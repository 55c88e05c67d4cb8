// The report's rules without a screen: the computed columns, the member list file, the report on a
// small register, and its CSV file.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <optional>
#include <sys/stat.h>

#include "tests/records/report/ReportFixture.h"

#include "main/data/CommonFunction.h"
#include "main/data/Points.h"
#include "main/data/TextTables.h"
#include "main/station/Leave.h"
#include "platform/text/cp932.h"
#include "main/data/RawSql.h"

using namespace reporttest;

namespace {
// A table without characters CP932 cannot hold never asks.
const auto refuse = [](const QString&) { return false; };
}  // namespace

// Stay minutes are taken between whole minutes, because seconds are dropped from IN and OUT before
// subtracting. So 10:00:59 to 10:01:00 counts 1 minute, while 10:00:00 to 10:00:59 counts 0. Times
// without seconds are accepted, and a day change is handled: 23:50 to 00:10 is 20. An empty or
// unreadable OUT gives an empty text, not "0".
TEST(ReportComputation, StayMinutesDropSecondsFirst) {
    struct Case { const char* in; const char* out; const char* minutes; };
    const Case cases[] = {
        {"2026/03/01 10:00:59", "2026/03/01 10:01:00", "1"},
        {"2026/03/01 10:00:00", "2026/03/01 10:00:59", "0"},
        {"2026/03/01 10:00:00", "2026/03/01 11:40:30", "100"},
        {"2026/03/01 23:50:10", "2026/03/02 00:10:00", "20"},  // over midnight
        {"2026/03/01 10:00", "2026/03/01 11:05", "65"},        // as the history grid shows them
        {"2026/03/01 10:00:00", "", ""},                       // still open
        {"2026/03/01 10:00:00", "not a time", ""},
    };
    // Results are compared as text, so an empty result and "0" count as different outcomes; the
    // message names the failing pair.
    for (const Case& c : cases)
        EXPECT_EQ(kp::StayMinutesText(c.in, c.out), QString(c.minutes)) << c.in << " -> " << c.out;
}

// Minutes are cut down to whole units and then turned into hours. With 15-minute units, 44 keeps
// 30, giving 0.5; 14 keeps 0; and 45 gives 0.75. A unit of 1 returns the minutes unchanged, so 100
// stays 100. Negative minutes go down, not toward zero: -14 keeps -15, giving -0.25. Empty minutes
// stay empty, and whole results carry no decimals (60 in 30-minute units is "1").
TEST(ReportComputation, HoursInTheTimeUnitRoundDown) {
    struct Case { const char* minutes; int unit; const char* hours; };
    const Case cases[] = {
        {"100", 1, "100"}, {"100", 30, "1.5"}, {"44", 15, "0.5"}, {"14", 15, "0"},  {"45", 15, "0.75"},
        {"59", 30, "0.5"}, {"60", 30, "1"},    {"0", 30, "0"},    {"-14", 15, "-0.25"}, {"", 15, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kp::ReportUnitHours(c.minutes, c.unit), QString(c.hours)) << c.minutes << " / " << c.unit;
}

// Only the exact texts "15M" and "30M" choose a unit. A missing setting, an empty one, "R", the
// lower-case "15m" and "60M" all fall back to 1, which means plain minutes.
TEST(ReportComputation, TimeUnitSetting) {
    const std::pair<std::optional<QString>, int> cases[] = {
        {std::nullopt, 1}, {QString(), 1}, {"R", 1}, {"15M", 15}, {"30M", 30}, {"15m", 1}, {"60M", 1}};
    for (const auto& [setting, unit] : cases) EXPECT_EQ(kp::ReportTimeUnitOf(setting), unit) << setting.value_or("<missing>").toStdString();
}

TEST(ReportIdList, LinesIdsAndLineEnds) {
    struct Case { const char* name; QByteArray bytes; QStringList ids; QList<int> lines; };
    const Case cases[] = {
        {"CRLF", "A1\r\nB2\r\n", {"A1", "B2"}, {1, 2}},
        {"CR", "A1\rB2", {"A1", "B2"}, {1, 2}},
        {"LF", "A1\nB2\n", {"A1", "B2"}, {1, 2}},
        {"mixed, last line without end", "A1\r\nB2\nC3\rD4", {"A1", "B2", "C3", "D4"}, {1, 2, 3, 4}},
        {"empty lines skipped, numbering kept", "\r\nA1\r\n\r\n\nB2\r\n\r\n", {"A1", "B2"}, {2, 5}},
        {"text before the first comma", "A1,Name,x\r\n,only\r\n", {"A1", ""}, {1, 2}},
        // An ID however it is spelt: blanks around it, full-width letters and digits, case.
        {"stored form", QString::fromUtf8(" a1 ,x\r\n　Ａ１\r\nａ２\r\n\tb3\r\n").toUtf8(), {"A1", "A1", "A2", "B3"}, {1, 2, 3, 4}},
        {"CP932", kv::text::toCp932Lossy(QString::fromUtf8("山田,太郎\r\n")), {QString::fromUtf8("山田")}, {1}},
        {"UTF-8", QByteArray("\xEF\xBB\xBF") + "山田\r\n", {QString::fromUtf8("山田")}, {1}},
        {"empty file", "", {}, {}},
        {"bytes that are no text: none", "A1\r\nB\x82\xFF\r\n", {}, {}},
    };
    // IDs and line numbers are collected into separate lists so that order and numbering are each
    // checked in full.
    for (const Case& c : cases) {
        QStringList ids;
        QList<int> lines;
        for (const kp::IdListLine& l : kp::ParseIdList(c.bytes)) {
            ids << l.id;
            lines << l.line;
        }
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

TEST_F(ReportTest, IdListCheckFindsRegisteredIdsInAnyCase) {
    const QString path = writeFile("members.csv", QString::fromUtf8("a001,x\r\nZZZ9\r\n\r\nA002\r\na001\r\nＡ００２\r\n a001 \r\n").toUtf8());
    const kp::IdListCheck check = kp::CheckIdList(Db(), path, false);
    EXPECT_EQ(check.found, QStringList({"A001", "A002", "A001", "A002", "A001"}));
    EXPECT_EQ(check.missingLines, QList<int>({2}));
    // Each missing line is written as "No.<n>" followed by a blank, the last one included.
    EXPECT_EQ(check.missingText(), "No.2 ");
    // A path that does not exist is expected to throw std::runtime_error.
    EXPECT_THROW(kp::CheckIdList(Db(), dir.filePath("absent.csv"), false), std::runtime_error);
    // Bytes that are no text refuse the file, naming it and the line.
    const QString bad = writeFile("bad.csv", "A001\r\nA002\r\nA0\x82\xFF\r\n");
    try {
        kp::CheckIdList(Db(), bad, false);
        ADD_FAILURE() << "a file that is no text was read";
    } catch (const kp::UserFailure& f) {
        EXPECT_EQ(f.reason, QString::fromUtf8("IDファイル「%1」の3行目に文字として読めないバイトがあります。").arg(bad));
    }
    // One that cannot be read is refused at once, naming the reason: never read without end.
    const QString zero = dir.filePath("zero.csv"), fifo = dir.filePath("fifo.csv"), folder = dir.filePath("folder.csv");
    // The symbolic link is followed, so the check sees the device itself. The device, the named
    // pipe and the folder each get their own reason text.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const auto& [file, reason] : {std::pair{zero, "ファイルではなくデバイスです"}, std::pair{fifo, "ファイルではなく名前付きパイプです"},
                                       std::pair{folder, "ファイルの代わりにフォルダがあります"}}) {
        try {
            kp::CheckIdList(Db(), file, false);
            ADD_FAILURE() << file.toStdString() << " was read";
        } catch (const kp::UserFailure& f) {
            EXPECT_EQ(f.reason, QString::fromUtf8("IDファイル「%1」を読めません: %2。").arg(file, QString::fromUtf8(reason)));
        }
    }
}

// A member list in CP932 whose bytes also look like UTF-8 is read, never refused; one that reads
// two ways is asked about, looked up as chosen, and gives nothing when cancelled.
TEST_F(ReportTest, IdListThatReadsTwoWaysIsAskedAbout) {
    QByteArray cp932;
    // toCp932 reports false when the text cannot be held; the assertion then stops before any file
    // is written.
    ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8("A001,後藤 莉子\r\n"), cp932));
    const kp::IdListCheck plain = kp::CheckIdList(Db(), writeFile("goto.csv", cp932), false);
    EXPECT_EQ(plain.found, QStringList({"A001"}));
    // UTF-8 cut short after the ID's line: valid CP932 (逕ｰ荳ｭ 闃) that reads as broken UTF-8.
    const QString cut = writeFile("cut.csv", QString::fromUtf8("A001,x\r\nA002,田中 花").toUtf8().chopped(1));
    int asked = 0;
    const auto answer = [&](std::optional<kv::text::TextEncoding> e) {
        return [&asked, e](const kv::text::Ambiguity& a) {
            ++asked;
            EXPECT_EQ(a.line, 2);
            EXPECT_FALSE(a.utf8Valid);
            return e;
        };
    };
    // Returning no encoding cancels the check: cancelled is set and nothing is found.
    const kp::IdListCheck cancelled = kp::CheckIdList(Db(), cut, false, answer(std::nullopt));
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.found.isEmpty());
    const kp::IdListCheck chosen = kp::CheckIdList(Db(), cut, false, answer(kv::text::TextEncoding::Cp932));
    EXPECT_FALSE(chosen.cancelled);
    EXPECT_EQ(chosen.found, QStringList({"A001", "A002"}));
    // Two calls and two questions: each call asks once for its single ambiguous line.
    EXPECT_EQ(asked, 2);
    // No one to ask: refused, showing both readings.
    try {
        // Without the fourth argument there is no one to answer, so the ambiguity becomes a
        // UserFailure.
        kp::CheckIdList(Db(), cut, false);
        ADD_FAILURE() << "a file that reads two ways was read";
    } catch (const kp::UserFailure& f) {
        EXPECT_TRUE(f.reason.contains(QString::fromUtf8("2行目は CP932 と UTF-8 とで読み方が変わり"))) << f.reason.toStdString();
    }
}

TEST_F(ReportTest, RowColumnsPointsHoursAndAbsence) {
    // With 30-minute units, the stay from 10:00:59 to 11:41:00 is 10:00 to 11:41, which is 101
    // minutes. That keeps three half hours, shown as 1.5. The open stay with null points shows
    // empty minutes and hours, points "0" and absence "0". A name containing a comma passes
    // through unchanged.
    setSetting("DATA", "TIMEUNIT", "30M");
    stay("A001", "2026/03/02 10:00:59", "2026/03/02 11:41:00", 4, "Room", "Club");
    absence("A001", "2026/03/02 10:00:59", 25);
    stay("A002", "2026/03/03 09:00:00", Value::null(), Value::null());  // open, points never set
    const kp::ReportTable t = run(period("26/03/01", "26/03/31"));
    ASSERT_EQ(t.headers.size(), 12);
    EXPECT_EQ(t.headers[6], kp::LabelText(11));
    EXPECT_EQ(t.headers[11], kp::LabelText(124));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0], QStringList({"A001", QString::fromUtf8("営業"), QString::fromUtf8("山田太郎"), "2026/03/02",
                                      "2026/03/02 10:00:59", "2026/03/02 11:41:00", "101", "4", "Room", "Club",
                                      "1.5", "25"}));
    EXPECT_EQ(t.rows[1], QStringList({"A002", QString::fromUtf8("研究"), QString::fromUtf8("佐藤,花子"), "2026/03/03",
                                      "2026/03/03 09:00:00", "", "", "0", "Hall", "Study", "", "0"}));
}

// Each column keeps its caption, width and alignment beside the value it shows; memo columns
// after them take the memo width and stay left-aligned.
TEST_F(ReportTest, ColumnsKeepCaptionWidthAndAlignment) {
    // Each entry gives, for fixed columns 0 to 11 in order, the label number of the caption, the
    // width in twips and whether the column is right-aligned. Only the numeric columns 6, 7 and 10
    // are right-aligned.
    struct Column { int caption; int twips; bool right; };
    const Column columns[] = {{0, 1100, false},  {2, 2300, false},  {14, 1600, false}, {25, 1000, false},
                              {26, 1800, false}, {20, 1800, false}, {11, 1400, true},  {4, 1500, true},
                              {17, 1500, false}, {34, 2400, false}, {12, 1200, true},  {124, 1500, false}};
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    kp::ReportRequest r = period("26/03/01", "26/03/31");
    // Choosing only the second memo adds exactly one column, captioned with label 28.
    r.fields.memoColumns = {false, true, false, false, false};
    const kp::ReportTable t = run(r);
    ASSERT_EQ(t.headers.size(), std::size(columns) + 1);
    for (int c = 0; c < int(std::size(columns)); ++c) {
        EXPECT_EQ(t.headers[c], kp::LabelText(columns[c].caption)) << c;
        EXPECT_EQ(kp::ReportColumnTwips(c), columns[c].twips) << c;
        EXPECT_EQ(kp::ReportColumnRightAligned(c), columns[c].right) << c;
    }
    const int memo = int(std::size(columns));
    EXPECT_EQ(t.headers[memo], kp::LabelText(28));
    EXPECT_EQ(kp::ReportColumnTwips(memo), 1500);
    EXPECT_FALSE(kp::ReportColumnRightAligned(memo));
}

TEST_F(ReportTest, TimeUnitMissingOrEmptyCountsMinutes) {
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 10:44:00");
    // With "" or "R", the hours column (10) shows the raw 44 minutes.
    for (const char* unit : {"", "R"}) {
        setSetting("DATA", "TIMEUNIT", unit);
        EXPECT_EQ(column(run(period("26/03/01", "26/03/31")), 10), QStringList({"44"})) << unit;
    }
    // Deleting the row tests a setting that is missing, as opposed to one that is empty; it also
    // counts minutes. With "15M", 44 keeps 30, giving 0.5.
    kp::RawSql(Db()).execute("DELETE FROM Ini WHERE KEY1 = 'DATA' AND KEY2 = 'TIMEUNIT'");
    EXPECT_EQ(column(run(period("26/03/01", "26/03/31")), 10), QStringList({"44"}));
    setSetting("DATA", "TIMEUNIT", "15M");
    EXPECT_EQ(column(run(period("26/03/01", "26/03/31")), 10), QStringList({"0.5"}));
}

TEST_F(ReportTest, MemoColumnsFollowTheFixedOnes) {
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    absence("A001", "2026/03/02 10:00:00", 7);
    kp::ReportRequest r = period("26/03/01", "26/03/31");
    // The first and third memos take columns 12 and 13 with labels 27 and 29; with 28 for the
    // second memo above, each memo's label is 27 plus its position. Absence stays at column 11,
    // ahead of the memos.
    r.fields.memoColumns = {true, false, true, false, false};
    const kp::ReportTable t = run(r);
    ASSERT_EQ(t.headers.size(), 14);
    EXPECT_EQ(t.headers[12], kp::LabelText(27));
    EXPECT_EQ(t.headers[13], kp::LabelText(29));
    ASSERT_EQ(t.rows.size(), 1u);
    EXPECT_EQ(t.rows[0].size(), 14);
    EXPECT_EQ(t.rows[0][11], "7");
    EXPECT_EQ(t.rows[0][12], "A001-m1");
    EXPECT_EQ(t.rows[0][13], "A001-m3");
}

// The period is matched on the IN day. Rows come out by ID, then by IN, so A001's two stays
// precede A002's. The stay starting on 04/30 and ending in May is listed, while the one starting
// on 03/31 is not.
TEST_F(ReportTest, PeriodClosedOnlyAndOrder) {
    stay("A002", "2026/04/05 08:00:00", "2026/04/05 09:00:00");
    stay("A001", "2026/04/30 23:30:00", "2026/05/01 00:30:00");  // listed under its IN day only
    stay("A001", "2026/04/01 00:00:00");                        // open
    stay("A001", "2026/03/31 23:59:59", "2026/04/01 01:00:00");  // day before the period
    stay("A001", "2026/05/01 00:00:00", "2026/05/01 01:00:00");  // day after it
    struct Case { const char* name; const char* from; const char* to; bool closed; QStringList ins; };
    const Case cases[] = {
        {"dates, not texts", "26/4/1", "26/4/30", false,
         {"2026/04/01 00:00:00", "2026/04/30 23:30:00", "2026/04/05 08:00:00"}},
        {"closed only", "26/04/01", "26/04/30", true, {"2026/04/30 23:30:00", "2026/04/05 08:00:00"}},
        {"one day", "26/04/05", "26/04/05", false, {"2026/04/05 08:00:00"}},
    };
    for (const Case& c : cases) {
        kp::ReportRequest r = period(c.from, c.to);
        // closedOnly drops the stay without an OUT, here A001's 04/01 row.
        r.closedOnly = c.closed;
        EXPECT_EQ(column(run(r), 4), c.ins) << c.name;
    }
    // Refused before any statement runs: a day that is no date, a first day after the last.
    EXPECT_THROW(run(period("26/02/30", "26/04/30")), kp::UserFailure);
    EXPECT_THROW(run(period("26/04/30", "26/04/01")), kp::UserFailure);
    // Each report's statement goes to the daily log with its values.
    QFile f(dir.filePath("kelvara" + now.toString("yyyyMMdd") + ".log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = kv::text::fromCp932(f.readAll());
    EXPECT_TRUE(log.contains(QString::fromUtf8("在籍レポート抽出用SQL SELECT"))) << log.toStdString();
    EXPECT_TRUE(log.contains("['2026/04/05', '2026/04/06'")) << log.toStdString();
}

TEST_F(ReportTest, DepartmentsDenyByDefault) {
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    stay("A002", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    stay("B100", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    auto ids = [this](const QStringList& selected) {
        kp::ReportRequest r = period("26/03/01", "26/03/31");
        r.selectedDepts = selected;
        return column(run(r), 0);
    };
    // B100 never appears in any of these cases, not even for the administrator. An empty selection
    // means every permitted department.
    EXPECT_EQ(ids({}), QStringList({"A001", "A002"})) << "administrator";
    EXPECT_EQ(ids({"D02"}), QStringList({"A002"})) << "administrator, one chosen";
    operatorWithDepts("OP1", {"D01"});
    // An operator is limited to their own departments, and one who has none sees no rows at all.
    EXPECT_EQ(ids({}), QStringList({"A001"})) << "operator of D01";
    operatorWithDepts("OP2", {});
    EXPECT_EQ(ids({}), QStringList()) << "operator without departments";
}

TEST_F(ReportTest, MemberListRestrictsTheReport) {
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    stay("A001", "2026/03/04 10:00:00", "2026/03/04 11:00:00");
    stay("A002", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    // No list (nullopt) means no restriction, but an empty list gives no rows. IDs match in stored
    // form, and an ID listed twice does not double the rows.
    struct Case { const char* name; std::optional<QStringList> members; QStringList ids; };
    const Case cases[] = {
        {"no list", std::nullopt, {"A001", "A001", "A002"}},
        {"lower case, twice", QStringList{"a001", "a001"}, {"A001", "A001"}},
        {"full-width, blanks", QStringList{QString::fromUtf8("Ａ００１"), QString::fromUtf8("ａ００２"), " A001 "},
         {"A001", "A001", "A002"}},
        {"none registered", QStringList{}, {}},
    };
    for (const Case& c : cases) {
        kp::ReportRequest r = period("26/03/01", "26/03/31");
        r.memberIds = c.members;
        EXPECT_EQ(column(run(r), 0), c.ids) << c.name;
    }
}

// The exported file is compared byte for byte, in hex so that a mismatch shows its bytes. Captions
// are wrapped in square brackets. Fields containing a comma or a quote are quoted, with the quote
// doubled. An empty field stays bare, and CRLF ends every row, the last included.
TEST_F(ReportTest, CsvGoldenBytes) {
    kp::ReportTable t;
    t.headers = {"ID", QString::fromUtf8("氏名")};
    t.rows = {{"A1", QString::fromUtf8("山田,太郎")}, {"B2", "x\"y"}, {"C3", ""}};
    const QString path = dir.filePath("golden.csv");
    ASSERT_TRUE(kp::ExportReportCsv(path, t, refuse).done);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toHex(' '),
              QByteArray("[ID],[\x8e\x81\x96\xbc]\r\nA1,\"\x8e\x52\x93\x63,\x91\xbe\x98\x59\"\r\nB2,\"x\"\"y\"\r\nC3,\r\n")
                  .toHex(' '));
    // A folder that does not exist gives done == false instead of an exception.
    EXPECT_FALSE(kp::ExportReportCsv(dir.filePath("no/such/folder/x.csv"), t, refuse).done);
}

TEST_F(ReportTest, CsvReadBackByPython) {
    // The memo text, with a blank and quotes, and the open stay's empty fields have to survive the
    // round trip.
    stay("A002", "2026/03/02 10:00:00", "2026/03/02 11:00:00", 2, "Hall", QString::fromUtf8("自習 \"A\""));
    stay("A001", "2026/03/03 10:00:00");
    kp::ReportRequest r = period("26/03/01", "26/03/31");
    r.fields.memoColumns = {false, true, false, false, true};
    const kp::ReportTable t = run(r);
    ASSERT_EQ(t.rows.size(), 2u);
    const QString path = dir.filePath("report.csv");
    ASSERT_TRUE(kp::ExportReportCsv(path, t, refuse).done);

    QProcess py;
    // Python's csv module reads the file as CP932 and prints every record as JSON, so the file is
    // judged by a separate reader.
    py.start("/usr/bin/python3", {"-c",
        "import csv, json, sys\n"
        "with open(sys.argv[1], encoding='cp932', newline='') as f:\n"
        "    print(json.dumps(list(csv.reader(f))))\n", path});
    // Python gets 20 seconds; a nonzero exit shows its error output.
    ASSERT_TRUE(py.waitForFinished(20000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonArray lines = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    ASSERT_EQ(lines.size(), 3);
    QStringList header;
    // Captions come back with their brackets, while rows must match field for field.
    for (const QString& h : t.headers) header << "[" + h + "]";
    EXPECT_EQ(lines[0].toVariant().toStringList(), header);
    EXPECT_EQ(lines[1].toVariant().toStringList(), t.rows[0]);
    EXPECT_EQ(lines[2].toVariant().toStringList(), t.rows[1]);
}

// The absence column must equal what the station gets from GetLeaveTime for each row's ID and IN,
// with null shown as blank.
TEST_F(ReportTest, AbsenceMinutesAsTheStationReadsThem) {
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 12:00:00");
    stay("A001", "2026/03/02 13:00:00", "2026/03/02 14:00:00");
    stay("A002", "2026/03/02 10:00:00", "2026/03/02 12:00:00");
    stay("A002", "2026/03/03 10:00:00", "2026/03/03 12:00:00");
    // The record under "a001" still gives 25 for A001's 10:00 stay, so the ID is matched
    // regardless of letter case.
    absence("a001", "2026/03/02 10:00:00", 25);  // the ID in another letter case
    kp::RawSql(Db()).execute("INSERT INTO leave (id, in_date, leave_in_date, leave_out_date, leave_time) VALUES (?, ?, ?, ?, 40)",
                 {"A001", "2026/03/02 10:00:00", "2026/03/02 11:00:00", "2026/03/02 11:40:00"});  // never read
    absence("A001", "2026/03/02 13:00:00", 5);
    absence("A002", "2026/03/01 10:00:00", 9);   // a day before the period
    // With a NULL leave_time this stay shows blank, while A002's 03/02 stay, which has no record
    // in the period, shows "0".
    kp::RawSql(Db()).execute("INSERT INTO leave (id, in_date, leave_in_date, leave_out_date, leave_time) VALUES (?, ?, ?, NULL, NULL)",
                 {"A002", "2026/03/03 10:00:00", "2026/03/03 10:30:00"});  // still away
    const kp::ReportTable t = run(period("26/03/01", "26/03/31"));
    ASSERT_EQ(t.rows.size(), 4u);
    QStringList station;
    for (const QStringList& row : t.rows) station << kp::NullToBlank(kp::GetLeaveTime(Db(), row[0], row[4])).toText();
    EXPECT_EQ(column(t, 11), station);
    QStringList byStay;
    // mid(8) keeps the day and time, so "2026/03/02 10:00:00" becomes "02 10:00:00". The list is
    // sorted because row order is checked elsewhere.
    for (const QStringList& row : t.rows) byStay << row[0] + " " + row[4].mid(8) + " " + row[11];
    byStay.sort();
    EXPECT_EQ(byStay, QStringList({"A001 02 10:00:00 25", "A001 02 13:00:00 5", "A002 02 10:00:00 0", "A002 03 10:00:00 "}));
}

TEST_F(ReportTest, ProgressEveryStepAndStopping) {
    {
        // All 4500 stays, ten seconds apart, are inserted in one transaction that is committed
        // before the report runs.
        kp::Transaction tx(Db());
        for (int i = 0; i < 4500; ++i)
            stay(i % 2 ? "A001" : "A002", QDateTime(QDate(2026, 3, 2), QTime(0, 0)).addSecs(i * 10).toString("yyyy/MM/dd HH:mm:ss"),
                 QDateTime(QDate(2026, 3, 2), QTime(0, 0)).addSecs(i * 10 + 600).toString("yyyy/MM/dd HH:mm:ss"));
        tx.commit();
    }
    std::vector<std::pair<qsizetype, qsizetype>> calls;
    kp::ReportTable t;
    // Progress is reported after every 2000 rows and once at the end, so 4500 rows give 2000, 4000
    // and 4500, each against the same total.
    report().build(period("26/03/01", "26/03/31"), t, [&](qsizetype done, qsizetype total) {
        calls.emplace_back(done, total);
        return true;
    });
    EXPECT_EQ(t.rows.size(), 4500u);
    EXPECT_EQ(calls, (std::vector<std::pair<qsizetype, qsizetype>>{{2000, 4500}, {4000, 4500}, {4500, 4500}}));

    // The callback returns false at 2000, which stops the build there. The 2000 rows kept are
    // complete, with the absence column already filled.
    report().build(period("26/03/01", "26/03/31"), t, [](qsizetype done, qsizetype) { return done < 2000; });
    ASSERT_EQ(t.rows.size(), 2000u) << "stopped after the first step";
    EXPECT_FALSE(t.rows.back()[11].isEmpty());
}
