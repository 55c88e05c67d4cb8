// The import of stays from a CSV file: its rules, and its frame offscreen.
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "main/data/Points.h"
#include "main/settings/InOutImport.h"
#include "main/settings/InOutImportFrame.h"
#include "platform/text/cp932.h"
#include "tests/settings/InOutImportFixture.h"
#include "tests/support/QtPrint.h"
#include "main/data/RawSql.h"

namespace {

using ioitest::InOutImportTest;


// ReadTime accepts slash or dash dates, a missing time (read as midnight), missing seconds, a T
// between date and time, blanks and a carriage return around the text, and a two-digit year (24 is
// read as 2024). It refuses a day the calendar lacks, hour 24, minute 60, a day-first order and
// empty text. MinuteBoundaries counts the minute marks crossed, not the time elapsed.
TEST(InOutImportTimes, AcceptedFormsAndMinuteBoundaries) {
    // Each pair is a text and the form ReadTime must give it, printed with seconds; a null second
    // member means the text must be refused.
    const std::vector<std::pair<const char*, const char*>> times = {
        {"2024/1/5 9:3", "2024/01/05 09:03:00"},
        {"2024/01/05 09:03:07", "2024/01/05 09:03:07"},
        {"2024-01-05 09:03", "2024/01/05 09:03:00"},
        {"2024-01-05 23:59:59", "2024/01/05 23:59:59"},
        {"2024/2/29 0:0:0", "2024/02/29 00:00:00"},
        {"2024-1-5 09:03", "2024/01/05 09:03:00"},
        {"2023/2/29 9:00", nullptr},
        {"2024/1/5", "2024/01/05 00:00:00"},
        {"2024/1/5 24:00", nullptr},
        {"2024/1/5 9:60", nullptr},
        {"05/01/2024 9:00", nullptr},
        {"2024/1/5T9:00", "2024/01/05 09:00:00"},
        {" 24/1/5 9:00\r", "2024/01/05 09:00:00"},
        {"", nullptr},
    };
    for (const auto& [text, expected] : times) {
        const std::optional<QDateTime> t = kp::InOutImport::ReadTime(text);
        // A refused text must yield no value at all; continue stops the empty optional from being
        // dereferenced below.
        if (!expected) {
            EXPECT_FALSE(t) << text;
            continue;
        }
        // ASSERT ends the test here if no value came back, so the dereference on the next line
        // only runs on a value.
        ASSERT_TRUE(t) << text;
        EXPECT_EQ(t->toString("yyyy/MM/dd HH:mm:ss"), expected) << text;
    }
    // Worked spans: 9:00:59 to 9:01:00 is one second yet counts 1, because one minute mark is
    // crossed. 9:00:00 to 9:00:59 counts 0. 9:00 to 10:51 counts 111. 23:59:30 to 0:00:10 on the
    // next day counts 1, across midnight.
    const std::vector<std::tuple<const char*, const char*, long long>> spans = {
        {"2024/1/5 9:00:59", "2024/1/5 9:01:00", 1},
        {"2024/1/5 9:00:00", "2024/1/5 9:00:59", 0},
        {"2024/1/5 9:00:00", "2024/1/5 9:00:00", 0},
        {"2024/1/5 9:00:00", "2024/1/5 10:51:00", 111},
        {"2024/1/5 23:59:30", "2024/1/6 0:00:10", 1},
    };
    // ReadTime's result is dereferenced directly; every text in spans is a form the table above
    // accepts.
    for (const auto& [from, to, minutes] : spans)
        EXPECT_EQ(kp::MinuteBoundaries(*kp::InOutImport::ReadTime(from), *kp::InOutImport::ReadTime(to)), minutes)
            << from << " - " << to;
}

// One row of the table: a file of one or a few lines, and what the import must do with it.
struct StayCase {
    const char* what;
    const char* file;
    // The row is a refusal when message is set; then line is the file line that the refusal names,
    // and stay stays null.
    const char* message;  // the refusal's reason, or null for a finished import
    int line;
    const char* stay;     // the stored stays of a finished import, ";" between them
    int total;            // A001's points afterwards
    const char* before = nullptr;  // A001's stay stored before: "in" or "in|out"
    bool replace = false;          // 存在する場合は更新
};

// Each row starts from no stays and A001 at 10 points, stores the optional earlier stay, imports,
// then checks the message, the stays and A001's total. The rows show the points: 0 minutes gives
// 0, 51 and 60 minutes give 1, 111 gives 2, and an open stay gives 0. They also show that purpose
// 00001 reads as 1.
TEST_F(InOutImportTest, OneRecordCases) {
    const std::vector<StayCase> cases = {
        {"end = start", "A001,2024/4/1 9:00,2024/4/1 9:00,1", nullptr, 0,
         "A001|2024/04/01 09:00:00|2024/04/01 09:00:00|Hall|0|Study", 10},
        {"no end", "a001,2024/4/1 9:00,,00001", nullptr, 0, "A001|2024/04/01 09:00:00|<null>|Hall|0|Study", 10},
        {"short line", "A001,2024-04-01 09:00", "Item is not input", 1, nullptr, 10},
        {"111 minutes", "A001,2024/4/1 9:00:30,2024/4/1 10:51:00,1", nullptr, 0,
         "A001|2024/04/01 09:00:30|2024/04/01 10:51:00|Hall|2|Study", 12},
        {"purpose cut to five", "A001,2024/4/1 9:00,2024/4/1 9:51,123456", nullptr, 0,
         "A001|2024/04/01 09:00:00|2024/04/01 09:51:00|Hall|1|Club", 11},
        {"end before start", "A001,2024/4/1 9:00,2024/4/1 8:59:59,1", "Relation at date", 1, nullptr, 10},
        {"unknown ID", "Z999,2024/4/1 9:00,,1", "ID not found", 1, nullptr, 10},
        {"unknown purpose", "A001,2024/4/1 9:00,,7", "Target not found", 1, nullptr, 10},
        {"empty start", "A001,,,1", "StartDate", 1, nullptr, 10},
        {"bad start", "A001,2024/13/1 9:00,,1", "StartDate", 1, nullptr, 10},
        {"bad end", "A001,2024/4/1 9:00,soon,1", "EndDate", 1, nullptr, 10},
        {"empty ID", ",2024/4/1 9:00,,1", "Item is not input", 1, nullptr, 10},
        // An ID is one ID however the file spells it: blanks around it, full-width, any case.
        {"full-width ID", "Ａ００１,2024/4/1 9:00,2024/4/1 9:51,1", nullptr, 0,
         "A001|2024/04/01 09:00:00|2024/04/01 09:51:00|Hall|1|Study", 11},
        {"full-width lower case, wide blank", "\u3000ａ００１,2024/4/1 9:00,,1", nullptr, 0,
         "A001|2024/04/01 09:00:00|<null>|Hall|0|Study", 10},
        {"blanks around", " a001 ,2024/4/1 9:00,,1", nullptr, 0, "A001|2024/04/01 09:00:00|<null>|Hall|0|Study", 10},
        {"ID of blanks", " \u3000 ,2024/4/1 9:00,,1", "Item is not input", 1, nullptr, 10},
        {"extra field", "A001,2024/4/1 9:00,,1,x", "Too many items", 1, nullptr, 10},
        // The import runs at 2026/04/01 09:00:00: nothing may begin after it.
        {"begins at the import", "A001,2026/4/1 9:00,,1", nullptr, 0, "A001|2026/04/01 09:00:00|<null>|Hall|0|Study", 10},
        {"open, begins later", "A001,2026/4/1 9:00:01,,1", "StartDate is later than now", 1, nullptr, 10},
        {"closed, begins later", "A001,2026/4/2 8:00,2026/4/2 9:00,1", "StartDate is later than now", 1, nullptr, 10},
        // Nor end after it: the door would not record the person until then.
        {"ends at the import", "A001,2026/4/1 8:00,2026/4/1 9:00,1", nullptr, 0,
         "A001|2026/04/01 08:00:00|2026/04/01 09:00:00|Hall|1|Study", 11},
        {"ends later", "A001,2026/4/1 8:50,2026/4/1 10:00,1", "EndDate is later than now", 1, nullptr, 10},
        {"replacing a finished stay, ends later", "A001,2026/4/1 7:00,2026/4/1 11:00,1", "EndDate is later than now", 1,
         nullptr, 10, "2026/04/01 07:00:00|2026/04/01 08:00:00", true},
        // A stay still open is the person's visit: nothing imported may overlap it.
        {"inside an open stay", "A001,2026/4/1 8:10,2026/4/1 8:40,1",
         "Overlaps the open stay from 2026/04/01 08:00:00", 1, nullptr, 10, "2026/04/01 08:00:00"},
        {"across an open stay's start", "A001,2026/4/1 7:30,2026/4/1 8:30,1",
         "Overlaps the open stay from 2026/04/01 08:00:00", 1, nullptr, 10, "2026/04/01 08:00:00"},
        {"inside an open stay, replacing on", "A001,2026/4/1 8:10,2026/4/1 8:40,1",
         "Overlaps the open stay from 2026/04/01 08:00:00", 1, nullptr, 10, "2026/04/01 08:00:00", true},
        {"open beside an open stay", "A001,2026/4/1 7:00,,1", "Overlaps the open stay from 2026/04/01 08:00:00",
         1, nullptr, 10, "2026/04/01 08:00:00"},
        {"open over a finished stay", "A001,2026/4/1 6:30,,1", "Open stay overlaps the stay from 2026/04/01 07:00:00", 1,
         nullptr, 10, "2026/04/01 07:00:00|2026/04/01 08:00:00"},
        {"open, then a stay inside it", "A001,2026/4/1 8:00,,1\r\nA001,2026/4/1 8:10,2026/4/1 8:40,1",
         "Overlaps the open stay from 2026/04/01 08:00:00", 2, nullptr, 10},
        // Two finished stays of one person in the file that overlap would count the time twice:
        // both lines are named, however the file orders or spells them.
        {"finished stays overlapping", "A001,2026/4/1 7:00,2026/4/1 8:00,1\r\nA001,2026/4/1 7:30,2026/4/1 8:30,1",
         "Overlaps the stay of line 1", 2, nullptr, 10},
        {"one inside another, a stay between",
         "A001,2026/3/31 6:00,2026/3/31 9:00,1\r\nA001,2026/3/30 6:00,2026/3/30 7:00,1\r\na001,2026/3/31 7:00,2026/3/31 7:10,1",
         "Overlaps the stay of line 1", 3, nullptr, 10},
        {"later line first in time", "A001,2026/3/31 8:00,2026/3/31 9:00,1\r\nB002,2026/3/31 6:00,2026/3/31 9:00,1\r\n"
         "A001,2026/3/31 6:00,2026/3/31 8:01,1",
         "Overlaps the stay of line 1", 3, nullptr, 10},
        {"full-width ID overlapping", "A001,2026/3/31 8:00,2026/3/31 9:00,1\r\nＡ００１,2026/3/31 8:59,2026/3/31 10:00,1",
         "Overlaps the stay of line 1", 2, nullptr, 10},
        // Two stays of one person that begin at one moment overlap, finished or open, however
        // the file spells the ID: both lines are named, nothing stored.
        {"finished stays of one start", "A001,2026/3/31 8:00,2026/3/31 9:00,1\r\nA001,2026/3/31 8:00,2026/3/31 8:30,1",
         "Overlaps the stay of line 1", 2, nullptr, 10},
        {"an open and a finished stay of one start",
         "B002,2026/3/31 7:00,,1\r\nA001,2026/3/31 8:00,,1\r\na001,2026/3/31 8:00,2026/3/31 8:30,1",
         "Overlaps the stay of line 2", 3, nullptr, 10},
        {"the same line twice, another overlap later in the file",
         "A001,2026/3/30 8:00,2026/3/30 9:00,1\r\nA001,2026/3/30 8:00,2026/3/30 9:00,1\r\n"
         "A001,2026/3/31 8:00,2026/3/31 9:00,1\r\nA001,2026/3/31 8:30,2026/3/31 9:30,1",
         "Overlaps the stay of line 1", 2, nullptr, 10},
        {"zero-length stays of one start", "A001,2026/3/31 8:00,2026/3/31 8:00,1\r\nA001,2026/3/31 8:00,2026/3/31 8:00,1",
         "Overlaps the stay of line 1", 2, nullptr, 10},
        {"one ends as the next begins", "A001,2026/3/31 8:00,2026/3/31 9:00,1\r\nA001,2026/3/31 9:00,2026/3/31 9:51,1",
         nullptr, 0,
         "A001|2026/03/31 08:00:00|2026/03/31 09:00:00|Hall|1|Study;A001|2026/03/31 09:00:00|2026/03/31 09:51:00|Hall|1|Study",
         12},
        {"two people at the same time", "A001,2026/3/31 8:00,2026/3/31 9:00,1\r\nB002,2026/3/31 8:00,2026/3/31 9:00,1",
         nullptr, 0,
         "A001|2026/03/31 08:00:00|2026/03/31 09:00:00|Hall|1|Study;B002|2026/03/31 08:00:00|2026/03/31 09:00:00|Hall|1|Study",
         11},
        {"ends as the open stay begins", "A001,2026/4/1 7:00,2026/4/1 8:00,1", nullptr, 0,
         "A001|2026/04/01 07:00:00|2026/04/01 08:00:00|Hall|1|Study;A001|2026/04/01 08:00:00|<null>|Old|0|x", 11,
         "2026/04/01 08:00:00"},
        {"closes the open stay it replaces", "A001,2026/4/1 8:00,2026/4/1 8:51,1", nullptr, 0,
         "A001|2026/04/01 08:00:00|2026/04/01 08:51:00|Hall|1|Study", 11, "2026/04/01 08:00:00", true},
        {"open within a finished stay", "A001,2026/4/1 7:30,,1", nullptr, 0,
         "A001|2026/04/01 07:00:00|2026/04/01 08:00:00|Old|0|x;A001|2026/04/01 07:30:00|<null>|Hall|0|Study", 10,
         "2026/04/01 07:00:00|2026/04/01 08:00:00"},
        {"open after a finished stay", "A001,2026/4/1 8:00,,1", nullptr, 0,
         "A001|2026/04/01 07:00:00|2026/04/01 08:00:00|Old|0|x;A001|2026/04/01 08:00:00|<null>|Hall|0|Study", 10,
         "2026/04/01 07:00:00|2026/04/01 08:00:00"},
    };
    // The rows share one database, so each row undoes the last row's stays and A001's total first.
    for (const StayCase& c : cases) {
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        // Only A001's total is reset, and only A001's total is checked; B002's rows check just the
        // stays.
        kp::RawSql(kp::Db()).execute("UPDATE personal SET stamp = 10 WHERE ID = 'A001'");
        // An earlier stay is marked 'Old' with 0 points and purpose x, so the expected stays can
        // tell it from an imported one (Hall, Study). If before has no out part, it is stored open
        // with a NULL end.
        if (c.before) {
            const QStringList times = QString(c.before).split('|');
            kp::RawSql(kp::Db()).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) "
                                         "VALUES ('A001', ?, ?, 'Old', 0, 'x')",
                                         {times[0], times.size() > 1 ? QVariant(times[1]) : QVariant()});
        }
        // Taken after the earlier stay is stored, so a refusal must leave that 'Old' row as well
        // as everything else.
        const QStringList before = stays();
        // A line end is added to every file; the other test shows that a final line end is no
        // record.
        const kp::Outcome o = import(QString(c.file) + "\r\n", false, c.replace);
        if (c.message) {
            // refused builds the full text for the reason and the file line, which is the one
            // message expected.
            EXPECT_EQ(o.messages, QStringList{refused(c.message, c.line)}) << c.what;
            EXPECT_EQ(stays(), before) << c.what;
        } else {
            EXPECT_EQ(o.messages, QStringList{kp::MsgText(24)}) << c.what;
            // The expected stays, split at semicolons, must match stays() in order, one entry per
            // stored row.
            EXPECT_EQ(stays(), QString(c.stay).split(';')) << c.what;
        }
        // The total is checked on refusals too: a refused file must leave A001 at 10.
        EXPECT_EQ(field("A001", "stamp"), QString::number(c.total)) << c.what;
    }
}

