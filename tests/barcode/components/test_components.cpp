// The barcode maker's own components: settings file, input history, notification-area icon,
// clipboard watcher, spin edit, group check box, colour palette, version text.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "barcode/components/ProgramFolder.h"
#include "barcode/components/TAboutDlg.h"
#include "barcode/components/TClipboardWatcher.h"
#include "barcode/components/TColorPalette.h"
#include "barcode/components/THistoryEx.h"
#include "barcode/components/TIniGT.h"
#include "barcode/components/TSkyGroupCheckBox.h"
#include "barcode/components/TTrayIcon.h"
#include "barcode/components/TURLLink.h"
#include "barcode/components/TWinSpinEdit.h"
#include "platform/ini/inifile.h"
#include "tests/support/InChild.h"
#include "tests/support/TestTime.h"
#include "tests/support/UnreadablePlaces.h"

namespace {

class IniFixture : public ::testing::Test {
protected:
    // The program folder and name are set before Loaded, which places the settings file beside the
    // program in the temporary folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kd::SetProgramFolder(dir.path());
        kd::SetProgramFileName(QStringLiteral("Kodrixcd"));
        ini.Loaded();
    }
    // Both are cleared, so later tests do not see the removed temporary folder.
    void TearDown() override {
        kd::SetProgramFolder({});
        kd::SetProgramFileName({});
    }
    QString raw(const QString& section, const QString& key) {
        return kv::ini::IniFile(ini.Path()).value(section, key).value_or(QStringLiteral("<none>"));
    }
    // The whole file as text, to check exact line forms such as the CR LF endings.
    QString fileText() {
        QFile f(ini.Path());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    QTemporaryDir dir;
    TIniGT ini;
};

TEST(TIniGTName, ProgramNameInAnyCaseGivesTheSameFile) {
    // Any letter case, a trailing .exe or a leading folder gives the same file name.
    for (const char* name : {"Kodrixcd", "KODRIXCD", "kodrixcd.exe", "KoDrIxCd.EXE", "/opt/x/Kodrixcd"})
        EXPECT_EQ(TIniGT::SettingsFileNameFor(QString::fromLatin1(name)), "Kodrixcd.ini") << name;
    // A name that starts with a digit keeps its spelling and gets .ini added.
    EXPECT_EQ(TIniGT::SettingsFileNameFor("9tool"), "9tool.ini");
}

TEST_F(IniFixture, FileGoesBesideTheProgramAndAReadOnlyFileIsMadeWritable) {
    EXPECT_EQ(ini.Path(), dir.filePath("Kodrixcd.ini"));
    QFile f(dir.filePath("ro.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[A]\r\nk=1\r\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner);
    TIniGT other;
    // Choosing the file makes it writable again, so the write below succeeds.
    other.setFileName(QStringLiteral("ro.ini"));
    EXPECT_TRUE(QFile::permissions(dir.filePath("ro.ini")) & QFileDevice::WriteOwner);
    EXPECT_TRUE(other.WriteInteger("A", "k", 2));
    EXPECT_EQ(other.ReadInteger("A", "k", 0), 2);
}

TEST_F(IniFixture, FencesAreWrittenAndRemoved) {
    ini.setFence(TIniGT::fnDoubleQuote);
    ini.WriteFencedString("S", "q", "abc");
    // The file itself holds the quotes and a CR LF line end.
    EXPECT_TRUE(fileText().contains("q=\"abc\"\r\n")) << fileText().toStdString();
    EXPECT_EQ(ini.ReadFencedString("S", "q", "x"), "abc");
    // One character is returned unchanged, even a double quote.
    ini.WriteString("S", "one", "\"");
    EXPECT_EQ(ini.ReadFencedString("S", "one", "x"), "\"");
    ini.setFence(TIniGT::fnParenthesis);
    ini.WriteFencedString("S", "p", "name");
    // Parenthesis mode wraps the value in half-width corner brackets.
    EXPECT_EQ(raw("S", "p"), QString::fromUtf8("｢name｣"));
    EXPECT_EQ(ini.ReadFencedString("S", "p", "x"), "name");
    // Parenthesis mode leaves double quotes; Ver11 mode takes either pair.
    ini.WriteString("S", "dq", "\"v\"");
    ini.setFence(TIniGT::fnVer11Mode);
    // The value written with brackets still reads back in Ver11 mode.
    EXPECT_EQ(ini.ReadFencedString("S", "p", "x"), "name");
    EXPECT_EQ(ini.ReadFencedString("S", "missing", "def"), "def");
}

TEST_F(IniFixture, HexNumbersAndTheirErrors) {
    ini.WriteHex("H", "m1", -1);
    ini.WriteHex("H", "ff", 255);
    // Hex values are written as 0x and eight upper-case digits. -1 is stored as 0xFFFFFFFF and
    // reads back as -1.
    EXPECT_EQ(raw("H", "m1"), "0xFFFFFFFF");
    EXPECT_EQ(raw("H", "ff"), "0x000000FF");
    EXPECT_EQ(ini.ReadHex("H", "m1", 0), -1);
    EXPECT_EQ(ini.ReadHex("H", "ff", 0), 255);
    EXPECT_EQ(ini.ReadHex("H", "none", 0x1234), 0x1234);
    ini.WriteString("H", "bad", "0xZZ");
    // Both a malformed and an empty value throw, instead of falling back to the default.
    EXPECT_THROW(ini.ReadHex("H", "bad", 0), EConvertError);
    ini.WriteString("H", "empty", "");
    EXPECT_THROW(ini.ReadHex("H", "empty", 0), EConvertError);
}

TEST_F(IniFixture, IntegersAndFlags) {
    ini.WriteBool("B", "on", true);
    ini.WriteBool("B", "off", false);
    // Flags are written as 1 and 0.
    EXPECT_EQ(raw("B", "on"), "1");
    EXPECT_EQ(raw("B", "off"), "0");
    ini.WriteString("B", "seven", "7");
    ini.WriteString("B", "text", "12abc");
    // Any non-zero number reads as true.
    EXPECT_TRUE(ini.ReadBool("B", "seven", false));
    EXPECT_FALSE(ini.ReadBool("B", "off", true));
    EXPECT_TRUE(ini.ReadBool("B", "missing", true));
    // Text with trailing letters gives the default, not the leading 12.
    EXPECT_EQ(ini.ReadInteger("B", "text", 5), 5);
    EXPECT_EQ(ini.ReadInteger("B", "seven", 5), 7);
}

TEST_F(IniFixture, FontRoundTripAndFencedNames) {
    QFont f(QStringLiteral("Noto Sans CJK JP"));
    f.setPointSize(14);
    f.setBold(true);
    f.setUnderline(true);
    ini.WriteFont("F", "Font", f, QColor(0x12, 0x34, 0x56));
    // Bold together with underline is stored as 5.
    EXPECT_EQ(raw("F", "Font.Style"), "5");
    // The colour is stored with red in the low byte: red 0x12, green 0x34 and blue 0x56 become
    // 0x00563412.
    EXPECT_EQ(raw("F", "Font.Color"), "0x00563412");
    QFont g(QStringLiteral("Arial"));
    g.setPointSize(9);
    QColor c;
    ini.ReadFont("F", "Font", g, c);
    EXPECT_EQ(g.family(), "Noto Sans CJK JP");
    EXPECT_EQ(g.pointSize(), 14);
    EXPECT_TRUE(g.bold());
    EXPECT_FALSE(g.italic());
    EXPECT_TRUE(g.underline());
    EXPECT_EQ(c, QColor(0x12, 0x34, 0x56));
    // The name is read with either fence.
    for (const char* stored : {"｢DejaVu Sans｣", "\"DejaVu Sans\""}) {
        ini.WriteString("F", "Font.Name", QString::fromUtf8(stored));
        ini.ReadFont("F", "Font", g, c);
        EXPECT_EQ(g.family(), "DejaVu Sans") << stored;
    }
    // An unreadable colour leaves the font as it was.
    ini.WriteString("F", "Font.Color", "junk");
    ini.WriteString("F", "Font.Name", "Other");
    // The bad colour throws before the new name is applied.
    EXPECT_THROW(ini.ReadFont("F", "Font", g, c), EConvertError);
    EXPECT_EQ(g.family(), "DejaVu Sans");
}

TEST_F(IniFixture, PlacementStoresRightAndBottomEdges) {
    QWidget w;
    w.setGeometry(40, 50, 300, 200);
    // XSize and YSize hold the right and bottom edges, not the width and height.
    ini.WritePlacement("D", "Windows", &w);
    const int x = raw("D", "Windows.X").toInt();
    const int y = raw("D", "Windows.Y").toInt();
    EXPECT_EQ(raw("D", "Windows.XSize").toInt(), x + 300);
    EXPECT_EQ(raw("D", "Windows.YSize").toInt(), y + 200);
    ini.WriteInteger("D", "Windows.X", 10);
    ini.WriteInteger("D", "Windows.Y", 20);
    ini.WriteInteger("D", "Windows.XSize", 410);
    ini.WriteInteger("D", "Windows.YSize", 320);
    QWidget v;
    ini.ReadPlacement("D", "Windows", &v);
    // Edges 10 to 410 and 20 to 320 give a size of 400 by 300.
    EXPECT_EQ(v.size(), QSize(400, 300));
    // An empty rectangle is not applied.
    ini.WriteInteger("D", "Windows.XSize", 10);
    QWidget u;
    u.resize(123, 45);
    ini.ReadPlacement("D", "Windows", &u);
    EXPECT_EQ(u.size(), QSize(123, 45));
}

// --- input history ---

// All settings are restored from one reading and stored with one write, and a file whose
// values did not change is not written again.
TEST_F(IniFixture, UpdatesReadOnceAndWriteOnceWhenSomethingChanged) {
    ini.WriteString("Options", "Keep", "1");
    // The file's inode shows whether the file was replaced by a new one or left alone.
    const auto inode = [&] {
        struct stat st {};
        ::stat(QFile::encodeName(ini.Path()).constData(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    ini.BeginUpdate();
    ini.WriteString("Options", "CodeType", "2");
    ini.WriteInteger("Options", "BarHeight", 60);
    // Inside an update, reads see the update's values before the file does.
    EXPECT_EQ(ini.ReadInteger("Options", "BarHeight", 0), 60);  // the update's own values
    EXPECT_EQ(raw("Options", "CodeType"), "<none>");            // the file is written at the end
    EXPECT_TRUE(ini.EndUpdate());
    EXPECT_EQ(raw("Options", "CodeType"), "2");
    EXPECT_EQ(raw("Options", "Keep"), "1");
    // A new inode means the file was replaced, and only once, at EndUpdate.
    EXPECT_NE(inode(), before);  // replaced once
    const auto written = inode();
    ini.BeginUpdate();
    ini.WriteString("Options", "CodeType", "2");
    EXPECT_TRUE(ini.EndUpdate());
    // Writing a value equal to the stored one leaves the file untouched.
    EXPECT_EQ(inode(), written);  // nothing changed: not written
    // Line breaks never reach the file, batched or not.
    ini.BeginUpdate();
    ini.WriteString("Options", "ComntStr", "A\r\n[X]\r\nY=1");
    ini.EndUpdate();
    ini.WriteString("Desktop", "LastStr", "B\n[Z]");
    EXPECT_FALSE(fileText().contains("[X]\r\n"));
    EXPECT_FALSE(kv::ini::IniFile(ini.Path()).hasSection("X"));
    EXPECT_FALSE(kv::ini::IniFile(ini.Path()).hasSection("Z"));
    // CR and LF are removed, not replaced, so the parts join up.
    EXPECT_EQ(raw("Options", "ComntStr"), "A[X]Y=1");
}

TEST(THistoryExTest, AddKeepsNewestFirstAndDropsTheOldest) {
    THistoryEx h;
    // An empty history counts -1, not 0.
    EXPECT_EQ(h.Count(), -1);
    for (int i = 0; i < 10; ++i) h.Add(QString::number(i));
    // The history holds at most ten entries, newest first.
    EXPECT_EQ(h.Count(), 10);
    EXPECT_EQ(h.History().first(), "9");
    h.Add("10");
    EXPECT_EQ(h.Count(), 10);
    EXPECT_EQ(h.History().first(), "10");
    // The eleventh entry pushes out the oldest, "0".
    EXPECT_FALSE(h.History().contains("0"));
    // A text already present moves to the top and nothing is dropped.
    h.Add("5");
    EXPECT_EQ(h.Count(), 10);
    EXPECT_EQ(h.History().first(), "5");
    EXPECT_EQ(h.History().count("5"), 1);
    EXPECT_TRUE(h.History().contains("1"));
    // Letter case is significant; empty texts are entries too.
    h.Add("abc");
    h.Add("ABC");
    h.Add("");
    // Newest first: the empty text, then ABC, then abc.
    EXPECT_EQ(h.History().mid(0, 3), QStringList({"", "ABC", "abc"}));
}

TEST(THistoryExTest, SaveAndLoadKeepOrderAndSkipNil) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Kodrixcd.ini");
    THistoryEx h;
    h.setObjectName("HistoryEx1");
    h.setIniPath(path);
    QComboBox box;
    h.setComboBox(&box);
    for (int i = 9; i >= 0; --i) h.Add(QStringLiteral("code%1").arg(i));
    // NIL is stored as written, and the empty text is stored as NIL too.
    h.Add("NIL");
    h.Add("");  // stored as NIL as well
    ASSERT_TRUE(h.SaveHistory());
    EXPECT_EQ(kv::ini::IniFile(path).readString("HistoryEx1", "0", "?"), "NIL");
    // Saving also fills the combo box with the ten entries, and the empty text on top becomes its
    // current text.
    EXPECT_EQ(box.count(), 10);
    EXPECT_EQ(box.currentText(), "");

    THistoryEx back;
    back.setObjectName("HistoryEx1");
    back.setIniPath(path);
    // Loading drops the NIL entries, so both the empty text and the real NIL are lost, and the
    // order is kept.
    back.LoadHistory();
    QStringList expected = h.History();
    expected.removeAll("");
    expected.removeAll("NIL");
    EXPECT_EQ(back.History(), expected);
    EXPECT_EQ(back.History().first(), "code0");

    // Nothing is saved into a read-only file.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    back.Add("new");
    // A read-only file makes SaveHistory report failure.
    EXPECT_FALSE(back.SaveHistory());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_NE(kv::ini::IniFile(path).readString("HistoryEx1", "0", "?"), "new");
}

// --- notification-area icon ---

TEST(TTrayIconTest, IdentifiersFollowTheLastIconAndTipsAreCut) {
    auto* a = new TTrayIcon;
    auto* b = new TTrayIcon;
    // Each new icon takes the id after the last one.
    EXPECT_EQ(b->Id(), a->Id() + 1);
    const int second = b->Id();
    delete b;
    TTrayIcon c;
    // Deleting the newest icon frees its id for the next one.
    EXPECT_EQ(c.Id(), second);
    // Without an image the icon never becomes visible.
    c.setVisible(true);
    EXPECT_FALSE(c.Visible());
    EXPECT_FALSE(c.Shown());
    c.setTipHelp(QString(70, 'x'));
    // A 70-character tip is cut to 62.
    EXPECT_EQ(c.TipHelp().size(), 62);
    delete a;
}

TEST(TTrayIconTest, MoreThan999IconsFail) {
    std::vector<std::unique_ptr<TTrayIcon>> icons;
    try {
        // The 1000th icon throws. The 999 made before it hold ids 1 to 999, since no other icon is
        // alive here.
        for (int i = 0; i < 1000; ++i) icons.push_back(std::make_unique<TTrayIcon>());
        FAIL() << "no error past 999";
    } catch (const ETrayIconError& e) {
        // The message is compared exactly as the component raises it.
        EXPECT_STREQ(e.what(), "タスクトレイにアイコンを登録できません。");
    }
    EXPECT_EQ(icons.back()->Id(), 999);
}

// --- clipboard watcher ---

TEST(TClipboardWatcherTest, ListensOnlyWhenEnabledWithAHandler) {
    TClipboardWatcher w;
    int calls = 0;
    EXPECT_FALSE(w.InChain());
    w.setOnChange([&](QObject*) { ++calls; });
    // The watcher is in the chain only while it is enabled and has a handler.
    EXPECT_TRUE(w.InChain());
    QGuiApplication::clipboard()->setText("one");
    // At least one call, since a single setText may signal more than once.
    EXPECT_GE(calls, 1);
    w.setEnabled(false);
    EXPECT_FALSE(w.InChain());
    const int before = calls;
    QGuiApplication::clipboard()->setText("two");
    EXPECT_EQ(calls, before);
    w.setEnabled(true);
    EXPECT_TRUE(w.InChain());
    w.setOnChange(nullptr);
    EXPECT_FALSE(w.InChain());
    // A throwing handler does not take the watcher out.
    w.setOnChange([&](QObject*) {
        ++calls;
        throw std::runtime_error("boom");
    });
    QGuiApplication::clipboard()->setText("three");
    // The handler's exception is caught, and the watcher stays in the chain.
    EXPECT_TRUE(w.InChain());
}

// --- spin edit ---

TEST(TWinSpinEditTest, ArrowsKeepTheRangeTypingIsLimitedWhenLeaving) {
    QWidget host;
    auto* s = new TWinSpinEdit(&host);
    s->setMinValue(20);
    s->setMaxValue(110);
    s->setValue(110);
    host.show();
    // The up arrow stops at the maximum, 110.
    s->UpClick();
    EXPECT_EQ(s->Value(), 110);
    s->setFocus();
    s->selectAll();
    QTest::keyClick(s, Qt::Key_5);
    // Typing may go below the minimum while the field has focus.
    EXPECT_EQ(s->text(), "5");
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(s, &leave);
    // Leaving the field clamps the typed 5 up to the minimum, 20.
    EXPECT_EQ(s->text(), "20");
    // The down key steps by the increment.
    s->setFocus();
    s->setValue(30);
    QTest::keyClick(s, Qt::Key_Down);
    // The down key steps from 30 to 29, by the increment of 1.
    EXPECT_EQ(s->Value(), 29);
}

TEST(TWinSpinEditTest, ValuesSetByCodeStayAndBadTextReadsAsMinimum) {
    TWinSpinEdit s;
    s.setMinValue(20);
    s.setMaxValue(110);
    int changes = 0;
    s.OnChange = [&](QObject*) { ++changes; };
    s.setValue(500);
    // A value set by code is kept even outside 20 to 110, and it fires OnChange once.
    EXPECT_EQ(s.Value(), 500);
    EXPECT_EQ(changes, 1);
    s.setValue(500);
    EXPECT_EQ(changes, 1);  // the same value runs nothing
    s.setText("abc");
    // Text that is not a number reads as the minimum, and the field is rewritten to show it.
    EXPECT_EQ(s.Value(), 20);
    EXPECT_EQ(s.text(), "20");
    // No range at all when minimum and maximum are equal.
    TWinSpinEdit free;
    // The default equal minimum and maximum mean no limits. Values beyond 32 bits are kept, and
    // the up arrow adds 1 to them.
    free.setValue(-12345678901LL);
    free.UpClick();
    EXPECT_EQ(free.Value(), -12345678900LL);
}

TEST(TWinSpinEditTest, RefusedCharactersAndReadOnly) {
    TWinSpinEdit s;
    s.show();
    s.setFocus();
    s.setText("1");
    s.end(false);
    QTest::keyClicks(&s, "a2x");
    // Letters are refused while typing, and digits go in.
    EXPECT_EQ(s.text(), "12");
    s.setEditorEnabled(false);
    QTest::keyClick(&s, Qt::Key_Backspace);
    QTest::keyClick(&s, Qt::Key_3);
    // With the editor disabled, keys change nothing.
    EXPECT_EQ(s.text(), "12");
    s.UpClick();  // the arrows still work
    EXPECT_EQ(s.text(), "13");
    s.setReadOnly(true);
    // Read-only also blocks the arrows.
    s.UpClick();
    EXPECT_EQ(s.text(), "13");
}

// --- group check box ---

TEST(TSkyGroupCheckBoxTest, EnablesItsGroupOnly) {
    QWidget panel;
    auto* box = new TSkyGroupCheckBox("group", &panel);
    auto* same = new QPushButton(&panel);
    auto* other = new QPushButton(&panel);
    box->setTag(100);
    SetControlTag(same, 100);
    SetControlTag(other, 500);
    // Checking or unchecking the box enables or disables only the controls whose tag equals the
    // box's.
    box->setChecked(true);
    EXPECT_TRUE(same->isEnabled());
    box->setChecked(false);
    EXPECT_FALSE(same->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    // The box itself stays enabled.
    EXPECT_TRUE(box->isEnabled());

    // Tag 0 is no group unless ActiveTag0 is set.
    QWidget panel0;
    auto* box0 = new TSkyGroupCheckBox("zero", &panel0);
    auto* untagged = new QPushButton(&panel0);
    box0->setChecked(true);
    box0->setChecked(false);
    // With tag 0 and no ActiveTag0, untagged controls are left alone.
    EXPECT_TRUE(untagged->isEnabled());
    box0->setActiveTag0(true);
    box0->setChecked(true);
    box0->setChecked(false);
    EXPECT_FALSE(untagged->isEnabled());
}

// --- colour palette ---

TEST(TColorPaletteTest, CursorWrapsAndKeysSelect) {
    TColorPalette p;
    p.show();
    p.setForegroundIndex(5);
    EXPECT_EQ(p.CursorIndex(), 5);
    QTest::keyClick(&p, Qt::Key_Up);
    // The grid has 13 columns and 4 rows. Up from cell 5 in row 0 wraps to row 3: 39 + 5 = 44.
    EXPECT_EQ(p.CursorIndex(), 44);
    QTest::keyClick(&p, Qt::Key_Down);
    EXPECT_EQ(p.CursorIndex(), 5);
    p.setForegroundIndex(51);
    QTest::keyClick(&p, Qt::Key_Right);
    // Right from the last cell, 51, wraps to cell 0, and left from 0 wraps back to 51.
    EXPECT_EQ(p.CursorIndex(), 0);
    QTest::keyClick(&p, Qt::Key_Left);
    EXPECT_EQ(p.CursorIndex(), 51);
    QTest::keyClick(&p, Qt::Key_Left);
    // Left from 51 reaches 50, and B makes the cursor's cell the background.
    QTest::keyClick(&p, Qt::Key_B);
    EXPECT_EQ(p.BackgroundIndex(), 50);
    EXPECT_EQ(p.GetBackgroundColor(), QColor(0x66, 0x00, 0x66));
    p.setForegroundEnabled(false);
    // With the foreground disabled, F changes nothing.
    QTest::keyClick(&p, Qt::Key_F);
    EXPECT_EQ(p.ForegroundIndex(), 51);
}

TEST(TColorPaletteTest, SelectingColoursAndIndexes) {
    TColorPalette p;
    int changes = 0;
    p.OnChange = [&](QObject*) { ++changes; };
    p.SelectForegroundColor(QColor(0xCC, 0x00, 0x00));
    // A colour in the grid selects its cell and fires OnChange once.
    EXPECT_EQ(p.ForegroundIndex(), 27);
    EXPECT_EQ(changes, 1);
    // A colour not in the grid leaves the selection as it was.
    p.SelectForegroundColor(QColor(1, 2, 3));  // not in the grid
    EXPECT_EQ(p.ForegroundIndex(), 27);
    p.setBackgroundIndex(99);
    // An index outside the grid clears the background; the colour then reads as invalid.
    EXPECT_EQ(p.BackgroundIndex(), TColorPalette::kNone);
    EXPECT_FALSE(p.GetBackgroundColor().isValid());
    EXPECT_EQ(p.CursorIndex(), 27);  // an index outside the grid leaves the cursor
    p.setBackgroundIndex(27);
    // FB marks a cell that holds both colours. With the background disabled, only FG is shown.
    EXPECT_EQ(p.CellLabel(27), "FB");
    p.setBackgroundEnabled(false);
    EXPECT_EQ(p.CellLabel(27), "FG");
    // Cells at points, clamped to the control.
    EXPECT_EQ(p.CellAt(QPoint(0, 0)), 0);
    EXPECT_EQ(p.CellAt(QPoint(207, 63)), 51);
    // Points outside the control are clamped: (-5, 500) is column 0, row 3, which is cell 39.
    EXPECT_EQ(p.CellAt(QPoint(-5, 500)), 39);
    // Point (83, 18) is column 5, row 1: 13 + 5 = 18.
    EXPECT_EQ(p.CellAt(QPoint(16 * 5 + 3, 16 + 2)), 18);
}

// A screen reader reaches every cell of the grid by its colour, hears which cells hold the two
// colours, and finds the cell under the cursor as the one with the keyboard.
TEST(TColorPaletteTest, CellsAreNamedByTheirColourAndTheCursorHasTheKeyboard) {
    TColorPalette p;
    p.show();
    // The window must be active for the focus checks below.
    p.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p));
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(&p);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->text(QAccessible::Name), QString::fromUtf8("色"));
    ASSERT_EQ(grid->childCount(), TColorPalette::kCount);
    // Each cell's name is its colour name and hex value, followed by marks for the foreground and
    // background it holds. Cell 0 holds both at first.
    const std::pair<int, const char*> names[] = {
        {0, "白 #FFFFFF、前景色、背景色"}, {1, "淡い赤 #FF9999"}, {14, "明るい赤 #FF3333"},
        {27, "赤 #CC0000"}, {39, "黒 #000000"}, {51, "暗いローズ #660033"}, {26, "暗い灰色 #666666"}};
    for (const auto& [index, name] : names) {
        QAccessibleInterface* cell = grid->child(index);
        ASSERT_NE(cell, nullptr) << index;
        EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(name)) << index;
        EXPECT_EQ(grid->indexOfChild(cell), index);
        EXPECT_EQ(cell->parent(), grid);
    }
    const QRect r = grid->child(18)->rect();
    // The cell under the centre of cell 18's rectangle is cell 18 itself.
    EXPECT_EQ(grid->childAt(r.center().x(), r.center().y()), grid->child(18));

    p.setFocus();
    QTest::keyClick(&p, Qt::Key_Down);
    QTest::keyClick(&p, Qt::Key_Right);
    // Down then right from cell 0 reaches row 1, column 1, which is cell 14.
    EXPECT_EQ(p.CursorIndex(), 14);
    EXPECT_EQ(grid->focusChild(), grid->child(14));
    EXPECT_TRUE(grid->child(14)->state().focused);
    EXPECT_FALSE(grid->child(13)->state().focused);
    // F makes cell 14 the foreground; cell 0 keeps only the background.
    QTest::keyClick(&p, Qt::Key_F);
    EXPECT_EQ(grid->child(14)->text(QAccessible::Name), QString::fromUtf8("明るい赤 #FF3333、前景色"));
    EXPECT_EQ(grid->child(0)->text(QAccessible::Name), QString::fromUtf8("白 #FFFFFF、背景色"));
    // A cell that holds a colour reports itself as selected.
    EXPECT_TRUE(grid->child(0)->state().selected);
    EXPECT_FALSE(grid->child(1)->state().selected);
}

// --- about box version ---

TEST(GetVersionTextTest, VersionBlockCases) {
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& data) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return f.fileName();
    };
    // An empty path, or a file without a version block, gives an empty text.
    EXPECT_EQ(GetVersionText(QString()), "");
    EXPECT_EQ(GetVersionText(write("none", "no version here")), "");
    // A block without FileVersion gives UnKnown.
    EXPECT_EQ(GetVersionText(write("nofv", "xx" + VersionBlock("Translation=041103A4\n") + "yy")),
              "UnKnown");
    EXPECT_EQ(GetVersionText(write("v", "xx" + VersionBlock("FileVersion=2.3.4\n") + "yy")), "2.3.4");
}

}  // namespace

