// The presence screen offscreen, through its controls: what the operator sees and presses.
#include <set>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

#include "main/records/presence/FormZaiseki.h"
#include "tests/records/presence/PresenceFixture.h"
#include "tests/support/KeyDrive.h"
#include "main/data/RawSql.h"
#include "tests/support/WriteLockHolder.h"

namespace {

// Adds two people. A is in D1 with a total of 10 and has an open Hall stay from 08:00 on
// 2026/04/01. B is in D2 with 0 and has a closed 4-point Lab stay the day before. The tests below
// count on A alone being present when a form opens.
class FormZaisekiTest : public kptest::PresenceFixture {
protected:
    // The early return keeps people and stays from being added to a fixture whose base setup
    // already failed.
    void SetUp() override {
        PresenceFixture::SetUp();
        if (HasFatalFailure()) return;
        addPerson("A", "Aoki", "D1", 10);
        addPerson("B", "Baba", "D2", 0);
        addStay("A", "2026/04/01 08:00:00", {}, "Hall");
        addStay("B", "2026/03/31 10:00:00", "2026/03/31 12:00:00", "Lab", 4);
    }
    // Looks a control up by its object name. A missing one is recorded as a failure that names the
    // control.
    template <class T> T* find(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Each form gets this fake mail sender. Tests set failAt to make chosen calls fail, and read
    // calls to see what was sent.
    kptest::FakeMail mail;
};

// Opening the form searches at once, with no click, for who is present at the fixture's current
// minute. The boxes show 2026, 04 and minute 00, and a mass exit stamps 09:00:00, so that minute
// is 2026/04/01 09:00.
TEST_F(FormZaisekiTest, OpensOnThePresentMinute) {
    kp::FormZaiseki form(nullptr, &mail);
    EXPECT_EQ(find<QLineEdit>(form, "Text1(0)")->text(), "2026");
    EXPECT_EQ(find<QLineEdit>(form, "Text2")->text(), "04");
    EXPECT_EQ(find<QLineEdit>(form, "Text5")->text(), "00");
    EXPECT_EQ(find<QPushButton>(form, "Command2")->text(), kp::ButtonText(6));
    EXPECT_EQ(find<QGroupBox>(form, "Frame1")->title(), kp::LabelText(134));
    // Maps each grid column to the LabelText id of its header. Row 0 of GridText is the header row
    // and data rows start at 1, so column 3 (26) holds in times, column 4 (20) out times and
    // column 7 (4) points.
    const int headers[] = {0, 14, 2, 26, 20, 17, 34, 4};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(form.GridText(0, c), kp::LabelText(headers[c])) << c;
    // A header and A's open stay. B's stay ended the day before, so it does not cover the present
    // minute.
    ASSERT_EQ(form.GridRows(), 2);
    EXPECT_EQ(form.GridText(1, 0), "A");
    EXPECT_EQ(form.GridText(1, 2), "Hall");
    EXPECT_EQ(form.GridText(1, 3), "2026/04/01 08:00:00");
    auto* grid = find<QTableView>(form, "MSFlexGrid1");
    // Model row 0 is the header row, and the points column is right-aligned there.
    EXPECT_EQ(grid->model()->index(0, 7).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    // The department list has two entries here. The restricted login further down sees one, and a
    // login with no departments sees none.
    EXPECT_EQ(find<QListWidget>(form, "List1")->count(), 2);
    EXPECT_EQ(find<QComboBox>(form, "Combo2")->count(), 2);
    EXPECT_TRUE(find<QPushButton>(form, "Command4")->isEnabled());
    // messages collects every box the fixture intercepts, so a clean start shows none.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FormZaisekiTest, SearchBoxesPadAndRefuse) {
    kp::FormZaiseki form(nullptr, &mail);
    auto* year = find<QLineEdit>(form, "Text1(0)");
    auto* month = find<QLineEdit>(form, "Text2");
    auto* day = find<QLineEdit>(form, "Text3");
    auto* hour = find<QLineEdit>(form, "Text4");
    auto* minute = find<QLineEdit>(form, "Text5");
    // The day before, by day: B's closed stay.
    year->setText("26");
    month->setText("3");
    day->setText("31");
    hour->clear();
    minute->clear();
    find<QPushButton>(form, "Command2")->click();
    EXPECT_EQ(year->text(), "2026");
    EXPECT_EQ(month->text(), "03");
    // Only B's stay, 10:00 to 12:00 on 03/31, falls on that day. Its 4 points show in column 7.
    ASSERT_EQ(form.GridRows(), 2);
    EXPECT_EQ(form.GridText(1, 0), "B");
    EXPECT_EQ(form.GridText(1, 4), "2026/03/31 12:00:00");
    EXPECT_EQ(form.GridText(1, 7), "4");

    // The year "7" pads to 2007. A year with no month is refused by SearchPointOf, so the grid is
    // reset to a header and one blank row instead of keeping the previous result.
    year->setText("7");
    month->clear();
    find<QPushButton>(form, "Command2")->click();
    EXPECT_EQ(year->text(), "2007");
    // The refusal is MsgText(22), CRLF, then the exact reason, so any change to the wording breaks
    // this line.
    EXPECT_EQ(messages, QStringList{kp::MsgText(22) + "\r\n「日時」には年と月を入力してください（日・時・分は省略できます）。"});
    EXPECT_EQ(form.GridRows(), 2) << "a header and one blank row";
    EXPECT_EQ(form.GridText(1, 0), "");

    // The toggle empties the boxes: who is present now.
    auto* toggle = find<QPushButton>(form, "Command3(0)");
    // The first click empties all five boxes, which means "present now" (granularity 0), and
    // relabels the button ButtonText(7). A second click puts the current date back and the label
    // returns to ButtonText(3).
    toggle->click();
    EXPECT_EQ(toggle->text(), kp::ButtonText(7));
    EXPECT_EQ(year->text(), "");
    // With the boxes empty, only A's open stay is listed.
    find<QPushButton>(form, "Command2")->click();
    ASSERT_EQ(form.GridRows(), 2);
    EXPECT_EQ(form.GridText(1, 0), "A");
    toggle->click();
    EXPECT_EQ(year->text(), "2026");
    EXPECT_EQ(toggle->text(), kp::ButtonText(3));
}

// A point in time that does not exist is refused naming the date boxes; the boxes keep what was typed.
TEST_F(FormZaisekiTest, NoSuchPointInTimeIsRefusedInJapanese) {
    kp::FormZaiseki form(nullptr, &mail);
    // The box names in the same order as the five strings of each case: year, month, day, hour,
    // minute.
    const char* boxes[] = {"Text1(0)", "Text2", "Text3", "Text4", "Text5"};
    const struct {
        QStringList typed;
        const char* logged;
    } cases[] = {
        {{"2025", "13", "01", "", ""}, "search point \"2025/13/01\" is not a point in time of granularity 2"},
        {{"2025", "02", "30", "", ""}, "\"2025/02/30\""},
        {{"2025", "02", "01", "25", ""}, "\"2025/02/01 25\""},
        {{"2025", "02", "01", "10", "60"}, "\"2025/02/01 10:60\""},
        {{"2025", "ab", "", "", ""}, "\"2025/ab\""},
        {{"2025", QString::fromUtf8("０２"), "", "", ""}, "granularity 1"},
        // A box cuts nothing pasted into it: a digit too many is refused, never dropped.
        {{"20251", "02", "", "", ""}, "\"20251/02\""},
        {{"2025", "02", "01", "10", "305"}, "\"2025/02/01 10:305\""},
    };
    // The screen shows MsgText(30), CRLF and a reason naming the date label LabelText(24). The
    // technical text containing "granularity" must reach only the daily log.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        messages.clear();
        // setText puts the text in whole, as a paste would, so digits beyond the box's width reach
        // the check.
        for (int k = 0; k < 5; ++k) find<QLineEdit>(form, boxes[k])->setText(c.typed[k]);
        find<QPushButton>(form, "Command2")->click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30) + "\r\n"));
        EXPECT_TRUE(messages[0].contains(kp::LabelText(24))) << messages[0].toStdString();
        EXPECT_FALSE(messages[0].contains("granularity"));
        EXPECT_TRUE(dailyLog().contains(QString::fromUtf8(c.logged))) << dailyLog().right(300).toStdString();
        // A refused search rewrites no box. "20251" and "ab" stay as typed, unlike the padding of
        // a successful search.
        for (int k = 0; k < 5; ++k) EXPECT_EQ(find<QLineEdit>(form, boxes[k])->text(), c.typed[k]);
    }
}

