// The report screen offscreen, driven through its controls and read back from the window.
#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include "tests/records/report/ReportFixture.h"
#include "main/data/RawSql.h"
#include "tests/support/FullDisk.h"

#include "main/data/TextTables.h"
#include "main/records/report/FormReport.h"
#include "platform/text/cp932.h"
#include "tests/support/KeyDrive.h"

using namespace reporttest;

namespace {

// Finds a child by object name; EXPECT rather than ASSERT because gtest's ASSERT macros return and
// cannot be used in a function returning T*, so a miss is reported with the name and nullptr comes
// back.
template <typename T>
T* child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QLatin1String(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The grid as the window shows it: the header row, then the data rows.
std::vector<QStringList> gridTexts(QWidget& w) {
    auto* grid = child<QTableView>(w, "MSFlexGrid1");
    const QAbstractItemModel* m = grid->model();
    // Element 0 holds the header texts, so a size of 1 means no data rows, and each data row sits
    // at its model row plus one.
    std::vector<QStringList> out(1);
    for (int c = 0; c < m->columnCount(); ++c) out[0] << m->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c) row << m->index(r, c).data().toString();
        out.push_back(row);
    }
    return out;
}

}  // namespace

// An empty subclass so these tests get their own suite name while sharing ReportTest's seeded
// data.
class FormReportTest : public ReportTest {};

TEST_F(FormReportTest, LoadShowsCaptionsPeriodAndDepartments) {
    kp::FormReport form;
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("在室時間"));
    EXPECT_EQ(child<QLabel>(form, "Label2")->text(), kp::LabelText(7));
    EXPECT_EQ(child<QLabel>(form, "Label1")->text(), QString::fromUtf8("～"));
    EXPECT_EQ(child<QGroupBox>(form, "Frame1")->title(), kp::LabelText(121));
    EXPECT_EQ(child<QCheckBox>(form, "Check1(4)")->text(), kp::LabelText(31));
    EXPECT_EQ(child<QCheckBox>(form, "Check2")->text(), kp::LabelText(122));
    EXPECT_EQ(child<QPushButton>(form, "Command2")->text(), kp::ButtonText(6));
    EXPECT_EQ(child<QPushButton>(form, "Command3")->text(), kp::ButtonText(1));
    auto* from = child<QComboBox>(form, "Combo1");
    // 365 days, newest first: item 0 is 2026/04/01 and item 364 is 2025/04/02.
    EXPECT_EQ(from->count(), 365);
    EXPECT_EQ(from->currentText(), "2026/04/01");
    EXPECT_EQ(from->itemText(364), "2025/04/02");
    auto* list = child<QListWidget>(form, "List1");
    // Only D01 and D02 exist and B100's null department adds no entry; ASSERT because item(0) is
    // read next.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QString::fromUtf8("D01|営業"));
    child<QPushButton>(form, "Command4")->click();
    EXPECT_EQ(messages, QStringList({kp::MsgText(35)}));
}

