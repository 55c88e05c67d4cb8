// The station's card read loop offscreen, with a scripted card reader.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <stdexcept>

#include "main/station/FormInOut.h"
#include "main/station/ReadLoop.h"
#include "tests/station/StationFixture.h"
#include "main/data/RawSql.h"

namespace {

// Drives the station screen's card read loop with a scripted reader in place of hardware, and
// checks what each cycle shows, records and logs. SetUp registers kCard to a person and installs a
// poll function that forwards to the shared ScriptedReader, so a test steers the loop only through
// reader->script, rest and fail. Each test opens the screen with open() and starts reading with
// Exec_Read_Click. It then waits with waitUntil, which keeps events running so the loop's timers
// fire. stopAndWait clicks the stop button and waits until the loop no longer runs.
const QString kCard = QStringLiteral("0123456789ABCDEF");

// Answers each poll from a script, then with `rest` for ever.
struct ScriptedReader {
    // Answers handed out in order, one per poll; once this list is empty, every poll returns rest.
    QStringList script;
    // The tests treat "IDM:" with nothing after it as no card; setting rest to "IDM:" + kCard
    // leaves that card lying on the reader for every later poll.
    QString rest = QStringLiteral("IDM:");
    bool fail = false;  // the next poll throws
    // Counted before any throw, so a failing poll still counts; tests use this count as the number
    // of cycles and to see that a stopped loop polls no more.
    int polls = 0;
    QString poll() {
        ++polls;
        if (fail) {
            // Cleared before throwing, so exactly one poll fails and the next one answers
            // normally, which lets a failed loop be started again.
            fail = false;
            throw std::runtime_error("reader gone");
        }
        return script.isEmpty() ? rest : script.takeFirst();
    }
};

// The questions, with something to do while the first one is open (as a modal dialog would).
struct LoopPrompts : kstest::FakePrompts {
    // Runs inside the first CheckMsg only: std::exchange empties it before calling, so a CheckMsg
    // reached from within it does not run it again.
    std::function<void()> during;
    bool CheckMsg(const QString& code) override {
        const bool goOn = FakePrompts::CheckMsg(code);
        if (auto f = std::exchange(during, {})) f();
        return goOn;
    }
};

// QTest::qWait handles events between checks, which is what lets the loop's timers and queued
// calls run; done() is asked once more after the deadline, so a success at the last moment still
// counts.
bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QTest::qWait(2);
    return done();
}

class LoopTest : public kstest::StationFixture {
public:
    using kptest::ProgramFixture::setSetting;
    void SetUp() override {
        StationFixture::SetUp();
        addPerson(kCard, "Taro");
        addPerson("P2", "Hanako");
        setSetting("SYSTEM", "INPUTMODE", "Felica");
        setSetting("SYSTEM", "INTERVAL", "5");
        // The lambda holds its own copy of the shared pointer, so it polls the very ScriptedReader
        // the test changes through reader.
        kp::InstallReadLoop([r = reader] { return r->poll(); });
    }
    void TearDown() override {
        // The form, and with it its loop, is destroyed first, while the card reader it polls is
        // still in place.
        form.reset();
        kp::FormInOut::SetCardReader({});
        StationFixture::TearDown();
    }
    kp::FormInOut& open() {
        form = std::make_unique<kp::FormInOut>();
        form->setServices(&prompts, &sound, &mail);
        form->Form_Load();
        // Set after Form_Load; pauseMs is 1 by default so cycles follow each other quickly, and
        // the pause test raises it before calling open().
        loop().setPause(pauseMs);
        return *form;
    }
    kp::ReadLoop& loop() { return form->readLoop(); }
    // False while no form is open, so waitUntil may ask it at any time.
    bool reading() const { return form && form->readLoop().running(); }

    // Exec_Read, Exec_End, Command2, Check2 enabled, and the reading state the toolbar asks.
    std::array<bool, 5> buttons() const {
        return {form->Exec_Read->isEnabled(), form->Exec_End->isEnabled(), form->Command2->isEnabled(),
                form->Check2->isEnabled(), kp::StationRun().Reading};
    }
    // While reading, only the stop button is enabled and the toolbar's flag is set; kStopped is
    // the exact opposite in all five places.
    static constexpr std::array<bool, 5> kReading{false, true, false, false, true};
    static constexpr std::array<bool, 5> kStopped{true, false, true, true, false};

