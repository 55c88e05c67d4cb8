// The station's dialogs: purposes, leave method, room-full window and the waiting message.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "main/data/Settings.h"
#include "main/station/FormFull.h"
#include "main/station/FormMsgSHow.h"
#include "main/station/WaitingMessage.h"
#include "main/station/Leave.h"
#include "main/station/Purpose.h"
#include "main/station/StationPrompts.h"
#include "tests/station/StationFixture.h"
#include "main/data/RawSql.h"

namespace {

// Fills purpose rows and answers modal dialogs for the station's dialog tests.
class DialogTest : public kstest::StationFixture {
protected:
    void purposes(std::initializer_list<std::pair<const char*, const char*>> rows) {
        // The STYLE row is kept, so a style a test set earlier survives; each pair becomes a
        // TARGET row with the code in KEY2 and the name in value1.
        kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = 'TARGET' AND KEY2 <> 'STYLE'");
        for (const auto& [code, name] : rows)
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('TARGET', ?, ?, '')", {code, name});
    }
    // Runs `act` on the modal dialog that opens next.
    void onModal(std::function<void(QWidget*)> act) {
        // A zero timer fires once the event loop runs, which happens inside the dialog's own modal
        // loop, so the active modal widget is the dialog just opened.
        QTimer::singleShot(0, [act] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            act(w);
        });
    }
};

TEST_F(DialogTest, PrepareTargetCases) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> rows;
        const char* style;
        kp::PurposeAsk ask;
        const char* selected;
    };
    // Only codes 00001 to 00040 count. With no named purpose the first code is preselected, and
    // with one named purpose it is chosen without asking. With two, the style picks the question
    // and the last named purpose is preselected. Only a style of exactly TEXT asks by code: a
    // lower-case value or no row gives buttons.
    const std::vector<Case> cases = {
        {"none named", {{"00001", ""}, {"00002", ""}}, "TEXT", kp::PurposeAsk::None, "00001"},
        {"one named", {{"00007", "Study"}, {"00008", ""}}, "TEXT", kp::PurposeAsk::None, "Study"},
        {"two, no style row", {{"00001", "A"}, {"00002", "B"}}, nullptr, kp::PurposeAsk::ByButton, "B"},
        {"two, TEXT", {{"00001", "A"}, {"00002", "B"}}, "TEXT", kp::PurposeAsk::ByCode, "B"},
        {"two, text in lower case", {{"00001", "A"}, {"00002", "B"}}, "text", kp::PurposeAsk::ByButton, "B"},
        {"codes outside 00001-00040 are skipped", {{"00001", "A"}, {"00041", "X"}, {"ABC", "Y"}}, "TEXT",
         kp::PurposeAsk::None, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This clears STYLE too, so the case without a style row really has none.
        kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = 'TARGET'");
        kp::LastTargetStyle() = kp::Value();  // as at program start: a missing row keeps the last one read
        for (const auto& [code, name] : c.rows)
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('TARGET', ?, ?, '')", {code, name});
        if (c.style) setSetting("TARGET", "STYLE", c.style);
        kp::Value selected;
        EXPECT_EQ(kp::PrepareTarget(kp::Db(), selected), c.ask);
        EXPECT_EQ(selected.toText(), c.selected);
    }
}

TEST_F(DialogTest, CodeDialogInputs) {
    purposes({{"00001", "Study"}, {"00002", "Meeting"}, {"00007", ""}});
    kp::FormMokuteki d;
    d.Form_Load();
    EXPECT_EQ(d.Label1->text(), kp::LabelText(194));
    // Each bad entry, whether too short, out of range, spaced, empty, zero or not all digits,
    // shows message 31, empties the field and leaves the result at 0.
    for (const char* bad : {"1", "00041", " 00001", "", "00000", "0001a"}) {
        messages.clear();
        d.Text1->setText(bad);
        d.Command1_Click();
        EXPECT_EQ(messages, QStringList{kp::MsgText(31)}) << bad;
        EXPECT_EQ(d.Text1->text(), "");
        EXPECT_EQ(d.result(), 0);
    }
    // A valid code yields the purpose's name, not the code, and the field is emptied for the next
    // entry.
    d.Text1->setText("00002");
    d.Command1_Click();
    EXPECT_EQ(d.SelectedTarget.toText(), "Meeting");
    EXPECT_EQ(d.Text1->text(), "");
    d.Text1->setText("00007");
    d.Command1_Click();
    EXPECT_EQ(d.SelectedTarget.toText(), "");  // accepted, empty purpose
}

