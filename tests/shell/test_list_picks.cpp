// A row picked in a screen's list over fields typed into and not saved: each screen whose list
// fills such fields asks first, by Return, Space or a double click alike. 「いいえ」 keeps the typed
// fields and puts the list's current row back on what they were filled from; 「はい」 shows the
// picked row.
#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

#include "main/data/RawSql.h"
#include "main/operators/FormPass.h"
#include "main/records/messages/FormMsg.h"
#include "main/register/FormPersonal.h"
#include "main/shell/FrozenGrid.h"
#include "tests/shell/MainWindowFixture.h"
#include "tests/support/KeyDrive.h"
#include "tests/support/QtPrint.h"

namespace {

using kptest::Focused;
using kptest::Press;

enum class Way { Return, Space, DoubleClick };

const char* NameOf(Way way) {
    switch (way) {
    case Way::Return: return "Return";
    case Way::Space: return "Space";
    case Way::DoubleClick: return "double click";
    }
    return "";
}

// What a person reads in a box of one line or several.
QString TextOf(const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(field)) return box->toPlainText();
    return QStringLiteral("<not a text box>");
}

int RowOf(const QAbstractItemView* grid, const QString& key) {
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 0).data().toString() == key) return r;
    return -1;
}

// The first column of the list's current row, and whether that row is the one shown selected.
QString CurrentKey(const QAbstractItemView* grid) {
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid()) return QStringLiteral("<no current row>");
    if (!grid->selectionModel()->isRowSelected(current.row(), QModelIndex())) return QStringLiteral("<not selected>");
    return grid->model()->index(current.row(), 0).data().toString();
}

class ListPicks : public kptest::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        for (auto [id, name, msg] : {std::tuple{"P1", "Taro", "first"}, {"P2", "Hanako", "second"}}) {
            kp::RawSql(kp::Db()).execute(
                "INSERT INTO personal (ID, Name, Dept, Sex, MailSend, stamp) VALUES (?, ?, 'D1', ?, ?, 0)",
                {QString(id), QString(name), kp::LabelText(21), kp::LabelText(183)});
            kp::RawSql(kp::Db()).execute(
                "INSERT INTO MsgTable (Id, Msg, fontsize, RegDate, ReadDate) VALUES (?, ?, 12, ?, NULL)",
                {QString(id), QString(msg), now.addDays(-1).toString("yyyy/MM/dd HH:mm:ss")});
        }
        for (const char* op : {"OPA", "OPB"})
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', ?, ?)",
                                         {QString(op), QString(20, '1')});
        ASSERT_TRUE(kptest::ShowActive(w));
    }
    QWidget* open(int button) {
        QTest::keySequence(w, w->ToolbarButton(button)->shortcut());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return w->Screen(button);
    }
    // Picks the list's row of `key` as a clerk does: the arrow keys to it and Return or Space,
    // or a double click on it (its press moves the current row first, as a real one does).
    static void pick(QAbstractItemView* grid, const QString& key, Way way) {
        const int row = RowOf(grid, key);
        ASSERT_GE(row, 0) << key.toStdString();
        if (way == Way::DoubleClick) {
            const QModelIndex at = grid->model()->index(row, 0);
            grid->scrollTo(at);
            const QPoint point = grid->visualRect(at).center();
            QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, point);
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, point);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, point);
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, point);
            return;
        }
        grid->setFocus();
        ASSERT_TRUE(kptest::ArrowTo(grid, [&](int r) { return r == row; }));
        Press(way == Way::Return ? Qt::Key_Return : Qt::Key_Space);
    }
};