TEST_F(FormReportTest, ReportFillsTheGridAndExports) {
    // A stay of 44.5 minutes with a 25-minute absence at the same start; under the 15M unit the
    // grid shows 44 minutes, 0.5 in column 10 and 25 in column 11.
    setSetting("DATA", "TIMEUNIT", "15M");
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 10:44:30", 2);
    absence("A001", "2026/03/02 10:00:00", 25);
    stay("A002", "2026/03/05 09:00:00", "2026/03/05 10:00:00");
    kp::FormReport form;
    child<QComboBox>(form, "Combo1")->setCurrentText("26/03/01");
    child<QComboBox>(form, "Combo2")->setCurrentText("26/03/31");
    // Check1(0) and Check1(2) each add one column, here holding Memo1 and Memo3 (A001-m1,
    // A001-m3); unticking Check1(2) later brings the header from 14 columns down to 13.
    child<QCheckBox>(form, "Check1(0)")->setChecked(true);
    child<QCheckBox>(form, "Check1(2)")->setChecked(true);
    // Selecting D01 alone keeps A002, who is in D02, out of the grid.
    child<QListWidget>(form, "List1")->item(0)->setSelected(true);
    child<QPushButton>(form, "Command2")->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    const auto grid = gridTexts(form);
    ASSERT_EQ(grid.size(), 2u);
    ASSERT_EQ(grid[0].size(), 14);
    EXPECT_EQ(grid[0][12], kp::LabelText(27));
    EXPECT_EQ(grid[0][13], kp::LabelText(29));
    // The days are typed with two-digit years but the grid shows four.
    EXPECT_EQ(grid[1], QStringList({"A001", QString::fromUtf8("営業"), QString::fromUtf8("山田太郎"), "2026/03/02",
                                    "2026/03/02 10:00:00", "2026/03/02 10:44:30", "44", "2", "Hall", "Study",
                                    "0.5", "25", "A001-m1", "A001-m3"}));
    auto* view = child<QTableView>(form, "MSFlexGrid1");
    // Masks off the vertical bits so only the horizontal alignment is compared.
    const auto align = [view](int c) { return view->model()->index(0, c).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask; };
    EXPECT_EQ(align(6), int(Qt::AlignRight));
    EXPECT_EQ(align(10), int(Qt::AlignRight));
    EXPECT_EQ(align(11), int(Qt::AlignLeft));

    const QString path = dir.filePath("out.csv");
    // The dialog is replaced by a lambda so the click writes straight to path.
    form.SaveFileDialog = [&] { return path; };
    child<QPushButton>(form, "Command3")->click();
    EXPECT_EQ(messages, QStringList({kp::MsgText(17)}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is read back as CP932; splitting on CRLF gives three parts because the data row
    // also ends in CRLF.
    const QStringList lines = kv::text::fromCp932(f.readAll()).split("\r\n");
    ASSERT_EQ(lines.size(), 3);  // header, one row, the last line end
    EXPECT_TRUE(lines[0].startsWith("[" + kp::LabelText(0) + "],[" + kp::LabelText(2) + "]"));
    // The data line is the grid row joined with bare commas, with no quoting.
    EXPECT_EQ(lines[1], grid[1].join(","));

    // A second report shows nothing of the first.
    child<QComboBox>(form, "Combo1")->setCurrentText("26/03/03");
    child<QCheckBox>(form, "Check1(2)")->setChecked(false);
    child<QListWidget>(form, "List1")->clearSelection();
    child<QPushButton>(form, "Command2")->click();
    const auto second = gridTexts(form);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].size(), 13);
    EXPECT_EQ(second[1][0], "A002");
}

TEST_F(FormReportTest, MemberListFileThroughTheDialog) {
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    stay("A002", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    const QString members = writeFile("members.csv", "[ID],[x]\r\na002,y\r\n");
    kp::FormReport form;
    form.OpenFileDialog = [&] { return members; };
    child<QPushButton>(form, "Command1")->click();
    EXPECT_EQ(child<QLineEdit>(form, "Text1")->text(), members);
    EXPECT_EQ(messages, QStringList({"No.1 "}));

    messages.clear();
    child<QComboBox>(form, "Combo1")->setCurrentText("26/03/01");
    // Clicking report reads the file named in Text1 again, so the same unmatched line is reported
    // a second time.
    child<QPushButton>(form, "Command2")->click();
    EXPECT_EQ(messages, QStringList({"No.1 "}));
    EXPECT_EQ(form.ReportIdList, QStringList({"A002"}));  // as the ID is stored
    const auto grid = gridTexts(form);
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[1][0], "A002");

    form.OpenFileDialog = [] { return QString(); };  // cancelled: no member list any more
    child<QPushButton>(form, "Command1")->click();
    EXPECT_EQ(child<QLineEdit>(form, "Text1")->text(), QString());
}