TEST_F(DialogTest, ButtonDialog) {
    // The button index is the code minus one, so 00001 is Command1[0] and 00040 is Command1[39];
    // 00050 gets no button, and the unnamed 00002 gets a disabled one.
    purposes({{"00001", "Study"}, {"00002", ""}, {"00040", "Last"}, {"00050", "Out of range"}});
    kp::FormTargetButton d;
    d.Form_Load(kp::PurposeRows(kp::Settings::Load(kp::Db())));
    EXPECT_EQ(d.Command1[0]->text(), "Study");
    EXPECT_TRUE(d.Command1[0]->isEnabled());
    EXPECT_FALSE(d.Command1[1]->isEnabled());
    EXPECT_EQ(d.Command1[39]->text(), "Last");
    // Cancelling the confirmation selects nothing and keeps the result at 0, yet the pressed
    // button stays marked red. Confirming then selects it, and the first button carries no style.
    answer = QMessageBox::Cancel;
    d.Command1_Click(39);
    EXPECT_EQ(messages.last(), kp::MsgText(9));
    EXPECT_EQ(d.SelectedTarget.toText(), "");
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(d.Command1[39]->styleSheet().contains("255, 0, 0"));
    answer = QMessageBox::Ok;
    d.Command1_Click(39);
    EXPECT_EQ(d.SelectedTarget.toText(), "Last");
    EXPECT_TRUE(d.Command1[0]->styleSheet().isEmpty());
}

TEST_F(DialogTest, CancelKeysAndClosingCountAsCancel) {
    purposes({{"00001", "Study"}, {"00002", "Meeting"}});
    setSetting("TARGET", "STYLE", "TEXT");
    struct Case {
        const char* name;
        std::function<void(QWidget*)> act;
    };
    const std::vector<Case> cases = {
        {"Esc", [](QWidget* w) { QTest::keyClick(w->findChild<QLineEdit*>("Text1"), Qt::Key_Escape); }},
        {"cancel character", [](QWidget* w) { QTest::keyClicks(w->findChild<QLineEdit*>("Text1"), "0*"); }},
        {"closed otherwise", [](QWidget* w) { w->close(); }},
    };
    QWidget parent;
    // Each way out gives no purpose and deletes the dialog; sending the deferred deletes by hand
    // lets the QPointer show that it is gone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> shown;
        onModal([&shown, &c](QWidget* w) {
            shown = w;
            c.act(w);
        });
        EXPECT_EQ(kp::SelectTarget(kp::Db(), &parent), std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull());  // unloaded
    }
    // Accepting hides the dialog and keeps it for the next entry.
    QPointer<QWidget> first;
    onModal([&first](QWidget* w) {
        first = w;
        w->findChild<QLineEdit*>("Text1")->setText("00001");
        w->findChild<QPushButton*>("Command1")->click();
    });
    const std::optional<kp::Value> chosen = kp::SelectTarget(kp::Db(), &parent);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->toText(), "Study");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The QPointer stays set after the deferred deletes, which shows the dialog was hidden rather
    // than deleted.
    ASSERT_FALSE(first.isNull());
    EXPECT_FALSE(first->isVisible());
}

TEST_F(DialogTest, FailureInsideADialogReachesThePass) {
    purposes({{"00001", "Study"}, {"00002", "Meeting"}});
    setSetting("TARGET", "STYLE", "TEXT");
    QWidget parent;
    onModal([](QWidget* w) {
        // Closing the connection makes the name lookup after the click fail, and the error is
        // expected to come out of SelectTarget.
        kp::DbConnection()->close();  // the purpose name cannot be read now
        w->findChild<QLineEdit*>("Text1")->setText("00001");
        w->findChild<QPushButton*>("Command1")->click();
    });
    EXPECT_THROW(kp::SelectTarget(kp::Db(), &parent), std::exception);
    // Reopens the fixture's database so the rest of the test and its teardown have a connection.
    kp::DbConnection()->open(dir.filePath("data/kelvara.db"));
}