TEST_F(ListPicks, ARowPickedOverTypedFieldsIsAskedForAndNoKeepsThemWithTheirRow) {
    struct Family {
        const char* name;
        int button;
        std::function<QAbstractItemView*(QWidget*)> grid;
        std::function<QWidget*(QWidget*)> field;  // the box typed into
        QString edited, shownEdited, other, shownOther;
        std::function<void(QWidget*)> list = [](QWidget*) {};
    };
    const Family families[] = {
        {"people", 11, [](QWidget* s) { return static_cast<kp::FormPersonal*>(s)->MSFlexGrid1; },
         [](QWidget* s) { return static_cast<kp::FormPersonal*>(s)->T2; }, "P1", "Taro", "P2", "Hanako",
         [](QWidget* s) { static_cast<kp::FormPersonal*>(s)->Command2_Click(); }},
        {"operators", 13, [](QWidget* s) { return static_cast<kp::FormPass*>(s)->MSFlexGrid1; },
         [](QWidget* s) { return static_cast<kp::FormPass*>(s)->Text1; }, "OPA", "OPA", "OPB", "OPB"},
        {"messages", 20, [](QWidget* s) { return static_cast<kp::FormMsg*>(s)->MSFlexGrid1; },
         [](QWidget* s) { return static_cast<kp::FormMsg*>(s)->Text2; }, "P1", "first", "P2", "second"},
    };
    for (const Family& f : families) {
        for (Way way : {Way::Return, Way::Space, Way::DoubleClick}) {
            SCOPED_TRACE(std::string(f.name) + " by " + NameOf(way));
            QWidget* screen = open(f.button);
            ASSERT_NE(screen, nullptr);
            f.list(screen);
            QAbstractItemView* grid = f.grid(screen);
            QWidget* field = f.field(screen);
            messages.clear();
            pick(grid, f.edited, way);
            ASSERT_EQ(TextOf(field), f.shownEdited);
            EXPECT_TRUE(messages.isEmpty()) << "nothing typed yet: " << messages.join('|').toStdString();

            field->setFocus();
            Press(Qt::Key_End);
            kptest::Type("X");
            const QString typed = f.shownEdited + "X";
            ASSERT_EQ(TextOf(field), typed);
            answer = QMessageBox::No;
            pick(grid, f.other, way);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QString::fromUtf8("入力中の内容を捨てて"))) << messages[0].toStdString();
            EXPECT_EQ(TextOf(field), typed);
            EXPECT_EQ(CurrentKey(grid), f.edited) << "the list moved on without the fields";
            if (way != Way::DoubleClick) {
                EXPECT_EQ(Focused(), grid) << "nothing picked: the keyboard stays on the list";
            }

            answer = QMessageBox::Yes;
            pick(grid, f.other, way);
            EXPECT_EQ(messages.size(), 2);
            EXPECT_EQ(TextOf(field), f.shownOther);
            EXPECT_EQ(CurrentKey(grid), f.other);

            // Nothing typed since: closing asks nothing.
            answer = QMessageBox::Cancel;
            ASSERT_NE(open(8), nullptr);
            EXPECT_EQ(messages.size(), 2) << messages.join('|').toStdString();
        }
    }
}

// Typed work over no row at all (a new message typed before anything was picked): 「いいえ」
// leaves no row current, as the fields belong to none.
TEST_F(ListPicks, TypedWorkOfNoRowLeavesNoRowCurrentOnNo) {
    auto* f = static_cast<kp::FormMsg*>(open(20));
    ASSERT_NE(f, nullptr);
    f->Text2->setFocus();
    kptest::Type("new words");
    answer = QMessageBox::No;
    pick(f->MSFlexGrid1, "P2", Way::Return);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(f->Text2->toPlainText(), "new words");
    EXPECT_EQ(CurrentKey(f->MSFlexGrid1), "<no current row>");
    EXPECT_TRUE(f->MSFlexGrid1->selectionModel()->selectedIndexes().isEmpty());
}

// A message's font size changed after its pick is typed work too.
TEST_F(ListPicks, AChangedFontSizeIsAskedFor) {
    auto* f = static_cast<kp::FormMsg*>(open(20));
    ASSERT_NE(f, nullptr);
    pick(f->MSFlexGrid1, "P1", Way::Return);
    ASSERT_TRUE(messages.isEmpty());
    const QString picked = f->Combo1->currentText();
    f->Combo1->setFocus();
    Press(Qt::Key_Down);
    const QString changed = f->Combo1->currentText();
    ASSERT_NE(changed, picked);
    answer = QMessageBox::No;
    pick(f->MSFlexGrid1, "P2", Way::Space);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(f->Text2->toPlainText(), "first");
    EXPECT_EQ(f->Combo1->currentText(), changed);
}

}  // namespace