    void stopAndWait() {
        form->Exec_End->click();
        // An ASSERT in a void helper ends only the helper, so the test's later checks still run
        // after a stop that never came.
        ASSERT_TRUE(waitUntil([this] { return !reading(); }));
    }
    int logCount(const QString& line) {
        QFile f(dir.filePath(QStringLiteral("kelvara20260401.log")));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        // Lines are split on CRLF and must match whole, so "Exec_Read_Click Loop " counts only
        // with its trailing space; a missing log counts as no lines.
        return static_cast<int>(QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n")).count(line));
    }

    std::shared_ptr<ScriptedReader> reader = std::make_shared<ScriptedReader>();
    LoopPrompts prompts;
    kstest::FakeSound sound;
    kstest::FakeMail mail;
    std::unique_ptr<kp::FormInOut> form;
    int pauseMs = 1;
};

TEST_F(LoopTest, IdleCyclesShowTheMarkAndStopRestoresTheButtons) {
    setSetting("SYSTEM", "COLOR0", "255");  // red
    kp::FormInOut& f = open();
    // Set before reading starts, to see which of them a cycle clears and which it keeps.
    f.Check2->setChecked(true);
    f.Text1->setText("typed");
    f.Label1->setText("name");
    QList<int> marks;
    QObject::connect(&loop(), &kp::ReadLoop::cycled, [&](int dots) { marks << dots; });

    f.Exec_Read_Click();
    EXPECT_EQ(buttons(), kReading);
    EXPECT_TRUE(f.Check2->isChecked());  // keeps its value
    ASSERT_TRUE(waitUntil([&] { return marks.size() >= 12; }));
    // The mark grows by one dot per idle cycle and wraps after ten, so the eleventh and twelfth
    // cycles show 1 and 2 again.
    EXPECT_EQ(marks.mid(0, 12), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}));
    EXPECT_EQ(f.Text1->text(), "");
    EXPECT_EQ(f.Label1->text(), "");
    EXPECT_EQ(f.Frame1->palette().color(QPalette::Window), QColor(255, 0, 0));
    // The read button does nothing while reading; the loop goes on.
    const int before = reader->polls;
    // A second start while running leaves the loop alone; polls still rising afterwards show it
    // was not stopped.
    f.Exec_Read_Click();
    EXPECT_TRUE(reading());
    EXPECT_TRUE(waitUntil([&] { return reader->polls > before; }));

    stopAndWait();
    EXPECT_EQ(buttons(), kStopped);
    // After the stop, the dot label keeps as many dots as the last cycle drew.
    EXPECT_EQ(f.Label2->text(), QString(marks.last(), QChar(0x25CF)));
    const int after = reader->polls;
    // No poll during 30 ms after the stop shows no timer is left to start another cycle.
    QTest::qWait(30);
    EXPECT_EQ(reader->polls, after);
    EXPECT_TRUE(prompts.messages == 0 && messages.isEmpty());

    // Reading again starts the mark from one.
    marks.clear();
    f.Exec_Read_Click();
    ASSERT_TRUE(waitUntil([&] { return !marks.isEmpty(); }));
    EXPECT_EQ(marks.first(), 1);
    stopAndWait();
}

TEST_F(LoopTest, TheAutomaticStartIgnoresTheInputModeAndHappensOnce) {
    setSetting("SYSTEM", "AUTO", "1");
    // Hand input disables the read button at load, yet AUTO 1 still starts reading once the screen
    // is shown.
    setSetting("SYSTEM", "INPUTMODE", "Hand");
    kp::FormInOut& f = open();
    EXPECT_FALSE(f.Exec_Read->isEnabled());
    f.show();
    ASSERT_TRUE(waitUntil([&] { return reader->polls >= 2; }));
    EXPECT_EQ(buttons(), kReading);
    stopAndWait();
    // Stopped, the read button works, whatever the input mode.
    EXPECT_EQ(buttons(), kStopped);
    // Covering and uncovering the screen does not start it again.
    const int polls = reader->polls;
    // Hiding, showing and repainting must not start a second automatic run.
    f.hide();
    f.show();
    f.repaint();
    QTest::qWait(30);
    EXPECT_FALSE(reading());
    EXPECT_EQ(reader->polls, polls);
}