namespace {

TEST(GetVersionTextTest, ThisBuildCarriesItsVersion) {
    // The test program's own file carries the version the build defines.
    EXPECT_EQ(GetVersionText(QCoreApplication::applicationFilePath()), QStringLiteral(KELVARA_VERSION));
}

// The program file is read a piece at a time only as far as its version block: a block split
// between two pieces or far in is found, gigabytes after it cost nothing, and what is no regular
// file in its place gives no version at once (each in a child with little memory and a second).
TEST(GetVersionTextTest, ReadsOnlyUpToTheBlockAndNothingThatIsNoFile) {
    QTemporaryDir dir;
    const QByteArray block = VersionBlock("Translation=041103A4\nFileVersion=7.8.9\n");
    // The block between stretches of zeros that take no disk.
    const auto write = [&](const QString& name, qint64 before, qint64 after) {
        QFile f(dir.filePath(name));
        const bool ok = f.open(QIODevice::WriteOnly) && f.seek(before) && f.write(block) == block.size() &&
                        f.resize(before + block.size() + after);
        return ok ? f.fileName() : QString();
    };
    // Runs the read in a child process with 16 MiB of memory and one second. A read that went to
    // the end of the file, or blocked, fails one of the two checks.
    const auto inChild = [](const QString& path, const QString& expected) {
        const testsupport::ChildEnd end = testsupport::InChild([&] { return GetVersionText(path) == expected; },
                                                               16 * 1024 * 1024, testsupport::waitMs(1000));
        EXPECT_TRUE(end.inTime) << "still reading after a second";
        EXPECT_EQ(end.status, 0) << "not the version expected";
    };
    // Pieces are 64 KiB. The first three offsets put the block across a piece boundary: starting 3
    // bytes before it, ending 1 byte past it, and starting 1 byte before it. The fourth puts the
    // block 64 MiB in.
    const qint64 piece = 1 << 16;
    for (const qint64 before : {piece - 3, piece - block.size() + 1, piece - 1, qint64(64) << 20}) {
        SCOPED_TRACE(before);
        const QString file = write(QString::number(before), before, 100);
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(GetVersionText(file), "7.8.9");
    }
    // There are 8 GiB after the block, far beyond what the child could read in its second.
    const QString endless = write("endless", 1000, qint64(8) << 30);
    ASSERT_FALSE(endless.isEmpty());
    inChild(endless, "7.8.9");
    // Each place that is not a regular file must give an empty text, at once.
    for (const auto& place : testsupport::UnreadablePlaces()) {
        SCOPED_TRACE(place.what);
        const QString path = dir.filePath("place");
        ASSERT_TRUE(place.make(path));
        inChild(path, "");
        testsupport::RemovePlace(path);
    }

    // What the about box shows of a program file with its block far in.
    kd::SetProgramFolder(dir.path());
    // The program file is the one written with the block 64 MiB in.
    kd::SetProgramFileName(QString::number(qint64(64) << 20));
    TAboutDlg about;
    about.FormShow();
    EXPECT_EQ(about.Ver->text(), "7.8.9");
    kd::SetProgramFolder({});
    kd::SetProgramFileName({});
}

TEST(TURLLinkTest, TargetsAndHoverColour) {
    TURLLink web("site");
    // A new web link's target is the bare scheme.
    EXPECT_EQ(web.Target(), "http://");
    web.setLink("https://example.org/");
    EXPECT_EQ(web.Target(), "https://example.org/");
    EXPECT_EQ(web.FontColor(), QColor(Qt::blue));
    TURLLink mail("mail");
    mail.setURLType(TURLLink::tpMAIL);
    mail.setLink("someone@example.org");
    // A mail link gets mailto: put before the address.
    EXPECT_EQ(mail.Target(), "mailto:someone@example.org");
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&web, &enter);
    // The pointer entering the link turns it red, and leaving turns it blue again.
    EXPECT_EQ(web.FontColor(), QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&web, &leave);
    EXPECT_EQ(web.FontColor(), QColor(Qt::blue));
}

}  // namespace