TEST_F(DialogTest, LeaveMethodQuestion) {
    struct Case {
        const char* cmethod;  // nullptr: no row
        bool typed;
    };
    // Only a value of exactly 1 asks by typed code; no row, an empty value, 0 and a leading space
    // all give the yes/no box.
    for (const Case& c : {Case{nullptr, false}, Case{"", false}, Case{"0", false}, Case{" 1", false}, Case{"1", true}}) {
        kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY2 = 'CMETHOD'");
        if (c.cmethod) setSetting("SYSTEM", "CMETHOD", c.cmethod);
        EXPECT_EQ(kp::PrepareCMethod(kp::Db()), c.typed) << (c.cmethod ? c.cmethod : "-");
    }
    // The yes/no box: three lines from two "|", Yes leaves, No steps out.
    kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY2 = 'CMETHOD'");
    // Through the scripted answer, Yes maps to 001 and No to 002.
    answer = QMessageBox::Yes;
    EXPECT_EQ(kp::SelectCMethod(nullptr), QStringLiteral("001"));
    EXPECT_EQ(messages.last().split("\r\n").size(), 3);
    answer = QMessageBox::No;
    EXPECT_EQ(kp::SelectCMethod(nullptr), QStringLiteral("002"));
    // Esc on the box itself answers neither, and the box shows only はい and いいえ.
    kp::SetMsgBoxHandler({});
    QStringList buttons;
    onModal([&buttons](QWidget* w) {
        for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->isVisible()) buttons << b->text().remove('&');
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(kp::SelectCMethod(nullptr), std::nullopt);
    EXPECT_EQ(buttons.size(), 2) << buttons.join(" / ").toStdString();
}

TEST_F(DialogTest, LeaveMethodDialog) {
    kp::FormCMethod d;
    d.Form_Load();
    // The label has two lines, and only the exact codes 001 and 002 are taken: a short code, 003
    // or a trailing space shows message 31 and empties the field.
    EXPECT_EQ(d.Label1->text().split('\n').size(), 2);
    for (const char* bad : {"1", "01", "003", "001 ", ""}) {
        messages.clear();
        d.Text1->setText(bad);
        d.Command1_Click();
        EXPECT_EQ(messages, QStringList{kp::MsgText(31)}) << bad;
        EXPECT_EQ(d.Text1->text(), "");
    }
    d.Text1->setText("002");
    d.Command1_Click();
    EXPECT_EQ(d.LeaveMethod, "002");

    // With CMETHOD set to 1 the typed dialog opens instead, and Esc there also gives no answer.
    setSetting("SYSTEM", "CMETHOD", "1");
    QWidget parent;
    onModal([](QWidget* w) { QTest::keyClick(w->findChild<QLineEdit*>("Text1"), Qt::Key_Escape); });
    EXPECT_EQ(kp::SelectCMethod(&parent), std::nullopt);
}

TEST_F(DialogTest, FullWindow) {
    setSetting("SYSTEM", "MAXMSG", "Full|Please wait");
    struct Case {
        const char* wait;
        bool shown;
        int ms;
    };
    // WAITSEC counts whole seconds: 3 gives 3000 ms and 2.5 is cut to 2000 ms, while 0, a negative
    // value or text means the window is not shown.
    for (const Case& c : {Case{"3", true, 3000}, Case{"100", true, 100000}, Case{"0", false, 0},
                          Case{"-2", false, 0}, Case{"x", false, 0}, Case{"2.5", true, 2000}}) {
        setSetting("SYSTEM", "WAITSEC", c.wait);
        auto* w = new kp::FormFull();
        QPointer<kp::FormFull> alive(w);
        EXPECT_EQ(w->Form_Load(), c.shown) << c.wait;
        // The "|" in MAXMSG becomes a line break in the label, and Command2 stops the timer.
        if (c.shown) {
            EXPECT_EQ(w->Timer1->interval(), c.ms);
            EXPECT_TRUE(w->Timer1->isActive());
            EXPECT_EQ(w->Label1->text(), "Full\nPlease wait");
            EXPECT_EQ(w->Label2->text(), kp::LabelText(249));
            w->Command2_Click();
            EXPECT_FALSE(w->Timer1->isActive());
        }
        // Shown or not, the window deletes itself later, and sending the deferred deletes here
        // makes that visible through the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << c.wait;
    }
    // Modal show that closes itself when its time is up.
    setSetting("SYSTEM", "WAITSEC", "1");
    QElapsedTimer t;
    t.start();
    kp::FormFull::ShowModal(nullptr);
    // The one-second timer closes the modal window; the upper bound leaves room for a slow timer.
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_LT(t.elapsed(), 5000);
}

TEST_F(DialogTest, MessageShownOnceAndMarkedRead) {
    addPerson("P1", "Taro");
    kp::RawSql(kp::Db()).execute("INSERT INTO MsgTable (Id, Msg, fontsize, RegDate, ReadDate) "
                     "VALUES ('P1', 'Please call home', NULL, '2024/05/01 09:30:00', NULL)");
    kp::DialogPrompts prompts(kp::Db(), nullptr);
    int shown = 0;
    // The window shows the name, the text at 14.25 points when fontsize is NULL and the
    // registration time cut to minutes; Command2 then confirms it.
    auto confirm = [&shown](QWidget* w) {
        ++shown;
        auto* d = qobject_cast<kp::FormMsgSHow*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Text2->text(), "Taro");
        EXPECT_EQ(d->Text1->toPlainText(), "Please call home");
        EXPECT_EQ(d->Text1->font().pointSizeF(), 14.25);
        EXPECT_EQ(d->Text3->text(), "2024/05/01 09:30 " + kp::LabelText(268));
        d->Command2->click();
    };
    onModal(confirm);
    // The window is followed by the question with message 40, and this answer lets the check pass
    // with ReadDate filled in.
    EXPECT_TRUE(prompts.CheckMsg("p1"));  // the person's code in any case
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(messages.last(), kp::MsgText(40));
    EXPECT_FALSE(kp::RawSql(kp::Db()).query("SELECT ReadDate FROM MsgTable")[0][0].isNull());
    prompts.CheckMsg("P1");  // read: no window
    EXPECT_EQ(shown, 1);

    // Cancel in the question: read all the same, and the read is abandoned.
    kp::RawSql(kp::Db()).execute("INSERT INTO MsgTable (Id, Msg, fontsize, RegDate, ReadDate) "
                     "VALUES ('P1', 'Second', 20, '2024/05/02 10:00:00', NULL)");
    answer = QMessageBox::Cancel;
    onModal([](QWidget* w) {
        // A stored fontsize of 20 is used for the text.
        EXPECT_EQ(qobject_cast<kp::FormMsgSHow*>(w)->Text1->font().pointSizeF(), 20);
        qobject_cast<kp::FormMsgSHow*>(w)->Command2->click();
    });
    EXPECT_FALSE(prompts.CheckMsg("P1"));
    EXPECT_TRUE(kp::RawSql(kp::Db()).query("SELECT * FROM MsgTable WHERE ReadDate IS NULL").empty());

    // Closed without its button: the read is abandoned and the message stays unread.
    kp::RawSql(kp::Db()).execute("INSERT INTO MsgTable (Id, Msg, fontsize, RegDate, ReadDate) "
                     "VALUES ('P1', 'Third', NULL, '2024/05/03 10:00:00', NULL)");
    onModal([](QWidget* w) { w->close(); });
    EXPECT_FALSE(prompts.CheckMsg("P1"));
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT * FROM MsgTable WHERE ReadDate IS NULL").size(), 1u);
}