TEST_F(LoopTest, ThePauseBetweenCyclesIs400ms) {
    // Must be set before open(), which hands pauseMs to the loop.
    pauseMs = kp::ReadLoop::kPauseMs;
    kp::FormInOut& f = open();
    QElapsedTimer clock;
    clock.start();
    f.Exec_Read_Click();
    ASSERT_TRUE(waitUntil([&] { return reader->polls >= 3; }));
    // Two pauses between the first and the third poll; the screen stayed responsive meanwhile.
    EXPECT_GE(clock.elapsed(), 2 * 400 - 50);
    stopAndWait();
}

TEST_F(LoopTest, PerCycleLogLinesFollowTheLogSetting) {
    struct Case {
        const char* log;
        bool perCycle;
    };
    // The case without a row must come first: each later case writes the LOG row and nothing
    // deletes it.
    for (const Case& c : {Case{nullptr, true}, Case{"1", true}, Case{"0", false}}) {
        SCOPED_TRACE(c.log ? c.log : "no row");
        // Each case starts from an empty day log, so its counts are its own.
        QFile::remove(dir.filePath(QStringLiteral("kelvara20260401.log")));
        if (c.log) setSetting("SYSTEM", "LOG", c.log);
        // The reader is shared across cases, so its count and script are reset before the new form
        // polls.
        reader->polls = 0;
        reader->script = {"IDM:FFFFFFFFFFFFFFFF"};  // an unknown card, then none
        kp::FormInOut& f = open();
        f.Exec_Read_Click();
        ASSERT_TRUE(waitUntil([&] { return reader->polls >= 4; }));
        stopAndWait();
        // Each poll is one cycle, so each per-cycle line appears as often as the reader was
        // polled, or never when LOG is 0.
        const int cycles = c.perCycle ? reader->polls : 0;
        EXPECT_EQ(logCount("Exec_Read_Click Loop "), cycles);
        EXPECT_EQ(logCount("Exec_Read_Click Card_Read Start"), cycles);
        EXPECT_EQ(logCount("Exec_Read_Click Card_Read End"), cycles);
        EXPECT_EQ(logCount("Exec_Read_Click IDM OK"), 1);  // a card read is always logged
        EXPECT_EQ(f.Label3->text(), "");  // the unknown card's notice went with the next idle cycle
    }
}

TEST_F(LoopTest, AnUnwritableLogNeverStopsReading) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("kelvara20260401.log")));  // a folder: no line fits
    reader->script = {"IDM:" + kCard};
    kp::FormInOut& f = open();
    f.Exec_Read_Click();
    ASSERT_TRUE(waitUntil([&] { return reader->polls >= 4; }));
    // Still reading after four polls although no log line could be written, and no message box
    // reported it.
    EXPECT_TRUE(reading());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(stays(kCard).size(), 1u);
    stopAndWait();
}

TEST_F(LoopTest, ACardLyingOnTheReaderIsRecordedOnceWithinTheInterval) {
    setSetting("SYSTEM", "DIGITCHK", "0");  // check digit unticked: a card is still read whole
    setSetting("SYSTEM", "COLOR1", "65280");
    // Cleared first, so the empty value checked at the end shows the card did not set it.
    kp::Session().LoginCode.clear();
    reader->rest = "IDM:" + kCard;
    kp::FormInOut& f = open();
    ASSERT_FALSE(f.Check2->isChecked());
    QStringList names;
    // Takes the name label at the end of each cycle, one entry per cycle.
    QObject::connect(&loop(), &kp::ReadLoop::cycled, [&](int) { names << f.Label1->text(); });

    f.Exec_Read_Click();
    ASSERT_TRUE(waitUntil([&] { return names.size() >= 5; }));
    kp::Rows s = stays(kCard);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s.text(0, 1), "");
    // One question and one sound over at least five cycles: later cycles within the interval do
    // not pass the same card again.
    EXPECT_EQ(prompts.targets, 1);
    EXPECT_EQ(sound.played.size(), 1);
    // The name shows for the cycle that recorded, then the panel keeps its colour, texts empty.
    EXPECT_EQ(names[0], "Taro ");
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(f.Frame1->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(f.Text1->text(), kCard);

    // Past the interval, the same card lying there is the exit.
    advance(6 * 60);
    ASSERT_TRUE(waitUntil([&] { return !stays(kCard).text(0, 1).isEmpty(); }));
    const int at = reader->polls;
    // Three more polls after the exit; the single row and the two sounds below show they opened no
    // new stay.
    ASSERT_TRUE(waitUntil([&] { return reader->polls >= at + 3; }));
    stopAndWait();
    s = stays(kCard);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s.text(0, 1), "2026/04/01 09:06:00");
    EXPECT_EQ(sound.played.size(), 2);
    // A card identifies a person at the door; it never logs an operator in.
    EXPECT_EQ(kp::Session().LoginCode, "");
}

