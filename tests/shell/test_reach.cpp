// Every screen within reach of the mouse on a 1366×768 display, under Xvfb with the program's own
// main window and every screen area: the window fills the display, each toolbar screen is opened
// in turn by a real click on its toolbar button, and every visible control of its child window is
// in the visible part of the area or brought there by the area's scroll bars, has the room its
// font needs and overlaps no other control. Real clicks (xdotool) at the centre of the station's
// read and stop buttons and of the people screen's save button do what those buttons do.
//
// KELVARA_REACH_SHOTS=<folder> keeps a screenshot of each screen there.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <gtest/gtest.h>

#include "main/AllScreens.h"
#include "main/data/Settings.h"
#include "main/register/FormPersonal.h"
#include "main/shell/FormParent.h"
#include "main/station/FormInOut.h"
#include "main/station/ReadLoop.h"
#include "main/station/StationState.h"
#include "tests/support/Fixture.h"
#include "tests/support/LabelInk.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TestTime.h"
#include "main/data/RawSql.h"

namespace {

constexpr QSize kDisplay(1366, 768);
// The screens of the toolbar, in the order they are opened; the login last (it logs out).
constexpr int kScreens[] = {6, 7, 8, 9, 11, 12, 13, 14, 15, 18, 19, 20, 4};

// The first field of the first row, empty when there is none.
QString scalar(const QString& sql) {
    const kp::Rows rows = kp::RawSql(kp::Db()).query(sql);
    return rows.empty() ? QString() : rows.text(0, 0);
}

QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

std::string nameOf(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) name += " \"" + b->text() + "\"";
    else if (const auto* l = qobject_cast<const QLabel*>(w)) name += " \"" + l->text().left(20) + "\"";
    return name.toStdString();
}

// What a person handles or reads: buttons, inputs, lists and grids, texts. Frames and plain
// widgets only hold them.
bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

void collect(QWidget* parent, QList<QWidget*>& out) {
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || w->isWindow()) continue;
        if (isControl(w)) out << w;  // a control's own parts are not controls of the screen
        else collect(w, out);
    }
}

// The room a control's text needs in its font.
void expectRoom(QWidget* w) {
    SCOPED_TRACE(nameOf(w));
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return;
        if (l->wordWrap()) {
            EXPECT_GE(l->height(), l->heightForWidth(l->width()));
            return;
        }
        const QRect box = l->contentsRect();
        const QFontMetrics fm(l->font());
        const QRect lines = fm.boundingRect(box, int(l->alignment()), l->text());
        EXPECT_LE(lines.width(), box.width());
        if (l->text().contains('\n')) {
            EXPECT_LE(lines.height(), box.height());
            return;
        }
        kptest::ExpectInkInside(l);
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        EXPECT_GE(w->width(), w->sizeHint().width());
        EXPECT_GE(w->height(), w->sizeHint().height());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const QFontMetrics fm(b->font());
        EXPECT_GE(b->width(), fm.horizontalAdvance(b->text().remove('&')) + 8);
        EXPECT_GE(b->height(), fm.height() + 4);
    } else if (auto* t = qobject_cast<QTableView*>(w)) {
        // Every column header can be read whole: the column is as wide as the header's style
        // needs for the text and its margins.
        const QHeaderView* h = t->horizontalHeader();
        if (h->isHidden()) return;
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c)) continue;
            EXPECT_GE(h->sectionSize(c), h->sectionSizeHint(c))
                << "column " << c << " " << t->model()->headerData(c, Qt::Horizontal).toString().toStdString();
        }
    } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
    }
}