// The stored stay (09:00 to 12:00, 3 points) shares its start with the file's first line.
// Replacing overwrites it, giving 10 - 3 + 2 + 2 = 11. Skipping keeps it and adds only the second
// day, giving 10 + 2 = 12.
TEST_F(InOutImportTest, ReplaceAdjustsTheTotalAndSkipLeavesTheStay) {
    const QString file = "A001,2024/4/1 9:00,2024/4/1 10:51,1\r\nA001,2024/4/2 9:00,2024/4/2 10:51,1\r\n";
    // Both runs begin from the same stored stay and total, so each expected total is worked out
    // from 10.
    const auto reset = [] {
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        kp::RawSql(kp::Db()).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES "
                         "('A001', '2024/04/01 09:00:00', '2024/04/01 12:00:00', 'Old', 3, 'x')");
        kp::RawSql(kp::Db()).execute("UPDATE personal SET stamp = 10 WHERE ID = 'A001'");
    };
    reset();
    ASSERT_TRUE(import(file, false, true).done);
    EXPECT_EQ(stays(), (QStringList{"A001|2024/04/01 09:00:00|2024/04/01 10:51:00|Hall|2|Study",
                                    "A001|2024/04/02 09:00:00|2024/04/02 10:51:00|Hall|2|Study"}));
    EXPECT_EQ(field("A001", "stamp"), "11");  // 10 + (2 - 3) + 2
    reset();
    // Replacing is off here: the line whose start matches a stored stay is left out, and the 'Old'
    // row stays with its 3 points.
    ASSERT_TRUE(import(file, false, false).done);
    EXPECT_EQ(stays(), (QStringList{"A001|2024/04/01 09:00:00|2024/04/01 12:00:00|Old|3|x",
                                    "A001|2024/04/02 09:00:00|2024/04/02 10:51:00|Hall|2|Study"}));
    EXPECT_EQ(field("A001", "stamp"), "12");
    // One stay twice in one file, replacing or not: the two overlap, and nothing is stored.
    for (const bool replacing : {true, false}) {
        reset();
        // The stay that reset stored is removed, so the refusal comes only from the two file
        // lines, not from a stored stay.
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        // b002 in lower case is the same person as B002. Two lines with one start overlap even
        // though their ends differ.
        EXPECT_EQ(import("B002,2024/5/1 9:00,2024/5/1 10:51,1\r\nb002,2024/5/1 9:00,2024/5/1 9:51,1\r\n", false, replacing)
                      .messages,
                  QStringList{refused("Overlaps the stay of line 1", 2)});
        EXPECT_TRUE(stays().isEmpty());
        // Nothing is stored, so B002's total keeps the fixture's value of 0.
        EXPECT_EQ(field("B002", "stamp"), "0");
    }
}