TEST_F(DialogTest, MessageDeletedBeforeTheCheckShowsNoWindow) {
    addPerson("P1", "Taro");
    kp::RawSql(kp::Db()).execute("INSERT INTO MsgTable (Id, Msg, fontsize, RegDate, ReadDate) "
                     "VALUES ('P1', 'Gone', NULL, '2024/05/01 09:30:00', NULL)");
    ASSERT_TRUE(kp::UnreadMessage(kp::Db(), "P1"));
    kp::RawSql(kp::Db()).execute("DELETE FROM MsgTable");
    EXPECT_FALSE(kp::UnreadMessage(kp::Db(), "P1"));
    int shown = 0;
    // Tied to the test: with no window shown the check runs no events, and the timer must not
    // fire in a later test.
    QObject scope;
    // The timer is parented to scope, so it is discarded at the end of the test if it never fired.
    QTimer::singleShot(0, &scope, [&shown] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            ++shown;
            w->close();
        }
    });
    kp::DialogPrompts prompts(kp::Db(), nullptr);
    // With nothing unread, CheckMsg passes at once without opening a window.
    EXPECT_TRUE(prompts.CheckMsg("P1"));
    EXPECT_EQ(shown, 0);
}

TEST_F(DialogTest, MessageFontSizes) {
    struct Case {
        const char* stored;
        std::optional<double> points;  // nullopt with throws false: the window's own size
        bool throws;
    };
    // The accepted range ends at 500, and 501 is rejected. Zero, negative values and text throw,
    // an empty value keeps the window's own size, and 8.5 keeps its fraction.
    const Case cases[] = {{"", std::nullopt, false}, {"20", 20, false}, {"8.5", 8.5, false}, {"500", 500, false},
                          {"0", std::nullopt, true}, {"-3", std::nullopt, true}, {"501", std::nullopt, true},
                          {"big", std::nullopt, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.throws) {
            EXPECT_THROW(kp::MessagePoints(c.stored), std::exception);
        } else {
            EXPECT_EQ(kp::MessagePoints(c.stored), c.points);
        }
    }
}

}  // namespace