TEST_F(FormReportTest, FailuresAreShownAndLoseNothing) {
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    kp::FormReport form;
    child<QComboBox>(form, "Combo1")->setCurrentText("26/03/01");
    // A good report comes first, so the later failure can be seen to clear its rows.
    child<QPushButton>(form, "Command2")->click();
    ASSERT_EQ(gridTexts(form).size(), 2u);

    // Month 13 cannot be read: one message starting with MsgText(30) and a line break, and the
    // grid is emptied down to its header.
    child<QComboBox>(form, "Combo1")->setCurrentText("26/13/01");
    child<QPushButton>(form, "Command2")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30) + "\r\n")) << messages[0].toStdString();
    EXPECT_EQ(gridTexts(form).size(), 1u);  // the header row only

    messages.clear();
    child<QLineEdit>(form, "Text1")->setText(dir.filePath("missing.csv"));
    child<QPushButton>(form, "Command2")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30) + "\r\n"));

    messages.clear();
    // A path in a folder that does not exist under dir, so the file cannot be created.
    form.SaveFileDialog = [&] { return dir.filePath("no/folder/out.csv"); };
    child<QPushButton>(form, "Command3")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30) + "\r\n"));
}

// The export says 「出力が完了しました。」 only once the file is all on the disk: a full disk is
// told with its folder and the previous file stays; a name CP932 cannot hold asks for UTF-8,
// and a refusal names the person.
TEST_F(FormReportTest, ExportTellsFullDiskAndNamesWhoCp932CannotHold) {
    // A003's name holds a character CP932 has no code for, which makes the export ask before
    // writing.
    person("A003", QString::fromUtf8("𠮷田花子"), "D01");
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    stay("A003", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    kp::FormReport form;
    child<QComboBox>(form, "Combo1")->setCurrentText("26/03/01");
    child<QPushButton>(form, "Command2")->click();
    // The header plus the rows for A001 and A003.
    ASSERT_EQ(gridTexts(form).size(), 3u);

    // いいえ: nothing written, the person named.
    const QString path = dir.filePath("out.csv");
    form.SaveFileDialog = [&] { return path; };
    // With No as the reply, messages[0] is the question naming the ID, the name and the character
    // in brackets, and messages[1] is the notice that the export was called off.
    answer = QMessageBox::No;
    child<QPushButton>(form, "Command3")->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("A003 𠮷田花子「𠮷」"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("UTF-8"));
    EXPECT_TRUE(messages[1].contains(QString::fromUtf8("出力を取りやめました"))) << messages[1].toStdString();
    EXPECT_TRUE(messages[1].contains(QString::fromUtf8("A003 𠮷田花子「𠮷」")));
    EXPECT_FALSE(QFileInfo::exists(path));

    // はい: UTF-8 after a byte-order mark, every row.
    messages.clear();
    answer = QMessageBox::Yes;
    child<QPushButton>(form, "Command3")->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], kp::MsgText(17));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(QString::fromUtf8("\r\nA003,営業,𠮷田花子,")));

    // A full disk, for a report in CP932 as well as one in UTF-8.
    kptest::FullDisk disk;
    // Skipped where no full disk can be made; put comes before fill so the earlier file already
    // exists on it.
    if (!disk.ready()) GTEST_SKIP() << disk.why().toStdString();
    ASSERT_TRUE(disk.put("out.csv", "previous"));
    disk.fill();
    form.SaveFileDialog = [&] { return disk.filePath("out.csv"); };
    // UTF-8 runs first while A003 is still in the grid, so the question comes before the failure
    // and two messages are expected. Then A003's stay is deleted and the report rebuilt, so CP932
    // holds every name and only the failure message comes.
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "CP932");
        if (!utf8) {
            kp::RawSql(kp::Db()).execute("DELETE FROM inout WHERE id = 'A003'");
            child<QPushButton>(form, "Command2")->click();
        }
        messages.clear();
        child<QPushButton>(form, "Command3")->click();
        ASSERT_EQ(messages.size(), utf8 ? 2 : 1);
        EXPECT_TRUE(messages.last().startsWith(kp::MsgText(30) + "\r\n")) << messages.last().toStdString();
        EXPECT_TRUE(messages.last().contains(QString::fromUtf8("ディスクがいっぱい")));
        EXPECT_TRUE(messages.last().contains(disk.path()));
    }
    // Neither failed write changed the earlier file.
    QFile kept(disk.filePath("out.csv"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "previous");
}