TEST_F(InOutImportTest, ABadLineUndoesEverythingAndIsNamed) {
    QString file = "ID,start,end,purpose\r\n";
    for (int day = 1; day <= 8; ++day) file += QString("B002,2024/6/%1 9:00,2024/6/%1 10:51,1\r\n").arg(day);
    const QString before = dump();
    EXPECT_EQ(import(file + "B002,2024/6/9 9:00,2024/6/9 8:00,1\r\nB002,2024/6/10 9:00,,1\r\n", true).messages,
              QStringList{refused("Relation at date", 10)});
    EXPECT_EQ(dump(), before);
    // A quote left open runs to the end of the file; the line it opened on is named.
    EXPECT_EQ(import(file + "B002,\"2024/6/9 9:00,,1\r\nB002,2024/6/10 9:00,,1\r\n", true).messages,
              QStringList{kp::MsgText(30) + "\r\n" + QString::fromUtf8("10行目の引用符（\"）が閉じられていません。")});
    EXPECT_EQ(dump(), before);
    // Bytes that are no text refuse the whole file, naming their line.
    const QByteArray noText = kv::text::toCp932Lossy(file) + "B002,2024/6/9 9:00,,\x82\xFF\r\n";
    // The bytes are written as they are with writeFile, not through write, so they reach the
    // import unconverted.
    EXPECT_EQ(kp::InOutImport(kp::Db()).Import(writeFile("stays.csv", noText), true, false).messages,
              QStringList{kp::MsgText(30) + "\r\n" +
                          QString::fromUtf8("10行目に文字として読めないバイトがあります（CP932 でも UTF-8 でもありません）。")});
    EXPECT_EQ(dump(), before);
    // The header, empty lines and the final line end are no records.
    EXPECT_EQ(import(file + "\r\n\r\n", true).messages, QStringList{kp::MsgText(24)});
    EXPECT_EQ(stays().size(), 8);
    EXPECT_EQ(field("B002", "stamp"), "16");
    // An empty line or a short line keeps the lines after it in place: the message names the
    // line of the file.
    const QString imported = dump();
    EXPECT_EQ(import("B002,2024/7/1 9:00,,1\r\n\r\nB002,2024/7/2 9:00\r\nB002,2024/7/3 9:00,,1\r\n").messages,
              QStringList{refused("Item is not input", 3)});
    EXPECT_EQ(import("B002,2024/7/1 9:00,,1\r\n\r\n\"B002\",\"2024/7/2 9:00\",,1\r\nB002,2024/7/3 9:00,,9\r\n").messages,
              QStringList{refused("Target not found", 4)});
    // Both refusals left the data as the successful import before them did.
    EXPECT_EQ(dump(), imported);
    // A file that is only a header, and an empty file, both finish with the success message and
    // store nothing.
    EXPECT_EQ(import("ID,start\r\n", true).messages, QStringList{kp::MsgText(24)});
    EXPECT_EQ(import("", false).messages, QStringList{kp::MsgText(24)});
    // A path with no file behind it gives MsgText(5) instead of a refusal naming a line.
    EXPECT_EQ(kp::InOutImport(kp::Db()).Import(dir.filePath("none.csv"), false, false).messages,
              QStringList{kp::MsgText(5)});
}