TEST_F(LoopTest, ARefusedEntryRepeatsEachCycleAndStopStillWorks) {
    // One place only, refused when full; ANOTHERWINDOWS with a nonzero WAITSEC turns the full
    // window on.
    setSetting("SYSTEM", "MAXNUM", "1");
    setSetting("SYSTEM", "REFUSED", "1");
    setSetting("SYSTEM", "ANOTHERWINDOWS", "1");
    setSetting("SYSTEM", "WAITSEC", "3");
    // An open stay for the second person fills the only place, so the card holder is refused.
    kp::RawSql(kp::Db()).execute("INSERT INTO inout (id, in_date, prace, stamp, target) VALUES ('P2', '2026/04/01 08:00:00', 'G', 0, 'T')");
    reader->rest = "IDM:" + kCard;
    kp::FormInOut& f = open();
    QList<int> marks;
    QObject::connect(&loop(), &kp::ReadLoop::cycled, [&](int dots) { marks << dots; });
    f.Exec_Read_Click();
    // The card never leaves the reader, so the refusal comes back each cycle; five of them show
    // the loop keeps going.
    ASSERT_TRUE(waitUntil([&] { return prompts.fulls >= 5; }));
    EXPECT_TRUE(stays(kCard).empty());
    EXPECT_TRUE(f.fullLook());
    // A refused pass ends its cycle early: no mark, no pause.
    EXPECT_EQ(marks.count(0), marks.size());
    EXPECT_EQ(f.Label2->text(), "");

    stopAndWait();
    EXPECT_EQ(buttons(), kStopped);
    const int fulls = prompts.fulls;
    QTest::qWait(30);
    // No further refusal after the stop shows the loop really ended.
    EXPECT_EQ(prompts.fulls, fulls);
    EXPECT_TRUE(stays(kCard).empty());
}

// One way a cycle can fail: how to arrange it, the MsgText entry the single message must start
// with, and how many stays of kCard exist afterwards.
struct FailureCase {
    const char* name;
    void (*arrange)(LoopTest&);
    int message;         // MsgText entry
    const char* detail;  // after the line break, for entry 30
    // Zero skips that check; with the table dropped, nothing could be queried.
    size_t stays;
};

// Lets gtest print a parameter by its name.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class LoopFailure : public LoopTest, public ::testing::WithParamInterface<FailureCase> {
public:
    static void mailFails(LoopTest& t) {
        t.setSetting("INFORMATION", "MAIL", "1");
        // MAIL 1 turns mail mode on, and the fake mail's result for a send is a 550 reply.
        t.mail.result = kp::Value(QStringLiteral("550 no"));
    }
    static void statementFails(LoopTest&) { kp::RawSql(kp::Db()).execute("DROP TABLE inout"); }
    static void readerThrows(LoopTest& t) { t.reader->fail = true; }
};

TEST_P(LoopFailure, StopsReadingWithItsMessage) {
    const FailureCase& c = GetParam();
    reader->rest = "IDM:" + kCard;
    // Arranged before open(), because the form reads its settings when it loads.
    c.arrange(*this);
    kp::FormInOut& f = open();
    f.Exec_Read_Click();
    // The loop has to stop by itself; nothing clicks stop here.
    ASSERT_TRUE(waitUntil([&] { return !reading(); }));
    ASSERT_EQ(messages.size(), 1);
    // The MsgText entry, then CRLF and the detail when one is given; an empty detail still adds
    // the CRLF.
    const QString expected = kp::MsgText(c.message) + (c.detail ? QStringLiteral("\r\n") + c.detail : QString());
    EXPECT_TRUE(messages[0].startsWith(expected)) << messages[0];
    EXPECT_EQ(buttons(), kStopped);
    // The failing first poll ends the loop, so no second poll happens.
    EXPECT_EQ(reader->polls, 1);
    if (c.stays) EXPECT_EQ(stays(kCard).size(), c.stays);  // the entry was recorded before the mail
    // Reading can start again.
    reader->rest = "IDM:";
    f.Exec_Read_Click();
    EXPECT_EQ(buttons(), kReading);
    ASSERT_TRUE(waitUntil([&] { return reader->polls >= 3; }));
    stopAndWait();
    EXPECT_EQ(messages.size(), 1);
}

