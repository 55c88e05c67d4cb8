// Grid rows picked from the keyboard (PickRowsByKeys): which keys pick, what they pick, where the
// focus goes, and that Tab leaves the grid.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

#include "main/shell/GridKeys.h"
#include "tests/support/KeyDrive.h"

namespace {

using kptest::Focused;
using kptest::Press;

// A grid of `rows` rows and three fields: one never enabled, one the pick enables, one always on.
struct Screen {
    // Builds a one-column grid of `rows` rows in the window with three fields beside it, writes
    // each row's number in column 0, and hands the fields to PickRowsByKeys in the order never,
    // enabledByPick, always.
    explicit Screen(int rows) : grid(rows, 1, &window) {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(&grid);
        for (QLineEdit* e : {&never, &enabledByPick, &always}) layout->addWidget(e);
        grid.setEditTriggers(QAbstractItemView::NoEditTriggers);  // as every picking grid
        never.setEnabled(false);
        // Disabled until the pick callback runs, so focus landing here shows that the focus moves
        // only after the callback has enabled it.
        enabledByPick.setEnabled(false);
        for (int r = 0; r < rows; ++r) grid.setItem(r, 0, new QTableWidgetItem(QString::number(r)));
        kp::PickRowsByKeys(
            &grid,
            [this](int row) {
                picked << row;
                enabledByPick.setEnabled(true);
            },
            {&never, &enabledByPick, &always});
    }
    QWidget window;
    QTableWidget grid;
    QLineEdit never, enabledByPick, always;
    // Each row the callback received, in order; stays empty when no key picked.
    QList<int> picked;
};

TEST(GridKeys, ReturnEnterAndSpacePickTheCurrentRowAndFocusTheFieldItEnabled) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool picks;
    } cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Space", Qt::Key_Space, Qt::NoModifier, true},
        {"Ctrl+Space keeps its meaning", Qt::Key_Space, Qt::ControlModifier, false},
        {"a letter", Qt::Key_B, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(3);
        ASSERT_TRUE(kptest::ShowActive(&s.window));
        s.grid.setFocus();
        s.grid.setCurrentCell(0, 0);
        // From row 0, two Down presses make row 2 current, so a picking key reports {2}.
        Press(Qt::Key_Down);
        Press(Qt::Key_Down);
        Press(c.key, c.modifiers);
        EXPECT_EQ(s.picked, c.picks ? QList<int>{2} : QList<int>{});
        // Without a pick, enabledByPick stays disabled and the focus remains on the grid.
        EXPECT_EQ(Focused(), c.picks ? static_cast<QWidget*>(&s.enabledByPick) : &s.grid);
    }
}

TEST(GridKeys, AnEmptyGridPicksNothingAndTabLeavesTheGrid) {
    // Zero rows means no current row, so Return has nothing to pick.
    Screen empty(0);
    ASSERT_TRUE(kptest::ShowActive(&empty.window));
    empty.grid.setFocus();
    Press(Qt::Key_Return);
    EXPECT_TRUE(empty.picked.isEmpty());
    EXPECT_EQ(Focused(), &empty.grid);
    // Hidden so the second screen's window can become the active one.
    empty.window.hide();

    Screen s(3);
    ASSERT_TRUE(kptest::ShowActive(&s.window));
    s.grid.setFocus();
    s.grid.setCurrentCell(0, 0);
    // Tab skips both disabled fields and lands on the always-enabled one.
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), &s.always);
    EXPECT_TRUE(s.picked.isEmpty());
}

}  // namespace