// The button starts disabled and is enabled by Check3. A click with an empty path does nothing.
// With a path typed in, the import runs after the click returns, so the test waits for
// ImportEnded.
TEST_F(InOutImportTest, TheFrameThroughItsControls) {
    kp::InOutImportFrame frame;
    EXPECT_FALSE(frame.Command2->isEnabled());
    EXPECT_EQ(frame.Check2->text(), kp::LabelText(241));
    frame.Check3->setChecked(true);
    EXPECT_TRUE(frame.Command2->isEnabled());
    QTest::mouseClick(frame.Command2, Qt::LeftButton);  // no file named: nothing happens
    EXPECT_EQ(messages, QStringList());
    const QString path = dir.filePath("frame.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("C003,2024/7/1 9:00,2024/7/1 9:51,1\r\n");
    f.close();
    QTest::keyClicks(frame.Text3, path);
    // The spy is made before the click, so an ImportEnded sent soon after the click is still
    // caught.
    QSignalSpy ended(&frame, &kp::InOutImportFrame::ImportEnded);
    QTest::mouseClick(frame.Command2, Qt::LeftButton);
    // The click only starts the import; the stays are checked after ImportEnded arrives, with a
    // wait of up to 20 seconds.
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(messages, QStringList{kp::MsgText(24)});
    EXPECT_EQ(stays(), QStringList{"C003|2024/07/01 09:00:00|2024/07/01 09:51:00|Hall|1|Study"});
}

// A stays file whose header reads two ways (ﾅｵA in CP932 is also the UTF-8 of ŵA) is asked about
// before anything is read, showing both readings; cancelled, nothing is stored. A header of
// half-width kana that is no UTF-8 (ｸﾗｽA) is read without a question.
TEST_F(InOutImportTest, TheFrameAsksAboutAFileThatReadsTwoWaysAndOnlyThen) {
    kp::InOutImportFrame frame;
    frame.Check2->setChecked(true);  // the first line is a header
    // Writes the header and one C003 record as CP932, points the frame at the file, presets the
    // reply to any question, and clicks. messages is cleared each time, so the checks count one
    // call's messages.
    const auto importFile = [&](const char* header, int answerGiven) {
        QByteArray bytes;
        // toCp932 reports whether the text could be encoded; a header it cannot encode would fail
        // here.
        EXPECT_TRUE(kv::text::toCp932(QString::fromUtf8(header) + "\r\nC003,2024/7/1 9:00,2024/7/1 9:51,1\r\n", bytes));
        const QString path = dir.filePath("header.csv");
        QFile f(path);
        // Truncate stops the later, shorter files from keeping bytes of an earlier, longer one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        frame.Text3->setText(path);
        messages.clear();
        // The fixture answers the frame's question with this value instead of showing a dialog.
        answer = answerGiven;
        QSignalSpy ended(&frame, &kp::InOutImportFrame::ImportEnded);
        QTest::mouseClick(frame.Command2, Qt::LeftButton);
        // After a cancelled question no import starts and no ImportEnded comes, so waiting would
        // only run out the time.
        if (!messages.isEmpty() && answerGiven == QMessageBox::Cancel) return;
        EXPECT_TRUE(ended.wait(20000));
    };
    // A cancelled question leaves exactly one message, the question itself, which shows both
    // readings of the header.
    importFile("ID,ﾅｵA", QMessageBox::Cancel);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("CP932 として: ID,ﾅｵA"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("UTF-8 として: ID,ŵA"))) << messages[0].toStdString();
    // After a cancel the button is enabled again, so a further import can be started.
    EXPECT_TRUE(frame.Command2->isEnabled());
    EXPECT_TRUE(stays().isEmpty());

    importFile("ID,ﾅｵA", QMessageBox::Yes);  // 「CP932 として読む」
    // A Yes answer gives the question again, then the success message: two messages in all.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], kp::MsgText(24));
    EXPECT_EQ(stays(), QStringList{"C003|2024/07/01 09:00:00|2024/07/01 09:51:00|Hall|1|Study"});

    importFile("ID,ｸﾗｽA", QMessageBox::Cancel);  // never asked
    // Only the success message appears: no question was shown for this header.
    EXPECT_EQ(messages, QStringList{kp::MsgText(24)});
}