// Each case becomes its own test, named by its name field.
INSTANTIATE_TEST_SUITE_P(
    Failures, LoopFailure,
    ::testing::Values(FailureCase{"MailFails", &LoopFailure::mailFails, 8, nullptr, 1},
                      FailureCase{"StatementFails", &LoopFailure::statementFails, 30, "", 0},
                      FailureCase{"ReaderThrows", &LoopFailure::readerThrows, 30, "処理を続けられませんでした。詳しくは日次ログをご覧ください。", 0}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(LoopTest, ADialogInsideACycleCannotStartAnother) {
    // One card, then none: only the first cycle reaches CheckMsg and runs during.
    reader->script = {"IDM:" + kCard};
    kp::FormInOut& f = open();
    int pollsDuring = -1;
    prompts.during = [&] {
        // Events run as under a modal dialog: neither the timer nor the read button polls.
        QTest::qWait(50);
        // Both clicks come while a cycle is still inside its question; neither starts another
        // cycle, before or after the stop request.
        f.Exec_Read_Click();
        f.readLoop().requestStop();  // as closing the screen does
        f.Exec_Read_Click();
        QTest::qWait(50);
        pollsDuring = reader->polls;
    };
    f.Exec_Read_Click();
    ASSERT_TRUE(waitUntil([&] { return !reading(); }));
    // One poll inside the question and none after it: the stop took effect once that cycle ended.
    EXPECT_EQ(pollsDuring, 1);
    EXPECT_EQ(reader->polls, 1);
    EXPECT_EQ(stays(kCard).size(), 1u);  // the pass itself went on
    EXPECT_EQ(buttons(), kStopped);
}

TEST_F(LoopTest, ClosingTheScreenWhileReadingClosesItOnceTheLoopHasEnded) {
    kp::FormInOut& f = open();
    f.show();
    f.Exec_Read_Click();
    ASSERT_TRUE(waitUntil([&] { return reader->polls >= 2; }));
    // close() is refused while the loop runs; the screen hides by itself once the loop has ended.
    EXPECT_FALSE(f.close());
    ASSERT_TRUE(waitUntil([&] { return !f.isVisible(); }));
    EXPECT_FALSE(reading());
    EXPECT_FALSE(kp::StationRun().Reading);
}

TEST_F(LoopTest, TheProgramEndingWhileReadingStopsTheLoop) {
    // The end of the program with the loop between cycles, and inside a cycle's dialog.
    for (const bool inDialog : {false, true}) {
        SCOPED_TRACE(inDialog ? "in a dialog" : "between cycles");
        kp::FormInOut& f = open();
        // Reset after open(), so this pass counts only its own polls.
        reader->polls = 0;
        if (inDialog) {
            // With no stays left, the card's pass is an entry that reaches CheckMsg, where during
            // runs.
            kp::RawSql(kp::Db()).execute("DELETE FROM inout");
            reader->script = {"IDM:" + kCard};
            prompts.during = [] {
                // A nested event loop stands in for a modal dialog, and the application is told to
                // exit from inside it.
                QEventLoop dialog;
                QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
                dialog.exec();
            };
        }
        // Queued, so reading starts only once QCoreApplication::exec is running.
        QTimer::singleShot(0, &f, [&] { f.Exec_Read_Click(); });
        // Between cycles: the application exits 50 ms after reading starts.
        if (!inDialog) QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        EXPECT_FALSE(reading());
        EXPECT_FALSE(kp::StationRun().Reading);
        EXPECT_EQ(buttons(), kStopped);
        const int polls = reader->polls;
        // At least one poll happened before the end, and the wait below shows none followed it.
        EXPECT_GE(polls, 1);
        QTest::qWait(30);
        EXPECT_EQ(reader->polls, polls);
    }
}

}  // namespace