// A period the report cannot be built for is named in Japanese, with the technical reason in the
// daily log; the boxes keep what was typed.
TEST_F(FormReportTest, PeriodFaultsAreNamed) {
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    kp::FormReport form;
    // Each case gives the typed days, a fragment of the shown message and the text expected in the
    // log; in the reversed case the log shows both days with four-digit years, 26/03/31 as
    // 2026/03/31.
    const struct {
        const char *from, *to, *shown, *logged;
    } cases[] = {
        {"25/13/01", "26/03/31", "開始日「25/13/01」", "first day \"25/13/01\" is not a date"},
        {"26/03/01", "2026/02/30", "終了日「2026/02/30」", "last day \"2026/02/30\" is not a date"},
        {"26/03/31", "26/03/01", "逆です", "reversed period 2026/03/31 - 2026/03/01"},
    };
    // The day's log file under dir, read as CP932, or an empty string when it cannot be opened.
    const auto log = [&] {
        QFile f(dir.filePath("kelvara" + now.toString("yyyyMMdd") + ".log"));
        return f.open(QIODevice::ReadOnly) ? kv::text::fromCp932(f.readAll()) : QString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        messages.clear();
        child<QComboBox>(form, "Combo1")->setCurrentText(c.from);
        child<QComboBox>(form, "Combo2")->setCurrentText(c.to);
        child<QPushButton>(form, "Command2")->click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30) + "\r\n" + kp::LabelText(7))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.shown))) << messages[0].toStdString();
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged)));
        // The boxes still hold exactly what was typed, not a corrected day.
        EXPECT_EQ(child<QComboBox>(form, "Combo1")->currentText(), c.from);
        EXPECT_EQ(child<QComboBox>(form, "Combo2")->currentText(), c.to);
        EXPECT_EQ(gridTexts(form).size(), 1u);
    }
}

// The days are typed as the boxes show them and the period's message asks (yyyy/mm/dd): a
// four-digit year is read as such and the box shows the whole day.
TEST_F(FormReportTest, DaysTypedWithFourDigitYearsAreReadAndShownWhole) {
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    stay("A001", "2025/03/02 10:00:00", "2025/03/02 11:00:00");
    kp::FormReport form;
    form.resize(1300, 650);
    ASSERT_TRUE(kptest::ShowActive(&form));
    // Each box is focused and its text selected, so the typed keys replace what it showed.
    for (auto [name, typed] : {std::pair{"Combo1", "2026/03/01"}, std::pair{"Combo2", "2026/03/31"}}) {
        SCOPED_TRACE(name);
        auto* box = child<QComboBox>(form, name);
        box->setFocus();
        box->lineEdit()->selectAll();
        kptest::Type(typed);
        EXPECT_EQ(box->currentText(), typed);
        QLineEdit* edit = box->lineEdit();
        // The edit must be wider than the text plus 4 pixels, so the whole yyyy/mm/dd stays
        // visible.
        EXPECT_GT(edit->width(), edit->fontMetrics().horizontalAdvance(typed) + 4) << edit->width();
    }
    child<QPushButton>(form, "Command2")->click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    const auto rows = gridTexts(form);
    ASSERT_EQ(rows.size(), 2u);
    // The 2025 stay lies outside 2026/03/01 to 2026/03/31, so a single row with 2026/03/02 shows
    // the year was read as 2026.
    EXPECT_TRUE(rows[1].join("|").contains("2026/03/02")) << rows[1].join("|").toStdString();
}