// With the inout table gone, the constructor's first search fails. The form is still built and
// shows one MsgText(30) box.
TEST_F(FormZaisekiTest, LoadFailureIsShown) {
    kp::RawSql(kp::Db()).execute("DROP TABLE inout");
    kp::FormZaiseki form(nullptr, &mail);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30) + "\r\n"));
}

// OPD2 may see only D2 and has no maintenance right. Mass exit, save, the Command3(1) button and
// the maintenance frame are disabled, and searching stays available.
TEST_F(FormZaisekiTest, WithoutTheMaintenanceRightTheListOnly) {
    addOperator("OPD2", {"D2"});
    kp::Session().LoginCode = "OPD2";
    kp::Session().MaintenanceRight = false;
    kp::FormZaiseki form(nullptr, &mail);
    for (const char* name : {"Command4", "Command5", "Command3(1)"})
        EXPECT_FALSE(find<QPushButton>(form, name)->isEnabled()) << name;
    EXPECT_FALSE(find<QGroupBox>(form, "Frame1")->isEnabled());
    EXPECT_TRUE(find<QPushButton>(form, "Command2")->isEnabled());
    // Only D2 is listed, and A (D1) is filtered out of the grid. B's stay is closed, so the grid
    // holds the header alone.
    EXPECT_EQ(find<QListWidget>(form, "List1")->count(), 1);
    EXPECT_EQ(form.GridRows(), 1) << "A belongs to D1, which OPD2 may not see";

    // A login with no departments gets an empty department list and no rows, as with NODEPT in the
    // search rules.
    addOperator("NOBODY", {});
    kp::Session().LoginCode = "NOBODY";
    kp::FormZaiseki none(nullptr, &mail);
    EXPECT_EQ(find<QListWidget>(none, "List1")->count(), 0);
    EXPECT_EQ(none.GridRows(), 1);
}