// The import runs beside the window, not inside it: the window's events go on between the steps
// (and never run inside the data layer's steps), another write of this instance gets its turn,
// and closing the window asks: "no" lets the import finish, "yes" stops it between two steps
// with everything it stored undone, and the window closes then.
class ImportBesideWindow : public ioitest::InOutImportTest {
protected:
    // B002 stays of 9 minutes each, starting every 10 minutes from 2024/04/01 09:00, so no two of
    // them overlap. The default of 60000 makes the import last long enough to act while it runs.
    static QString file(int stays = 60000) {
        QString text;
        for (int s = 0; s < stays; ++s) {
            const QDateTime in = QDateTime(QDate(2024, 4, 1), QTime(9, 0)).addSecs(qint64(s) * 600);
            text += QString("B002,%1,%2,1\r\n").arg(in.toString("yyyy/MM/dd HH:mm"), in.addSecs(9 * 60).toString("yyyy/MM/dd HH:mm"));
        }
        return text;
    }
    // Counts the rows whose prace is 'Hall', the place that every stay imported in these tests
    // carries.
    static long long imported() {
        return static_cast<long long>(kp::RawSql(kp::Db()).query("SELECT count(*) FROM inout WHERE prace = 'Hall'")[0][0].toNumber());
    }
};

// The zero-delay timer is queued before Import runs on this thread. It can tick inside Import only
// if the import ran the event loop; afterwards one processEvents call must run it exactly once.
TEST_F(ImportBesideWindow, TheDataLayerNeverRunsTheWindowsEvents) {
    int ticks = 0;
    QTimer::singleShot(0, [&] { ++ticks; });
    const kp::Outcome o = kp::InOutImport(kp::Db(), {100000, 50}).Import(write(file(2000)), false, false);
    EXPECT_EQ(o.messages, QStringList{kp::MsgText(24)});
    EXPECT_EQ(ticks, 0) << "a timer ran inside the import's steps";
    QCoreApplication::processEvents();
    EXPECT_EQ(ticks, 1);
}