// A member list of 100,000 unknown IDs shows a screenful and how many more; the log has them all.
TEST_F(FormReportTest, AHugeListOfUnknownIdsFitsTheScreen) {
    QByteArray bytes;
    // Z1 to Z100000, one per line, none of them a known ID.
    for (int i = 1; i <= 100000; ++i) bytes += "Z" + QByteArray::number(i) + "\r\n";
    const QString members = writeFile("members.csv", bytes);
    kp::FormReport form;
    form.OpenFileDialog = [&] { return members; };
    child<QPushButton>(form, "Command1")->click();
    ASSERT_EQ(messages.size(), 1);
    const QStringList lines = messages[0].split("\r\n");
    // At most 21 lines, each of at most 120 characters.
    EXPECT_LE(lines.size(), 21);
    for (const QString& line : lines) EXPECT_LE(line.size(), 120);
    EXPECT_TRUE(messages[0].startsWith("No.1 No.2 "));
    // 99800 on the last line fits 200 of the 100000 line numbers listed, with the rest given as a
    // count.
    EXPECT_TRUE(lines.last().contains("99800")) << lines.last().toStdString();
    QFile f(dir.filePath("kelvara" + now.toString("yyyyMMdd") + ".log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString log = kv::text::fromCp932(f.readAll());
    // The log keeps the last line numbers that the screen left out.
    EXPECT_TRUE(log.contains("No.99999 No.100000 "));
}

// A UTF-16 list with its byte-order mark is read with its own line numbers.
TEST_F(FormReportTest, Utf16MemberListsKeepTheirLineNumbers) {
    stay("A002", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    const QString text = "[ID]\r\nA002,x\r\n\r\nZZZ\r\n";
    // Both byte-order marks; every character in text is in the BMP, so each is one UTF-16 unit,
    // written low byte then high for LE and high then low for BE.
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    for (QChar ch : text) {
        const char lo = static_cast<char>(ch.unicode() & 0xFF), hi = static_cast<char>(ch.unicode() >> 8);
        le += lo;
        le += hi;
        be += hi;
        be += lo;
    }
    for (const QByteArray& bytes : {le, be}) {
        messages.clear();
        const QString members = writeFile("members16.csv", bytes);
        kp::FormReport form;
        form.OpenFileDialog = [&] { return members; };
        child<QPushButton>(form, "Command1")->click();
        EXPECT_EQ(messages, QStringList({"No.1 No.4 "}));
        messages.clear();
        child<QComboBox>(form, "Combo1")->setCurrentText("26/03/01");
        child<QPushButton>(form, "Command2")->click();
        EXPECT_EQ(form.ReportIdList, QStringList({"A002"}));
    }
}

TEST_F(FormReportTest, OperatorWithoutDepartmentsSeesNobody) {
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    // An operator with no department rows at all.
    operatorWithDepts("OP9", {});
    kp::FormReport form;
    EXPECT_EQ(child<QListWidget>(form, "List1")->count(), 0);
    child<QComboBox>(form, "Combo1")->setCurrentText("26/03/01");
    child<QPushButton>(form, "Command2")->click();
    // A001 has a stay in the period, yet the grid keeps only its header.
    EXPECT_EQ(gridTexts(form).size(), 1u);
}

TEST_F(FormReportTest, FirstThreeColumnsStayWhileTheGridScrollsSideways) {
    stay("A001", "2026/03/02 10:00:00", "2026/03/02 11:00:00");
    kp::FormReport form;
    // A 600-wide window, so the grid has to scroll sideways.
    form.resize(600, 500);
    form.show();
    child<QComboBox>(form, "Combo1")->setCurrentText("26/03/01");
    child<QPushButton>(form, "Command2")->click();
    auto* grid = form.MSFlexGrid1;
    QTableView* frozen = grid->Frozen();
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    // Lets the scroll take effect before any positions are read.
    QApplication::processEvents();
    ASSERT_GT(grid->horizontalScrollBar()->value(), 0) << "the grid is wider than the window";
    EXPECT_LT(grid->columnViewportPosition(0), 0) << "the grid itself has scrolled";
    EXPECT_TRUE(frozen->isVisible());
    int width = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        // The frozen view hides every column from 3 on, and its first three columns sit at the
        // same x offsets as in the grid, each advancing by the grid's own column width.
        EXPECT_EQ(frozen->isColumnHidden(c), c >= 3) << c;
        if (c < 3) {
            EXPECT_EQ(frozen->columnViewportPosition(c), width) << c;
            width += grid->columnWidth(c);
        }
    }
    // Its width is exactly the sum of the grid's first three column widths.
    EXPECT_EQ(frozen->width(), width);
    EXPECT_EQ(frozen->model()->index(0, 2).data().toString(), QString::fromUtf8("山田太郎"));
}