TEST_F(FormZaisekiTest, CloseAForgottenStayByHand) {
    // With TIME 60 and INTERVAL 10, PointsFor gives 2 for 120 minutes, 1 for 51 and 0 for 50.
    setSetting("STAMP", "TIME", "60");
    setSetting("STAMP", "INTERVAL", "10");
    kp::FormZaiseki form(nullptr, &mail);
    // Loads grid row 1, A's open stay, into the maintenance frame. Label8 switches to
    // LabelText(132) and the in box takes the stored in time.
    form.MSFlexGrid1_DblClick(1);
    EXPECT_EQ(find<QLabel>(form, "Label8")->text(), kp::LabelText(132));
    EXPECT_EQ(find<QComboBox>(form, "Combo1")->currentText(), "A|Aoki");
    auto* out = find<QLineEdit>(form, "Text1(3)");
    EXPECT_EQ(find<QLineEdit>(form, "Text1(2)")->text(), "2026/04/01 08:00:00");
    out->setText("2026/04/01 10:00");
    // setText does not move focus, so the lost-focus handler is called directly. It recomputes
    // points from 08:00 to 10:00, which is 120 minutes, giving 2 in Text7.
    form.Text1_LostFocus(3);
    EXPECT_EQ(find<QLineEdit>(form, "Text7")->text(), "2");
    find<QPushButton>(form, "Command5")->click();
    EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
    // A's total goes from 10 to 12: the stay's 2 points added to the 0 it was loaded with.
    EXPECT_EQ(total("A"), 12);
    EXPECT_EQ(stay("A", "2026/04/01 08:00:00"), "2026/04/01 10:00:00|2|Hall|");
    // After a save the frame is emptied, so the label and the out box are blank.
    EXPECT_EQ(find<QLabel>(form, "Label8")->text(), "");
    EXPECT_EQ(out->text(), "");
    // The search runs again at 09:00, and the stay, now 08:00 to 10:00, still covers that minute.
    ASSERT_EQ(form.GridRows(), 2) << "searched again: the stay still overlaps 09:00";
    EXPECT_EQ(form.GridText(1, 4), "2026/04/01 10:00:00");
}

