// The ID card sheet with barcodes from a stand-in source: the workbook read back with unzip
// (sheet, columns, rows, breaks, page, cells with their fonts, pictures and their anchors),
// failures that leave no file, and the card button's handler with settings, log and messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QProgressDialog>
#include <QWidget>
#include <cmath>
#include <sys/stat.h>

#include "main/data/CommonFunction.h"
#include "main/data/TextTables.h"
#include "main/register/CardButton.h"
#include "main/register/FormPersonal.h"
#include "main/register/CardSheet.h"
#include "platform/text/cp932.h"
#include "tests/register/CardFakes.h"
#include "tests/register/WorkbookParts.h"
#include "tests/support/QtPrint.h"
#include "tests/support/Fixture.h"

namespace {

using kptest::ReadSheet;
using kptest::SheetParts;

// EMU per screen pixel: 914400 per inch divided by 96 pixels per inch.
constexpr int kEmuPerPixel = 9525;

using kptest::FakeBarcodes;
using kptest::FakeOpener;

// IDs ID001, ID002, … zero-padded to three digits, each with a numbered name and department; i = 7
// gives ID007.
std::vector<kp::CardPerson> People(int n) {
    std::vector<kp::CardPerson> people;
    for (int i = 1; i <= n; ++i)
        people.push_back({QStringLiteral("ID%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("氏名 %1").arg(i),
                          QStringLiteral("%1組").arg(i)});
    return people;
}

// col is 0-based and row 1-based, so Cell(1, 1) is B1 and Cell(26, 4) is E26; only single-letter
// columns can be made.
QString Cell(int row, int col) { return QString(QChar('A' + col)) + QString::number(row); }  // 1-based row

// Hidden files are listed too, so the checks for an empty folder also count hidden files.
QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

// A fixed clock, so the stamp in the file name is known in advance.
const QDateTime kNow(QDate(2026, 4, 1), QTime(9, 30, 15));

class CardSheetTest : public ::testing::Test {
protected:
    // Builds with fixed site names and the fake barcode source, recording every progress call and
    // log line; an empty folder means the fixture's temporary folder.
    kp::CardSheetResult build(const std::vector<kp::CardPerson>& people, const QString& folder = {}) {
        kp::CardSheetHooks hooks;
        hooks.now = [] { return kNow; };
        hooks.progress = [this](int done, int total) { progress.push_back({done, total}); };
        hooks.log = [this](const QString& text) { steps << text; };
        return kp::MakeCardSheet({people, QStringLiteral("さくら学園"), QStringLiteral("TEL 03-0000-0000")}, barcodes,
                                 folder.isEmpty() ? dir.path() : folder, hooks);
    }

    QTemporaryDir dir;
    // Shared by every build in one test unless the test replaces it.
    FakeBarcodes barcodes;
    std::vector<std::pair<int, int>> progress;
    QStringList steps;
};

TEST_F(CardSheetTest, LayoutForNoneOneAndElevenPeople) {
    struct Case {
        int people;
        int cardRows;
        std::vector<int> breaks;
    };
    // For each number of people: how many five-row card rows the sheet lays out, and which break
    // ids it holds.
    for (const Case& c : {Case{0, 1, {}}, Case{1, 2, {}}, Case{11, 6, {25}}}) {
        SCOPED_TRACE(c.people);
        QTemporaryDir out;
        const std::vector<kp::CardPerson> people = People(c.people);
        const kp::CardSheetResult r = build(people, out.path());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The name comes from the fixed clock alone, and nothing else is left in the folder.
        EXPECT_EQ(r.path, QDir(out.path()).filePath("cards-20260401-093015.xlsx"));
        EXPECT_EQ(FilesIn(out.path()), QStringList{"cards-20260401-093015.xlsx"});
        const SheetParts s = ReadSheet(r.path);

        EXPECT_EQ(s.sheetName, "カード");
        // Column widths in characters of the default font's 7-pixel digits, padding included.
        ASSERT_EQ(s.columns.size(), 6u);
        // Pixel widths of columns A to F; A–C form the left card and D–F the right, each 113 + 148
        // + 113 = 374 pixels.
        const int pixels[] = {113, 148, 113, 113, 148, 113};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(s.columns[size_t(i)].first, i + 1);
            // Width times 7, rounded, must give the pixels; e.g. 113 pixels is stored as about
            // 16.14 characters.
            EXPECT_EQ(std::lround(s.columns[size_t(i)].second * 7), pixels[i]) << "column " << i;
        }
        // Every card row has the five heights, and no other row has one.
        const double heights[] = {30.75, 52.5, 26.25, 28.13, 35.35};
        // One height per row of every card row, 5 × cardRows entries, e.g. 30 for six card rows.
        EXPECT_EQ(s.rowHeights.size(), 5 * c.cardRows);
        // (row - 1) % 5 gives the row's place within its card, so rows 1, 6 and 11 all take 30.75.
        for (int row = 1; row <= 5 * c.cardRows; ++row) EXPECT_DOUBLE_EQ(s.rowHeights.value(row), heights[(row - 1) % 5]) << row;
        // For eleven people the single break follows row 25, the end of the fifth card row.
        EXPECT_EQ(s.breaks, c.breaks);

        // A4 portrait at 80 %, margins in inches, gridlines hidden.
        EXPECT_EQ(s.pageSetup.value("paperSize"), "9");
        EXPECT_EQ(s.pageSetup.value("orientation"), "portrait");
        EXPECT_EQ(s.pageSetup.value("scale"), "80");
        EXPECT_FALSE(s.fitToPage);
        // Right and bottom are 0.5 cm (5 / 25.4 inches), top 1.1 cm, header and footer 1.3 cm.
        EXPECT_NEAR(s.margins.value("left").toDouble(), 0.588150566545034, 1e-9);
        EXPECT_NEAR(s.margins.value("right").toDouble(), 0.196850393700787, 1e-9);
        EXPECT_NEAR(s.margins.value("top").toDouble(), 0.433070866141732, 1e-9);
        EXPECT_NEAR(s.margins.value("bottom").toDouble(), 0.196850393700787, 1e-9);
        EXPECT_NEAR(s.margins.value("header").toDouble(), 0.511811023622047, 1e-9);
        EXPECT_NEAR(s.margins.value("footer").toDouble(), 0.511811023622047, 1e-9);
        EXPECT_EQ(s.showGridLines, "0");

        // Cards: left for odd, right for even people; texts in the middle column.
        EXPECT_EQ(s.cells.size(), 4 * c.people);
        // Four texts and one picture per person.
        ASSERT_EQ(s.pictures.size(), size_t(c.people));
        for (int k = 0; k < c.people; ++k) {
            SCOPED_TRACE(k + 1);
            const kp::CardPerson& p = people[size_t(k)];
            // Two cards per card row: person k (0-based) starts at row 5·(k/2)+1 in column B or E,
            // e.g. k = 3 gives row 6, column E.
            const int top = 5 * (k / 2) + 1;
            const int col = k % 2 == 0 ? 1 : 4;
            // The department line carries a trailing blank; the card's third row has no text.
            EXPECT_EQ(s.cells.value(Cell(top, col)), p.department + " ");
            EXPECT_EQ(s.cells.value(Cell(top + 1, col)), p.name);
            EXPECT_EQ(s.cells.value(Cell(top + 3, col)), "さくら学園");
            EXPECT_EQ(s.cells.value(Cell(top + 4, col)), "TEL 03-0000-0000");

            const kptest::Anchor& a = s.pictures[size_t(k)];
            EXPECT_EQ(a.description, p.id);
            EXPECT_EQ(a.row, top + 1);  // 0-based: the top of the card's third row
            EXPECT_EQ(a.rowOff, 0);
            // Shown at print size (a quarter of its pixels) and centred over the card's 374 pixels.
            const double width = 40 + 16 * p.id.size();
            EXPECT_NEAR(a.cx, width * kEmuPerPixel, kEmuPerPixel);
            // Rebuilds the picture's left edge in pixels as the widths of the whole columns before
            // a.col plus colOff. For ID001 on the left card, (374 - 120) / 2 = 127, which column B
            // with 14 pixels of offset (113 + 14) would give.
            int left = int(a.colOff / kEmuPerPixel);
            for (int i = 0; i < a.col; ++i) left += pixels[i];
            // The right card starts 374 pixels in, after columns A–C.
            const int cardLeft = k % 2 == 0 ? 0 : 374;
            EXPECT_NEAR(left, cardLeft + (374 - width) / 2, 0.51);
        }
        if (c.people == 11) {
            // The eleventh card is the left card of the sixth card row, after the break.
            EXPECT_EQ(s.cells.value("B26"), "11組 ");
            EXPECT_EQ(s.cells.value("B27"), "氏名 11");
            EXPECT_EQ(s.pictures[10].row, 27);
            // With eleven people the sixth card row has no right card.
            EXPECT_FALSE(s.cells.contains("E26"));
        }
    }
}

// Every text line of both cards has one font and is centred horizontally; only the size and
// vertical alignment differ from line to line.
TEST_F(CardSheetTest, FontsAndAlignmentsOfTheCardLines) {
    const kp::CardSheetResult r = build(People(2));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const SheetParts s = ReadSheet(r.path);
    struct Line {
        const char* cell;
        double size;
        const char* vertical;  // "" is the sheet's default, bottom
    };
    // Rows 1, 2, 4 and 5 of each card are checked; row 3 holds the picture.
    for (const Line& l : {Line{"B1", 14, ""}, Line{"B2", 24, "center"}, Line{"B4", 12, ""}, Line{"B5", 12, "top"},
                          Line{"E1", 14, ""}, Line{"E2", 24, "center"}, Line{"E4", 12, ""}, Line{"E5", 12, "top"}}) {
        SCOPED_TRACE(l.cell);
        const kptest::CellFormat f = s.formats.value(l.cell);
        EXPECT_EQ(f.font, "ＭＳ ゴシック");
        EXPECT_EQ(f.size, l.size);
        EXPECT_EQ(f.horizontal, "center");
        EXPECT_EQ(f.vertical, l.vertical);
    }
}

TEST_F(CardSheetTest, TextsAreWrittenAsGiven) {
    // An empty department is one blank; markup-like and long texts arrive unchanged.
    std::vector<kp::CardPerson> people = {{"A-1", "<b>&\"名前\"</b>", ""}, {"B 2", QString(80, QChar(0x3042)), "x&y"}};
    const kp::CardSheetResult r = build(people);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const SheetParts s = ReadSheet(r.path);
    // An empty department still gets its trailing blank.
    EXPECT_EQ(s.cells.value("B1"), " ");
    EXPECT_EQ(s.cells.value("B2"), "<b>&\"名前\"</b>");
    EXPECT_EQ(s.cells.value("E1"), "x&y ");
    EXPECT_EQ(s.cells.value("E2"), QString(80, QChar(0x3042)));
    // The barcode source received the IDs exactly as given, hyphen and blank included.
    EXPECT_EQ(barcodes.codes, (QStringList{"A-1", "B 2"}));
}

TEST_F(CardSheetTest, ProgressPerCardAndTheStepLog) {
    const kp::CardSheetResult r = build(People(3));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Progress is reported once before the first card and once after each, so n people give n + 1
    // calls.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    // The source is begun and ended exactly once per build.
    EXPECT_EQ(barcodes.begun, 1);
    EXPECT_EQ(barcodes.ended, 1);
    ASSERT_FALSE(steps.isEmpty());
    // The first and last log lines and the counts of the numbered step lines are fixed; the
    // spacing after Step: differs between steps and is matched as written.
    EXPECT_EQ(steps.first(), "Kodrixｵﾌﾞｼﾞｪｸﾄ作成しました");
    EXPECT_EQ(steps.last(), "ｶｰﾄﾞ作成 Step:28");
    EXPECT_EQ(steps.count("ｶｰﾄﾞ作成 Step:12"), 3);
    EXPECT_EQ(steps.count("ｶｰﾄﾞ作成 Step:23"), 2);
    EXPECT_EQ(steps.count("ｶｰﾄﾞ作成 Step:24"), 1);
    EXPECT_EQ(steps.count("ｶｰﾄﾞ作成 Step: 6"), 2);
    EXPECT_TRUE(steps.contains("ｶｰﾄﾞ作成 Step: 11"));
    EXPECT_TRUE(steps.contains("ｶｰﾄﾞ作成 Step:10"));
}

TEST_F(CardSheetTest, ABarcodeThatCannotBeMadeLeavesNoFile) {
    struct Case {
        const char* name;
        QString refuseBegin, failOn;
        QByteArray junk;
        QString expected;  // the message
        QString detail;    // the technical reason, for the log
    };
    // refuseBegin makes the source refuse to start with that detail, failOn names the ID whose
    // drawing fails, and junk is handed back for that ID in place of a picture.
    const std::vector<Case> cases = {
        {"barcode maker missing", "not registered", "", {}, "バーコード作成プログラムを使えません。", "not registered"},
        {"no picture", "", "ID003", {}, "ID「ID003」のバーコードを作成できません。", "コードを描けません"},
        {"not a picture", "", "ID002", "GIF89a....", "ID「ID002」のバーコードを作成できません。", "コードを描けません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        // A fresh source for each case, so codes and the begin/end counts cover one build; after
        // the loop, codes hold only the last case's requests.
        barcodes = FakeBarcodes{};
        barcodes.refuseBegin = c.refuseBegin;
        barcodes.failOn = c.failOn;
        barcodes.junkFor = c.junk;
        const kp::CardSheetResult r = build(People(5), out.path());
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.path.isEmpty());
        EXPECT_EQ(r.error, c.expected);
        EXPECT_EQ(r.detail, c.detail);
        // Not even a partly written or hidden file remains.
        EXPECT_EQ(FilesIn(out.path()), QStringList{});
        // The source is ended even when it refused to begin.
        EXPECT_EQ(barcodes.ended, 1);
    }
    // After a stop, nothing past the failing card was asked for.
    EXPECT_EQ(barcodes.codes, (QStringList{"ID001", "ID002"}));
}

// Returns an empty string when CODE39 can draw every character of the ID, otherwise a reason
// naming the first character it cannot.
TEST(Code39Refusal, NamesTheFirstCharacterThatCannotBeDrawn) {
    const struct {
        const char* id;
        const char* reason;  // empty: drawable
    } cases[] = {
        {"AZ09-. $/+%", ""},
        {" A1", ""},  // a blank is a CODE39 character
        {"", "IDが空白です"},
        {"   ", "IDが空白です"},
        {"A1b2", "小文字「b」は CODE39 で表せません"},
        {"ID_3", "「_」は CODE39 で表せない文字です"},
        {"ＩＤ４", "「Ｉ」は CODE39 で表せない文字です"},
        {"A\u3000B", "「\u3000」は CODE39 で表せない文字です"},
        {"A𠮷", "「𠮷」は CODE39 で表せない文字です"},
    };
    // The last case shows that a character outside the BMP is named whole, not as half of a
    // surrogate pair.
    for (const auto& c : cases) EXPECT_EQ(kp::Code39Refusal(QString::fromUtf8(c.id)), QString::fromUtf8(c.reason)) << c.id;
}

TEST_F(CardSheetTest, IdsThatCannotBeDrawnAreLeftOutAndTheOthersFollowOn) {
    std::vector<kp::CardPerson> people = People(7);
    // People 2 to 5 fail the CODE39 rule and are never sent to the source; ID007 passes the rule,
    // but the source refuses it.
    people[1].id = "id002";   // lower case, written by another program
    people[2].id = "ID_3";
    people[3].id = "ＩＤ４";
    people[4].id = " ";
    barcodes.refuse = {"ID007"};  // the barcode maker's own refusal
    const kp::CardSheetResult r = build(people);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Only the drawable IDs were asked for; the source was not given up after a refusal.
    EXPECT_EQ(barcodes.codes, (QStringList{"ID001", "ID006", "ID007"}));
    // Progress still reaches 7 of 7, so people left out count as done.
    EXPECT_EQ(progress.back(), std::make_pair(7, 7));
    QStringList left;
    // Each left-out person as id/name/reason/detail; the detail is empty for rule refusals and
    // holds the source's own text for ID007.
    for (const kp::CardLeftOut& p : r.leftOut) left << p.id + "/" + p.name + "/" + p.reason + "/" + p.detail;
    EXPECT_EQ(left, (QStringList{"id002/氏名 2/小文字「i」は CODE39 で表せません/",
                                 "ID_3/氏名 3/「_」は CODE39 で表せない文字です/",
                                 "ＩＤ４/氏名 4/「Ｉ」は CODE39 で表せない文字です/", " /氏名 5/IDが空白です/",
                                 "ID007/氏名 7/バーコード作成プログラムが描けないコードです/The code cannot be drawn"}));
    // The two cards stand side by side in the first card row.
    const SheetParts s = ReadSheet(r.path);
    // Only drawn people take card slots, so ID006 follows ID001 as the right card.
    ASSERT_EQ(s.pictures.size(), 2u);
    EXPECT_EQ(s.pictures[0].description, "ID001");
    EXPECT_EQ(s.pictures[1].description, "ID006");
    EXPECT_EQ(s.cells.value("B2"), "氏名 1");
    EXPECT_EQ(s.cells.value("E2"), "氏名 6");
    EXPECT_EQ(s.rowHeights.size(), 5 * 2);  // laid out for the two cards drawn
}

TEST_F(CardSheetTest, AFolderThatCannotBeMadeLeavesNothing) {
    // A plain file stands where the folder would have to be made.
    QFile blocker(dir.filePath("taken"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const kp::CardSheetResult r = build(People(1), dir.filePath("taken"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith("フォルダを作成できません")) << r.error.toStdString();
    // Only the blocker remains.
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"taken"});
    EXPECT_EQ(barcodes.ended, 1);
}

TEST_F(CardSheetTest, AFolderThatCannotBeWrittenLeavesNothing) {
    QDir(dir.path()).mkdir("ro");
    QFile::setPermissions(dir.filePath("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A user who can still write into a mode-0500 folder, such as root, would not see the failure,
    // so the test skips.
    if (QFileInfo(dir.filePath("ro")).isWritable()) GTEST_SKIP() << "this user writes into read-only folders";
    const kp::CardSheetResult r = build(People(1), dir.filePath("ro"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith("カードのファイルを書き込めません")) << r.error.toStdString();
    EXPECT_EQ(FilesIn(dir.filePath("ro")), QStringList{});
}

// Both builds share the fixed clock's stamp, so the second gets a -2 suffix; the nested new/cards
// folder did not exist and is made.
TEST_F(CardSheetTest, EachBuildGetsAFreshFileAndAMissingFolderIsMade) {
    const QString folder = dir.filePath("new/cards");
    const kp::CardSheetResult a = build(People(1), folder);
    const kp::CardSheetResult b = build(People(2), folder);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_NE(a.path, b.path);
    // Listed by name, and '-' sorts before '.'.
    EXPECT_EQ(FilesIn(folder), (QStringList{"cards-20260401-093015-2.xlsx", "cards-20260401-093015.xlsx"}));
    // Each file keeps its own content: one picture, then two.
    EXPECT_EQ(ReadSheet(a.path).pictures.size(), 1u);
    EXPECT_EQ(ReadSheet(b.path).pictures.size(), 2u);
}

// A card sheet goes to a folder the user chose to share from (the documents folder): it gets
// the mode the user's umask gives, as the user's other documents do.
TEST_F(CardSheetTest, TheWorkbookFollowsTheUsersUmask) {
    // The mode is 0666 less the mask: 022 gives 0644, 077 gives 0600, 027 gives 0640.
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(027)}) {
        SCOPED_TRACE(mask);
        const mode_t before = umask(mask);
        const kp::CardSheetResult r = build(People(1));
        // Restored before any assertion, so a failure cannot leave the mask changed for later
        // tests.
        umask(before);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(r.path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    }
}

// Row 0 is the header and row 1 the marker, so people start at row 2; each takes column 0 as ID, 1
// as name and 3, the department's name, not the code in column 2.
TEST(CardPeopleFromGrid, TakesIdNameAndDepartmentOfThePersonRows) {
    const QStringList header = {"ID", "氏名", "所属", "所属名"};
    const QStringList marker = {"(新規)", "", "", ""};
    const QStringList one = {"0001", "山田", "01", "1年"};
    const QStringList two = {"0002", "田中", "02", ""};
    const QList<QStringList> grid = {header, marker, one, two};
    const auto people = kp::CardPeopleFromGrid(int(grid.size()), [&](int r, int c) { return grid[r][c]; });
    ASSERT_EQ(people.size(), 2u);
    EXPECT_EQ(people[0].id, "0001");
    EXPECT_EQ(people[0].name, "山田");
    EXPECT_EQ(people[0].department, "1年");
    EXPECT_EQ(people[1].department, "");
    // Two rows are just the header and the marker, which gives no people.
    EXPECT_TRUE(kp::CardPeopleFromGrid(2, [&](int r, int c) { return grid[r][c]; }).empty());
}

// ---- The card button: the people screen reads the settings and shows what its rule came to.

class CardButtonTest : public kptest::ProgramFixture {
protected:
    // The log file in the fixture's folder named by now's day, decoded from CP932; a missing file
    // reads as empty.
    QString log() {
        QFile f(dir.filePath("kelvara" + now.toString("yyyyMMdd") + ".log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return kv::text::fromCp932(f.readAll());
    }
    // Points the screen at the fakes and at this test's output folder, and records progress.
    kp::CardButtonDeps deps() {
        kp::CardButtonDeps d;
        d.barcodes = &barcodes;
        d.opener = &opener;
        d.folder = out.path();
        d.progress = [this](int done, int total) { progress.push_back({done, total}); };
        return d;
    }
    // A fresh people screen for each call, running its card handler with the given dependencies.
    kp::CardSheetResult cards(const std::vector<kp::CardPerson>& people, const kp::CardButtonDeps& d) {
        kp::FormPersonal form;
        form.CardDeps = d;
        return form.MakeCards(people);
    }
    QTemporaryDir out;
    FakeBarcodes barcodes;
    FakeOpener opener;
    std::vector<std::pair<int, int>> progress;
};

TEST_F(CardButtonTest, BuildsWithTheSiteNamesAndOpensTheWorkbook) {
    setSetting("SYSTEM", "NAME1", "第一中学校");
    setSetting("SYSTEM", "NAME2", "");
    const kp::CardSheetResult r = cards(People(3), deps());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The opener is asked to open only the written file.
    EXPECT_EQ(opener.opened, QStringList{r.path});
    // The stamp comes from the fixture's clock.
    EXPECT_EQ(r.path, QDir(out.path()).filePath("cards-20260401-090000.xlsx"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));

    const SheetParts s = ReadSheet(r.path);
    EXPECT_EQ(s.cells.value("B4"), "第一中学校");
    EXPECT_EQ(s.cells.value("E4"), "第一中学校");
    EXPECT_EQ(s.cells.value("B5"), "");

    // The press, the names lookup and the first step line must appear in that order.
    const QString text = log();
    const qsizetype pressed = text.indexOf("ｶｰﾄﾞ作成ﾎﾞﾀﾝが押されました");
    const qsizetype names = text.indexOf("名称等DBより取得しました");
    EXPECT_GE(pressed, 0);
    EXPECT_GT(names, pressed);
    EXPECT_GT(text.indexOf("Kodrixｵﾌﾞｼﾞｪｸﾄ作成しました"), names);
    // The last step line carries the fixture clock's stamp.
    EXPECT_TRUE(text.contains("26/04/01 09:00:00 ｶｰﾄﾞ作成 Step:28")) << text.toStdString();
}

// The rule itself shows nothing: it builds with the names it is given and says what came of it.
TEST_F(CardButtonTest, TheRuleShowsNothingAndReturnsWhatCameOfIt) {
    setSetting("SYSTEM", "NAME1", "stored name");
    opener.answer = false;
    std::vector<kp::CardPerson> people = People(2);
    people[0].id = "BAD_1";
    // The names come in as arguments, so the stored NAME1 is not used; the opener's false answer
    // comes back as opened, and nothing is shown even with one person left out.
    const kp::CardButtonOutcome o = kp::MakeCardsOf(people, "given name", "", deps());
    ASSERT_TRUE(o.sheet.ok) << o.sheet.error.toStdString();
    EXPECT_FALSE(o.opened);
    ASSERT_EQ(o.sheet.leftOut.size(), 1u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(ReadSheet(o.sheet.path).cells.value("B4"), "given name");
    EXPECT_TRUE(log().contains("ｶｰﾄﾞ作成 対象外 BAD_1")) << log().toStdString();
}

TEST_F(CardButtonTest, FailuresAreShownWithTheErrorMessage) {
    barcodes.failOn = "ID002";
    kp::CardSheetResult r = cards(People(4), deps());
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(messages.size(), 1);
    // The message is MsgText(30), CRLF, then the error; the log adds the technical detail in
    // parentheses.
    EXPECT_EQ(messages[0], kp::MsgText(30) + "\r\n" + "ID「ID002」のバーコードを作成できません。");
    EXPECT_TRUE(log().contains("ID「ID002」のバーコードを作成できません。 (コードを描けません)")) << log().toStdString();
    // A failed build leaves no file and opens nothing.
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(FilesIn(out.path()), QStringList{});

    // Written, but the desktop has no program for it: one message tells where the sheet was
    // saved (the folder, made when missing, and the name) and that it could not be opened.
    messages.clear();
    barcodes.failOn.clear();
    opener.answer = false;
    kp::CardButtonDeps missing = deps();
    // A folder that does not exist yet, so the message must name the folder once it has been made.
    missing.folder = out.filePath("Documents");
    r = cards(People(1), missing);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(messages.size(), 1);
    // A sheet that was written but not opened is not reported as a build failure.
    EXPECT_FALSE(messages[0].startsWith(kp::MsgText(30))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].startsWith("カードのシートを保存しました。")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("フォルダ：" + out.filePath("Documents") + "\r\n")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("ファイル：" + QFileInfo(r.path).fileName())) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("開けませんでした")) << messages[0].toStdString();
    EXPECT_EQ(QFileInfo(r.path).absolutePath(), out.filePath("Documents"));
    EXPECT_TRUE(QFile::exists(r.path));
}

TEST_F(CardButtonTest, ThePeopleLeftOutAreListedOnceTheSheetIsOpen) {
    struct Case {
        int people;
        int bad;        // the first `bad` IDs cannot be drawn
        int lines;      // lines of the message after its first
        bool counted;   // the last line counts the rest
    };
    int logged = 0;
    // Up to 20 people are listed one per line, and past that a last line counts the rest: 25 bad
    // IDs give 20 names plus one count line of 5, so 21 lines.
    for (const Case& c : {Case{3, 0, 0, false}, Case{3, 2, 2, false}, Case{30, 25, 21, true}}) {
        SCOPED_TRACE(c.bad);
        messages.clear();
        std::vector<kp::CardPerson> people = People(c.people);
        // The '_' in BAD_n breaks the CODE39 rule.
        for (int i = 0; i < c.bad; ++i) people[size_t(i)].id = QStringLiteral("BAD_%1").arg(i + 1);
        const kp::CardSheetResult r = cards(people, deps());
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The sheet is still opened when people are left out.
        EXPECT_EQ(opener.opened.last(), r.path);
        EXPECT_EQ(ReadSheet(r.path).pictures.size(), size_t(c.people - c.bad));
        if (c.bad == 0) {
            EXPECT_TRUE(messages.isEmpty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1);
        const QStringList lines = messages[0].split("\r\n");
        EXPECT_EQ(lines.size() - 1, c.lines);
        EXPECT_EQ(lines[1], "BAD_1 氏名 1：「_」は CODE39 で表せない文字です");
        if (c.counted) EXPECT_EQ(lines.last(), QStringLiteral("ほか %1 人").arg(c.bad - 20));
        // The log holds every one of them.
        logged += c.bad;
        EXPECT_EQ(log().count("ｶｰﾄﾞ作成 対象外 BAD_"), logged);
    }
}

TEST_F(CardButtonTest, WithoutAProgressHookAWindowCountsTheCards) {
    kp::FormPersonal screen;
    screen.show();
    QStringList seen;
    // With progress null the screen shows its own QProgressDialog; onDraw samples it each time a
    // barcode is drawn, before that card is counted as done.
    barcodes.onDraw = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
                seen << QStringLiteral("%1 %2/%3").arg(d->labelText()).arg(d->value()).arg(d->maximum());
    };
    screen.CardDeps = deps();
    screen.CardDeps.progress = nullptr;
    ASSERT_TRUE(screen.MakeCards(People(2)).ok);
    // Before the first drawing it reads 0 of 2 and before the second 1 of 2, with the label
    // repeating the count.
    EXPECT_EQ(seen, (QStringList{"カードを作成しています (0 / 2) 0/2", "カードを作成しています (1 / 2) 1/2"}));
    // After the build, no top-level widget is a progress dialog.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<QProgressDialog*>(w), nullptr);
}

}  // namespace