TEST_F(ImportBesideWindow, ClosingTheWindowAsksAndStopsBetweenSteps) {
    const QString path = write(file());
    // B002's total is set before the snapshot, so a stopped import must bring it back to 10.
    kp::RawSql(kp::Db()).execute("UPDATE personal SET stamp = 10 WHERE ID = 'B002'");
    const QString before = dump();
    const QString question = QString::fromUtf8("ファイルの取り込み中です。取り込みを中止しますか？\n中止すると、取り込んだ分は取り消されます。");
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "let finish");
        // Each pass starts without the stays a previous pass imported, and with the same total.
        kp::RawSql(kp::Db()).execute("DELETE FROM inout WHERE prace = 'Hall'");
        kp::RawSql(kp::Db()).execute("UPDATE personal SET stamp = 10 WHERE ID = 'B002'");
        messages.clear();
        kp::InOutImportFrame frame;
        frame.show();
        QTest::keyClicks(frame.Text3, path);
        QSignalSpy ended(&frame, &kp::InOutImportFrame::ImportEnded);
        QTest::mouseClick(frame.Command2, Qt::LeftButton);
        // Just after the click the frame reports that it is importing and disables the button
        // until the import ends.
        EXPECT_TRUE(frame.Importing());
        EXPECT_FALSE(frame.Command2->isEnabled());
        int ticks = 0;
        // A 1 ms timer counts turns of the event loop, to check that the window kept handling
        // events while the import ran.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(1);
        // Waits until at least one stay is stored, so the close below happens in the middle of the
        // import.
        for (int waited = 0; imported() < 1 && frame.Importing() && waited < 60000; waited += 5) QTest::qWait(5);
        ASSERT_TRUE(frame.Importing()) << "the import ended before the window was closed";
        // This instance's own write (a pass at the door) waits a step at most.
        QElapsedTimer write;
        write.start();
        // A write on this instance's connection during the import must finish within 2 seconds.
        kp::RawSql(kp::Db()).execute("UPDATE personal SET Name = Name WHERE ID = 'C003'");
        EXPECT_LT(write.elapsed(), 2000);

        // The answer is set before close, because close asks the question at once: Yes stops the
        // import and No lets it finish.
        answer = stop ? QMessageBox::Yes : QMessageBox::No;
        frame.close();
        // Right after close the only message is the question; the import's own message comes
        // later.
        EXPECT_EQ(messages, QStringList{question});
        // Letting all 60000 stays finish can take long, hence the wait of up to 120 seconds.
        ASSERT_TRUE(ended.wait(120000));
        EXPECT_GT(ticks, 10) << "the window's events stood still during the import";
        EXPECT_TRUE(frame.Command2->isEnabled());
        if (stop) {
            // Stopped: the stopped text follows the question, the dump matches the snapshot (B002
            // back to 10), and the window is closed.
            EXPECT_EQ(messages, (QStringList{question, kp::InOutImport::StoppedText()}));
            EXPECT_EQ(dump(), before);
            EXPECT_FALSE(frame.isVisible());
        } else {
            // Let finish: the success message follows, all 60000 stays are stored, and the window
            // stays open.
            EXPECT_EQ(messages, (QStringList{question, kp::MsgText(24)}));
            EXPECT_EQ(imported(), 60000);
            EXPECT_TRUE(frame.isVisible());
        }
    }
}

}  // namespace