class ReachTest : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under Xvfb";
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), kDisplay) << "run on a 1366x768 display";
        ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty());
        kp::RegisterAllScreens();
        // The station reads one card per start of reading: the next of `cards`.
        kp::InstallReadLoop([this]() -> QString {
            if (!cardDue || nextCard >= cards.size()) return QStringLiteral("IDM:");
            cardDue = false;
            return QStringLiteral("IDM:") + cards[nextCard++];
        });
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', 'D1', 'Dept One')");
        for (const char* id : {"C100", "C200"})
            kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name, Dept, title, bora, stamp) VALUES (?, ?, 'D1', '', '', 0)",
                             {QString::fromLatin1(id), QStringLiteral("Card %1").arg(QLatin1String(id))});
        setSetting("SYSTEM", "INPUTMODE", "Felica");
        setSetting("SYSTEM", "INTERVAL", "0");
    }
    void TearDown() override {
        if (w) {
            w->CloseAllScreens();
            delete w;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kp::InstallReadLoop();
        kp::UnregisterScreen(16);
        kp::UnregisterScreen(17);
        kp::SetCmdExecFactory({});
        ProgramFixture::TearDown();
    }

    void start() {
        kp::Session().LoginCode = kAdmin;
        w = new kp::FormParent;
        w->MDIForm_Load();
        w->ShowMaximised();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        QTest::qWait(100);
    }

    QMdiArea* area() const { return w->mdiArea(); }
    QRect view() const { return globalRect(area()->viewport()); }

    // A press of the left button at the centre of the widget, through the X server.
    static void click(QWidget* target) {
        const QPoint c = target->mapToGlobal(target->rect().center());
        QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(c.x()), QString::number(c.y()),
                                      "click", "1"});
    }
    void clickToolbar(int button) {
        QWidget* b = w->Toolbar1()->widgetForAction(w->ToolbarButton(button));
        ASSERT_NE(b, nullptr);
        click(b);
    }

    // Scrolls the area as a person would with its scroll bars until the control is in view;
    // false when no scrolling brings it there.
    bool bringIntoView(QWidget* c) {
        for (int round = 0; round < 2; ++round) {
            const QRect v = view(), r = globalRect(c);
            if (v.contains(r)) return true;
            auto scroll = [](QScrollBar* bar, int low, int high, int viewLow, int viewHigh) {
                if (low < viewLow) bar->setValue(bar->value() - (viewLow - low));
                else if (high > viewHigh) bar->setValue(bar->value() + std::min(high - viewHigh, low - viewLow));
            };
            scroll(area()->horizontalScrollBar(), r.left(), r.right(), v.left(), v.right());
            scroll(area()->verticalScrollBar(), r.top(), r.bottom(), v.top(), v.bottom());
            QCoreApplication::processEvents();
        }
        return view().contains(globalRect(c));
    }
    void scrollHome() {
        area()->horizontalScrollBar()->setValue(area()->horizontalScrollBar()->minimum());
        area()->verticalScrollBar()->setValue(area()->verticalScrollBar()->minimum());
        QCoreApplication::processEvents();
    }

    // Every control of the screen's child window: within the window and all that holds it, in
    // view or brought into view by scrolling, with room for its text, overlapping no other.
    void expectWithinReach(QMdiSubWindow* sub) {
        scrollHome();
        const QRect v = view();
        SCOPED_TRACE("view " + std::to_string(v.width()) + "x" + std::to_string(v.height()));
        // The child window opens with its top-left in view.
        EXPECT_TRUE(v.contains(globalRect(sub).topLeft()));
        QList<QWidget*> controls;
        collect(sub->widget(), controls);
        EXPECT_FALSE(controls.isEmpty());
        for (QWidget* c : controls) {
            SCOPED_TRACE(nameOf(c));
            for (QWidget* holder = c->parentWidget(); holder && holder != sub->parentWidget();
                 holder = holder->parentWidget())
                EXPECT_TRUE(globalRect(holder).contains(globalRect(c))) << "cut by " << nameOf(holder);
            EXPECT_TRUE(bringIntoView(c)) << "out of reach";
            expectRoom(c);
        }
        scrollHome();
        for (qsizetype i = 0; i < controls.size(); ++i)
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(globalRect(controls[i]).intersects(globalRect(controls[j])))
                    << nameOf(controls[i]) << " overlaps " << nameOf(controls[j]);
    }

    void shot(const QString& name) {
        const QString folder = qEnvironmentVariable("KELVARA_REACH_SHOTS");
        if (folder.isEmpty()) return;
        QCoreApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name + ".png");
    }

    kp::FormParent* w = nullptr;
    QStringList cards;
    qsizetype nextCard = 0;
    bool cardDue = false;
};