// Saving an exit keeps what the clerk did not edit: a purpose the list does not offer (none are
// defined) stays as stored. A save whose notice mail failed is a save: it says so, searches again,
// and the screen holds nothing unsaved.
TEST_F(FormZaisekiTest, AnExitSavedKeepsThePurposeAndAFailedMailLeavesNothingUnsaved) {
    // Mail mode makes each save ask MsgText(32). The fixture's answer is set to Yes in each case
    // below.
    setSetting("INFORMATION", "MAIL", "1");
    // Purpose 00001 has no TARGET setting, so the purpose list is empty. The save must still keep
    // '00001' stored rather than blank it.
    kp::RawSql(kp::Db()).execute("UPDATE inout SET target = '00001' WHERE id = 'A'");
    struct Case {
        const char* name;
        std::set<int> failAt;
        QStringList shown;
    };
    const Case cases[] = {
        {"mail sent", {}, {kp::MsgText(32), kp::MsgText(12)}},
        {"mail failed", {1}, {kp::MsgText(32), kp::MsgText(8), kp::MsgText(12)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reopens A's stay, because the previous case closed it.
        kp::RawSql(kp::Db()).execute("UPDATE inout SET out_date = NULL WHERE id = 'A'");
        mail.calls.clear();
        // failAt {1} makes the first mail call fail. MsgText(8) then appears between the question
        // and MsgText(12), and the exit is still stored.
        mail.failAt = c.failAt;
        messages.clear();
        answer = QMessageBox::Yes;
        kp::FormZaiseki form(nullptr, &mail);
        form.MSFlexGrid1_DblClick(1);
        ASSERT_EQ(find<QComboBox>(form, "Combo1")->currentText(), "A|Aoki");
        EXPECT_EQ(find<QComboBox>(form, "Combo3")->count(), 0);
        find<QLineEdit>(form, "Text1(3)")->setText("2026/04/01 09:00");
        find<QPushButton>(form, "Command5")->click();
        EXPECT_EQ(messages, c.shown);
        EXPECT_EQ(stay("A", "2026/04/01 08:00:00"), "2026/04/01 09:00:00|0|Hall|00001");
        EXPECT_EQ(find<QLineEdit>(form, "Text1(3)")->text(), "");
        EXPECT_EQ(form.GridText(1, 4), "2026/04/01 09:00:00");
        // After a save whose mail failed, the frame is cleared just as after a clean one.
        EXPECT_FALSE(form.hasUnsavedChanges());
    }
}

// The same by keyboard alone: Return on the stay's row focuses its out time.
TEST_F(FormZaisekiTest, CloseAForgottenStayByKeyboard) {
    using kptest::Press;
    setSetting("STAMP", "TIME", "60");
    setSetting("STAMP", "INTERVAL", "10");
    kp::FormZaiseki form(nullptr, &mail);
    // A real active window is needed for the key presses below to reach the focused widget.
    ASSERT_TRUE(kptest::ShowActive(&form));
    auto* grid = find<QTableView>(form, "MSFlexGrid1");
    find<QLineEdit>(form, "Text1(0)")->setFocus();
    // TabTo and ArrowTo move focus with Tab and arrow presses only, never with setFocus, so the
    // screen's tab order and key handling are what is tested.
    ASSERT_TRUE(kptest::TabTo(grid));
    ASSERT_TRUE(kptest::ArrowTo(grid, [&](int row) { return form.GridText(row + 1, 0) == "A"; }));
    Press(Qt::Key_Return);
    EXPECT_EQ(find<QComboBox>(form, "Combo1")->currentText(), "A|Aoki");
    // Return both loads the stay and puts focus in the out box, so typing can begin at once.
    ASSERT_EQ(kptest::Focused(), find<QLineEdit>(form, "Text1(3)"));
    kptest::Type("2026/04/01 10:00");
    // Tabbing out of the out box fires its lost-focus handling. Text7 therefore already holds 2
    // (120 minutes) when the save button gets focus.
    ASSERT_TRUE(kptest::TabTo(find<QPushButton>(form, "Command5")));
    EXPECT_EQ(find<QLineEdit>(form, "Text7")->text(), "2");
    // Space presses the focused button, the save.
    Press(Qt::Key_Space);
    EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
    EXPECT_EQ(stay("A", "2026/04/01 08:00:00"), "2026/04/01 10:00:00|2|Hall|");
}

TEST_F(FormZaisekiTest, NewRecordModeListsPeopleAndPurposes) {
    // Defines purpose 00001 as "Study" and the station's place NAME2 as "Gate". Both are offered
    // in new-record mode.
    setSetting("TARGET", "00001", "Study");
    setSetting("SYSTEM", "NAME2", "Gate");
    kp::FormZaiseki form(nullptr, &mail);
    // Command1 turns on new-record mode, with Label8 showing LabelText(133).
    find<QPushButton>(form, "Command1")->click();
    EXPECT_TRUE(form.NewRecord());
    EXPECT_EQ(find<QLabel>(form, "Label8")->text(), kp::LabelText(133));
    auto* people = find<QComboBox>(form, "Combo1");
    ASSERT_EQ(people->count(), 2);
    // Index 1 is B. Choosing a person fills the purpose with Study, and the place with Gate in a
    // box the clerk cannot edit.
    people->setCurrentIndex(1);
    EXPECT_EQ(find<QComboBox>(form, "Combo3")->currentText(), "Study");
    EXPECT_EQ(find<QLineEdit>(form, "Text6")->text(), "Gate");
    EXPECT_FALSE(find<QLineEdit>(form, "Text6")->isEnabled());
    find<QLineEdit>(form, "Text1(2)")->setText("2026/04/01 08:30");
    find<QPushButton>(form, "Command5")->click();
    // The stored stay is out|points|place|target. It is open with 0 points, and its purpose is
    // stored as the text "Study".
    EXPECT_EQ(stay("B", "2026/04/01 08:30:00"), "|0|Gate|Study");
    EXPECT_FALSE(form.NewRecord());
    // A successful save leaves new-record mode. The search runs again at 09:00 and lists B's new
    // 08:30 open stay beside A's.
    EXPECT_EQ(form.GridRows(), 3);
}

TEST_F(FormZaisekiTest, PeopleOfNoRegisteredDepartmentAreNeverOffered) {
    // E has no department and D9 is not a registered department, so neither may be chosen. Only A
    // and B are offered.
    addPerson("E", "Endo", "");
    addPerson("U", "Ueda", "D9");
    kp::FormZaiseki form(nullptr, &mail);
    find<QPushButton>(form, "Command1")->click();
    auto* people = find<QComboBox>(form, "Combo1");
    QStringList offered;
    for (int i = 0; i < people->count(); ++i) offered << people->itemText(i);
    EXPECT_EQ(offered, (QStringList{"A|Aoki", "B|Baba"}));
}

TEST_F(FormZaisekiTest, MassExitSignsOutEveryoneListed) {
    addPerson("C", "Chiba", "D2", 0);
    addStay("C", "2026/04/01 08:30:00", {}, "Lab");
    kp::FormZaiseki form(nullptr, &mail);
    ASSERT_EQ(form.GridRows(), 3);
    // Answers Yes to the MsgText(28) question that opens a mass exit.
    answer = QMessageBox::Yes;
    find<QPushButton>(form, "Command4")->click();
    EXPECT_EQ(messages, (QStringList{kp::MsgText(28), kp::MsgText(12)}));
    // Both rows remain after the search runs again, because a stay ending at 09:00:00 still covers
    // the minute 09:00.
    ASSERT_EQ(form.GridRows(), 3);
    EXPECT_EQ(form.GridText(1, 4), "2026/04/01 09:00:00");
    EXPECT_EQ(form.GridText(2, 4), "2026/04/01 09:00:00");
    // A mass exit stamps the out time but leaves A's total at 10.
    EXPECT_EQ(total("A"), 10);
}

// Another program holds the write lock past the wait: the failure tells the clerk to try again,
// and its box closes when its button is pressed with the mouse (through the window system, where
// a window-modal progress window still open would swallow the click).
TEST_F(FormZaisekiTest, FailedMassExitTellsWhyAndItsBoxCloses) {
    using namespace std::chrono_literals;
    // The form is shown because the clicks below go through the window system to real windows.
    kp::FormZaiseki form(nullptr, &mail);
    form.show();
    // An empty handler lets the program's own QMessageBox windows appear instead of the fixture's
    // recorded answers.
    kp::SetMsgBoxHandler({});  // the program's own boxes
    QStringList texts;
    int stuck = 0;
    bool progressOverBox = false;
    QPointer<QMessageBox> last;
    QElapsedTimer since;
    bool clicked = false;
    QTimer clicker;
    // Each box is read for a moment, as a person would, then its button is pressed.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || !box->windowHandle()) continue;
            if (box != last) {
                last = box;
                since.start();
                clicked = false;
                texts << box->text();
                return;
            }
            if (!clicked && since.elapsed() > 1000) {
                auto* progress = form.findChild<QProgressDialog*>("MassExitProgress");
                // Records whether the MassExitProgress window was still visible when a box was
                // about to be clicked.
                progressOverBox = progressOverBox || (progress && progress->isVisible());
                QAbstractButton* b = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
                // The point is mapped into the box's own coordinates because mouseClick is sent to
                // the box's window handle.
                QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, b->mapTo(box, b->rect().center()));
                clicked = true;
            } else if (clicked && since.elapsed() > 4000) {  // the click did nothing: close it to go on
                ++stuck;
                box->done(QMessageBox::Ok);
            }
            return;
        }
    });
    clicker.start(100);
    {
        // Holds the write lock for 7 s from inside this block. The click returns only after both
        // boxes have been answered, and the lock is released before the assertions.
        kptest::WriteLockHolder other(dir.filePath("data/kelvara.db"), 7000ms);
        find<QPushButton>(form, "Command4")->click();
    }
    clicker.stop();
    // Exactly two boxes are expected: the MsgText(28) question and the failure.
    ASSERT_EQ(texts.size(), 2) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts[0], kp::MsgText(28));
    EXPECT_TRUE(texts[1].startsWith(kp::MsgText(30) + "\r\n")) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QString::fromUtf8("ほかのプログラムがデータベースに書き込んでいる"))) << texts[1].toStdString();
    EXPECT_EQ(stuck, 0) << "a box did not close when its button was clicked";
    EXPECT_FALSE(progressOverBox);
    // A's out time is still empty after the failed mass exit.
    EXPECT_EQ(form.GridText(1, 4), QString()) << "nothing was signed out";
}

}  // namespace