TEST_F(ReachTest, TheMainWindowFillsTheDisplayAndItsAreaScrolls) {
    start();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w->frameGeometry().width(), available.width());
    EXPECT_EQ(w->frameGeometry().height(), available.height());

    // A child window larger than the area opens with its top-left in view, also beside another
    // window, and the scroll bars reach its far corner.
    kp::RegisterScreen(16, "Small", [] {
        auto* s = new QWidget;
        s->resize(400, 300);
        return s;
    });
    ASSERT_NE(w->ShowScreen(16), nullptr);
    kp::RegisterScreen(17, "Large", [] {
        auto* s = new QWidget;
        s->setObjectName("Large");
        auto* far = new QPushButton("far", s);
        far->setObjectName("far");
        far->setGeometry(1900, 1100, 80, 30);
        s->resize(2000, 1200);
        return s;
    });
    QWidget* large = w->ShowScreen(17);
    ASSERT_NE(large, nullptr);
    QCoreApplication::processEvents();
    auto* sub = qobject_cast<QMdiSubWindow*>(large->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(view().contains(globalRect(sub).topLeft()));
    EXPECT_TRUE(area()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(area()->verticalScrollBar()->isVisible());
    auto* far = large->findChild<QPushButton*>("far");
    EXPECT_FALSE(view().contains(globalRect(far)));
    EXPECT_TRUE(bringIntoView(far));
}

TEST_F(ReachTest, EveryToolbarScreenIsWithinReach) {
    start();
    for (int button : kScreens) {
        SCOPED_TRACE("toolbar button " + std::to_string(button));
        ASSERT_TRUE(kp::ScreenFactoryFor(button)) << "every toolbar screen is the program's own";
        clickToolbar(button);
        QTRY_VERIFY_WITH_TIMEOUT(w->Screen(button) && w->Screen(button)->isVisible(), testsupport::waitMs(5000));
        QTest::qWait(200);
        ASSERT_EQ(w->childWindows().size(), 1) << "the screen before it was closed";
        QMdiSubWindow* sub = w->childWindows().first();
        SCOPED_TRACE(sub->widget()->objectName().toStdString());
        shot(sub->widget()->objectName());
        expectWithinReach(sub);
        // What the layouts aim at: at this size every screen fits the area whole.
        EXPECT_FALSE(area()->horizontalScrollBar()->isVisible() || area()->verticalScrollBar()->isVisible())
            << "needs scrolling: " << sub->width() << "x" << sub->height();
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
        messages.clear();
    }
}

TEST_F(ReachTest, StationButtonsAndHistoryInViewAndClickable) {
    // Reading starts by itself; the stop button must be in view to end it.
    setSetting("SYSTEM", "AUTO", "1");
    cards = {"C100", "C200"};
    cardDue = true;
    start();
    clickToolbar(6);
    QTRY_VERIFY_WITH_TIMEOUT(w->Screen(6), testsupport::waitMs(5000));
    auto* station = qobject_cast<kp::FormInOut*>(w->Screen(6));
    ASSERT_NE(station, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(kp::StationRun().Reading, testsupport::waitMs(5000));
    QTRY_COMPARE_WITH_TIMEOUT(station->Label1->text().contains("Card C100"), true, testsupport::waitMs(5000));

    // In view without scrolling: the whole screen, its three buttons and the grid.
    EXPECT_FALSE(area()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(area()->horizontalScrollBar()->isVisible());
    for (QWidget* c : {static_cast<QWidget*>(station->Exec_Read), static_cast<QWidget*>(station->Exec_End),
                       static_cast<QWidget*>(station->Command2), static_cast<QWidget*>(station->MSFlexGrid1)}) {
        SCOPED_TRACE(nameOf(c));
        EXPECT_TRUE(view().contains(globalRect(c)));
    }
    // The buttons stand at the bottom, below the grid, with no blank band above them.
    const int gridBottom = station->MSFlexGrid1->geometry().bottom();
    for (QPushButton* b : {station->Exec_Read, station->Exec_End, station->Command2}) {
        EXPECT_GT(b->y(), gridBottom);
        EXPECT_LE(b->y() - gridBottom, 20);
        EXPECT_LE(station->height() - b->geometry().bottom(), 20);
    }
    EXPECT_LE(station->height(), 640);

    // 停止 ends the reading, and the toolbar answers again.
    click(station->Exec_End);
    QTRY_VERIFY_WITH_TIMEOUT(!kp::StationRun().Reading && station->Exec_Read->isEnabled(), testsupport::waitMs(5000));
    EXPECT_FALSE(kp::ScreensBusy());
    // 読込 starts it again and the next card is recorded.
    cardDue = true;
    click(station->Exec_Read);
    QTRY_VERIFY_WITH_TIMEOUT(kp::StationRun().Reading, testsupport::waitMs(5000));
    QTRY_COMPARE_WITH_TIMEOUT(scalar("SELECT count(*) FROM inout WHERE id = 'C200'"), QString("1"), testsupport::waitMs(5000));
    EXPECT_TRUE(station->Exec_End->isEnabled());
    click(station->Exec_End);
    QTRY_VERIFY_WITH_TIMEOUT(!kp::StationRun().Reading, testsupport::waitMs(5000));
    EXPECT_EQ(scalar("SELECT count(*) FROM inout WHERE id = 'C100'"), "1");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" | ").toStdString();
}

TEST_F(ReachTest, PeopleSaveButtonRegistersAPersonWhenClicked) {
    start();
    clickToolbar(11);
    QTRY_VERIFY_WITH_TIMEOUT(w->Screen(11), testsupport::waitMs(5000));
    auto* people = qobject_cast<kp::FormPersonal*>(w->Screen(11));
    ASSERT_NE(people, nullptr);
    QTest::qWait(200);
    people->MSFlexGrid1_DblClick(1);  // the new-person row
    people->T1->setText("N300");
    people->T2->setText("New Person");
    people->Combo1->setCurrentIndex(0);
    ASSERT_TRUE(people->Command7->isEnabled());
    ASSERT_TRUE(bringIntoView(people->Command7));
    click(people->Command7);
    QTRY_COMPARE_WITH_TIMEOUT(scalar("SELECT Name FROM personal WHERE ID = 'N300'"),
                              QString("New Person"), testsupport::waitMs(5000));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), kp::MsgText(24));
    // The grid lists the new person.
    bool listed = false;
    for (int r = 2; r < people->GridRows(); ++r) listed = listed || people->GridText(r, 0) == "N300";
    EXPECT_TRUE(listed);
}

}  // namespace
