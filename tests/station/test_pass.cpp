// The stamping pass: decision timelines with an injected clock, fake dialogs, sound and mail.
#include <gtest/gtest.h>

#include <optional>
#include <QFileInfo>
#include <QFile>

#include "main/data/CommonFunction.h"
#include "main/data/Schema.h"
#include "main/station/StationSettings.h"
#include "tests/station/StationFixture.h"
#include "main/data/RawSql.h"
#include "main/data/Clock.h"
#include "main/data/DateText.h"
#include "main/data/FirstRow.h"
#include "tests/support/WriteLockHolder.h"

#include <QElapsedTimer>
#include <chrono>

using kp::PassEnd;

namespace {

class PassTest : public kstest::StationFixture {
protected:
    void SetUp() override {
        StationFixture::SetUp();
        addPerson("P1", "Taro");
        setSetting("SYSTEM", "INTERVAL", "10");
        setSetting("SYSTEM", "NAME2", "Gate A");
    }

    // whole: the box ticked or unticked by hand before the pass; none: as the last pass left it.
    kp::PassResult typed(const QString& text, std::optional<bool> whole = true) {
        if (!loaded) load();
        view.text1 = text;
        if (whole) view.check2 = *whole;
        kp::StampPass pass(kp::Db(), settings, view, prompts, sound, mail);
        return pass.Typed();
    }
    kp::PassResult card(const QString& result, bool whole) {
        if (!loaded) load();
        view.check2 = whole;
        kp::StampPass pass(kp::Db(), settings, view, prompts, sound, mail);
        return pass.Card(result);
    }
    void load() {
        settings = kp::StationSettings::Load(kp::Db(), false);
        loaded = true;
    }

    bool loaded = false;
    kp::StationSettings settings;
    kstest::FakeView view;
    kstest::FakePrompts prompts;
    kstest::FakeSound sound;
    kstest::FakeMail mail;
};

struct Read {
    int day, h, m, s;
    const char* expected;       // decision: "I", "O", "CI", "CO" or ""
    const char* method = "001";  // the answer to the leave-method question, when asked
};

struct Timeline {
    const char* name;
    const char* interval;
    bool leaving;
    std::vector<Read> reads;
};

TEST_F(PassTest, DecisionTimelines) {
    const std::vector<Timeline> cases = {
        {"interval 10", "10", false,
         {{0, 9, 0, 0, "I"}, {0, 9, 9, 59, ""}, {0, 9, 10, 0, "O"}, {0, 9, 19, 59, ""}, {0, 9, 20, 0, "I"}}},
        {"interval 0", "0", false, {{0, 9, 0, 0, "I"}, {0, 9, 0, 0, "O"}, {0, 9, 0, 1, "I"}}},
        {"across midnight", "10", false, {{0, 23, 55, 0, "I"}, {1, 0, 4, 59, ""}, {1, 0, 5, 0, "O"}}},
        {"fractional interval", "1.5", false, {{0, 9, 0, 0, "I"}, {0, 9, 1, 29, ""}, {0, 9, 1, 30, "O"}}},
        {"interval not a number counts as 0", "abc", false, {{0, 9, 0, 0, "I"}, {0, 9, 0, 0, "O"}}},
        {"empty interval counts as 0", "", false, {{0, 9, 0, 0, "I"}, {0, 9, 0, 0, "O"}}},
        // Each step is measured from the latest recorded time of the stay.
        {"leaving: step-out, return, exit", "10", true,
         {{0, 9, 0, 0, "I"}, {0, 9, 9, 0, ""}, {0, 9, 10, 0, "CI", "002"}, {0, 9, 19, 59, ""},
          {0, 9, 20, 0, "CO"}, {0, 9, 29, 59, ""}, {0, 9, 30, 0, "O"}}},
        {"leaving: leave for good", "10", true, {{0, 9, 0, 0, "I"}, {0, 9, 10, 0, "O", "001"}}},
        {"leaving: a card left on the reader", "1", true,
         {{0, 9, 0, 0, "I"}, {0, 9, 1, 0, "CI", "002"}, {0, 9, 1, 1, ""}, {0, 9, 1, 2, ""}}},
    };
    for (const Timeline& tl : cases) {
        SCOPED_TRACE(tl.name);
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        kp::RawSql(kp::Db()).execute("DELETE FROM leave");
        setSetting("SYSTEM", "INTERVAL", tl.interval);
        setSetting("SYSTEM", "LEAVING", tl.leaving ? "1" : "0");
        loaded = false;
        for (const Read& r : tl.reads) {
            at(r.h, r.m, r.s, r.day);
            prompts.method = QString::fromLatin1(r.method);
            SCOPED_TRACE(now.toString("dd HH:mm:ss"));
            const auto res = typed("P1");
            EXPECT_EQ(res.end, PassEnd::Normal);
            EXPECT_EQ(res.decision, QString::fromLatin1(r.expected));
        }
    }
}

TEST_F(PassTest, RepeatedReadWithinIntervalAsksNoLeaveMethod) {
    setSetting("SYSTEM", "LEAVING", "1");
    at(9, 0);
    typed("P1");
    at(9, 5);
    EXPECT_EQ(typed("P1").decision, "");
    EXPECT_EQ(prompts.methods, 0);
    at(9, 10);
    prompts.method = "002";
    EXPECT_EQ(typed("P1").decision, "CI");
    EXPECT_EQ(prompts.methods, 1);
    // After the step-out no question is asked again: the next reads are the return and the exit.
    at(9, 20);
    EXPECT_EQ(typed("P1").decision, "CO");
    at(9, 30);
    EXPECT_EQ(typed("P1").decision, "O");
    EXPECT_EQ(prompts.methods, 1);
}

TEST_F(PassTest, ExitSubtractsAbsenceAndAddsPointsToBothTables) {
    setSetting("SYSTEM", "LEAVING", "1");
    setSetting("STAMP", "TIME", "10");
    setSetting("STAMP", "INTERVAL", "0");
    setSetting("MESSAGE", "OUT", "{STAY} min {POINT} pt ({STAY}/{POINT})");
    at(9, 0, 10);
    typed("P1");
    at(9, 10, 20);
    prompts.method = "002";
    typed("P1");  // step-out at 09:10:20
    at(9, 25, 59);
    typed("P1");  // back at 09:25:59: 15 minute boundaries away
    auto l = leaves("P1");
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l.text(0, 0), "2026/04/01 09:10:20");
    EXPECT_EQ(l.text(0, 1), "2026/04/01 09:25:59");
    EXPECT_EQ(l.text(0, 2), "15");
    at(9, 41, 0);
    const auto res = typed("P1");  // 41 minutes in, 15 away: 26 minutes, 2 points (26-10)/10 → 1.6
    EXPECT_EQ(res.decision, "O");
    const auto s = stays("P1");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s.text(0, 1), "2026/04/01 09:41:00");
    EXPECT_EQ(s.text(0, 2), "2");
    EXPECT_EQ(total("P1"), 2);
    EXPECT_EQ(view.label6, "26 min 2 pt (26/2)");
}

// A code typed in full-width letters and digits, or with blanks around it, finds the person as
// the scanner's code does.
TEST_F(PassTest, FullWidthCodeFindsThePerson) {
    addPerson("AB123", "Wide");
    at(9, 0);
    for (const char* code : {"ＡＢ１２３", "ａｂ１２３", "AB123", " ab123 ", "\u3000ＡＢ１２３"}) {
        SCOPED_TRACE(code);
        at(9, 0);
        view.label1.clear();
        typed(QString::fromUtf8(code));
        EXPECT_EQ(view.label1, "Wide ");
        EXPECT_EQ(view.label3, "");
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
    }
}

// People an older version stored in full width: the door misses them until the start-up brings
// their IDs and stays into the stored form; then the scanner's code closes their open stay, and a
// person whose ID became another's counts for that one with both stays and totals.
TEST_F(PassTest, FullWidthIdsOfAnOlderVersionPassTheDoorAfterTheStart) {
    addPerson(QString::fromUtf8("ＡＢ１２３"), "Wide");
    addPerson("CD4", "Narrow");
    addPerson(QString::fromUtf8("ｃｄ４"), "Twice");
    kp::RawSql(kp::Db()).execute("UPDATE personal SET stamp = 4");
    for (const char* id : {"ＡＢ１２３", "ｃｄ４"})
        kp::RawSql(kp::Db()).execute("INSERT INTO inout (id, in_date, prace, stamp) VALUES (?, '2026/04/01 08:00:00', 'Gate A', 0)",
                                     {QString::fromUtf8(id)});
    at(8, 30);
    typed("AB123");
    EXPECT_EQ(view.label1, "");
    ASSERT_NE(view.label3, "");  // not registered
    ASSERT_EQ(kp::RawSql(kp::Db()).query("SELECT 1 FROM inout").size(), 2u);

    kp::EnsureIndexes(kp::Db());
    for (const char* code : {"AB123", "CD4"}) {
        SCOPED_TRACE(code);
        at(9, 0);
        typed(code);
        EXPECT_EQ(view.label3, "");
        const kp::Rows s = stays(code);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s.text(0, 1), "2026/04/01 09:00:00");  // the open stay, closed
    }
    EXPECT_EQ(view.label1, "Narrow ");
    EXPECT_EQ(total("AB123"), 4 + stays("AB123").text(0, 2).toLongLong());
    EXPECT_EQ(total("CD4"), 4 + 4 + stays("CD4").text(0, 2).toLongLong());
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT 1 FROM inout").size(), 2u);
}

TEST_F(PassTest, EntryRecordsPurposePlaceColourNameSoundAndMail) {
    setSetting("INFORMATION", "MAIL", "1");
    setSetting("SYSTEM", "INSOUND", "C:\\media\\door.wav");
    kp::RawSql(kp::Db()).execute("UPDATE personal SET title = 'Dr', bora = ? WHERE ID = 'P1'", {kp::LabelText(184)});
    at(9, 0);
    const auto res = typed("p1");
    EXPECT_EQ(res.decision, "I");
    const auto s = stays("P1");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s.text(0, 0), "2026/04/01 09:00:00");
    EXPECT_TRUE(s[0][1].isNull());
    EXPECT_EQ(s.text(0, 3), "Study");
    EXPECT_EQ(s.text(0, 4), "Gate A");
    EXPECT_EQ(view.label1, "Dr Taro");
    EXPECT_EQ(view.label6, settings.msgIn);
    EXPECT_EQ(view.panel, settings.colour1);
    ASSERT_EQ(sound.played.size(), 1);
    EXPECT_TRUE(sound.played[0].endsWith("/sound/door.wav"));
    ASSERT_EQ(mail.calls.size(), 1u);
    EXPECT_EQ(mail.calls[0].code, "P1");
    EXPECT_EQ(mail.calls[0].direction, "I");
    EXPECT_EQ(view.text1, "");
    EXPECT_EQ(view.historyRefreshes, 1);
    EXPECT_EQ(view.present, 1);  // counted after the entry
    EXPECT_TRUE(view.command2);

    at(10, 0);
    kp::RawSql(kp::Db()).execute("UPDATE personal SET bora = 'after' WHERE ID = 'P1'");
    typed("P1");
    EXPECT_EQ(view.label1, "Taro Dr");
    EXPECT_EQ(view.panel, settings.colour2);
    EXPECT_EQ(view.present, 0);
    ASSERT_EQ(mail.calls.size(), 2u);
    EXPECT_EQ(mail.calls[1].direction, "O");
    EXPECT_EQ(mail.calls[1].stay.toText(), "60");
    EXPECT_TRUE(sound.played[1].endsWith("/sound/piko.wav"));
}

TEST_F(PassTest, CapacityRefusesEntriesOnlyWhenRefusedIsOn) {
    for (const char* id : {"A", "B", "C", "D"}) addPerson(id, id);
    setSetting("SYSTEM", "MAXNUM", "3");
    setSetting("SYSTEM", "ANOTHERWINDOWS", "1");
    setSetting("SYSTEM", "WAITSEC", "3");
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "REFUSED 1" : "REFUSED 0");
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        setSetting("SYSTEM", "REFUSED", refused ? "1" : "0");
        loaded = false;
        prompts.fulls = 0;
        at(9, 0);
        for (const char* id : {"A", "B", "C"}) EXPECT_EQ(typed(id).decision, "I");
        EXPECT_TRUE(view.full);  // three inside: the notice box shows the full look
        view.full = false;
        const auto fourth = typed("D");
        if (refused) {
            EXPECT_TRUE(fourth.refused);
            EXPECT_EQ(fourth.end, PassEnd::Abandoned);
            EXPECT_TRUE(view.full);
            EXPECT_EQ(prompts.fulls, 1);
            EXPECT_TRUE(stays("D").empty());
            EXPECT_TRUE(view.command2);
            EXPECT_EQ(view.text1, "");  // the next scan is read alone
            EXPECT_FALSE(view.check2);
        } else {
            EXPECT_EQ(fourth.decision, "I");
            EXPECT_TRUE(view.full);
            EXPECT_EQ(prompts.fulls, 0);
        }
        // An exit is never refused.
        at(9, 30);
        EXPECT_EQ(typed("A").decision, "O");
    }
}

TEST_F(PassTest, WaitZeroShowsNoFullWindow) {
    for (const char* id : {"A", "B"}) addPerson(id, id);
    setSetting("SYSTEM", "MAXNUM", "1");
    setSetting("SYSTEM", "REFUSED", "1");
    setSetting("SYSTEM", "ANOTHERWINDOWS", "1");
    setSetting("SYSTEM", "WAITSEC", "0");
    at(9, 0);
    typed("A");
    EXPECT_TRUE(typed("B").refused);
    EXPECT_EQ(prompts.fulls, 0);
}

TEST_F(PassTest, CheckDigitBox) {
    addPerson("12345", "Five");
    addPerson("ABC12", "Abc");
    at(9, 0);
    EXPECT_EQ(typed("123456", false).decision, "I");
    EXPECT_EQ(stays("12345").size(), 1u);
    EXPECT_FALSE(view.check2);
    EXPECT_EQ(typed("abc12", true).decision, "I");
    EXPECT_EQ(stays("ABC12").size(), 1u);
    EXPECT_FALSE(view.check2);  // back at the setting ("0"): the tick held for one pass
    // One character with the box unticked is an empty code.
    view.panel.reset();
    view.label1 = "x";
    EXPECT_EQ(typed("7", false).decision, "");
    EXPECT_EQ(view.panel, settings.colour0);
    EXPECT_EQ(view.label1, "");
    EXPECT_EQ(prompts.messages, 2);
}

// With codes used whole, every pass after the first reads the code whole too; a manual untick
// is an override for one pass.
TEST_F(PassTest, CodesUsedWholeHoldForEveryPass) {
    setSetting("SYSTEM", "DIGITCHK", "1");
    setSetting("SYSTEM", "INTERVAL", "0");
    load();
    at(9, 0);
    for (int i = 1; i <= 10; ++i) addPerson(QStringLiteral("W%1").arg(i), "W");
    view.check2 = settings.digitWhole;  // as the screen sets it at load
    ASSERT_TRUE(view.check2);
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        const QString id = QStringLiteral("W%1").arg(i);
        EXPECT_EQ(typed(id, std::nullopt).decision, "I");
        EXPECT_EQ(stays(id).size(), 1u);
        EXPECT_TRUE(view.check2);
        EXPECT_EQ(view.text1, "");
    }
    EXPECT_EQ(typed("W15", false).decision, "O");  // unticked by hand: the check digit goes
    EXPECT_TRUE(view.check2);
    EXPECT_EQ(typed("W2", std::nullopt).decision, "O");
    // Ended in other ways: unregistered, cancelled.
    EXPECT_TRUE(typed("NOBODY", false).unregistered);
    EXPECT_TRUE(view.check2);
    prompts.cancelMessage = true;
    EXPECT_EQ(typed("W3", false).end, PassEnd::Abandoned);
    EXPECT_TRUE(view.check2);
}

TEST_F(PassTest, CardPassUsesTheWholeIdentifierWhateverTheBox) {
    addPerson("0123456789ABCDEF", "Card");
    at(9, 0);
    const auto res = card("IDM:0123456789abcdef", false);
    EXPECT_EQ(res.end, PassEnd::Normal);
    EXPECT_EQ(res.decision, "I");
    EXPECT_EQ(stays("0123456789ABCDEF").size(), 1u);
    EXPECT_EQ(view.text1, "0123456789abcdef");
    EXPECT_EQ(view.historyRefreshes, 1);
    // Within the interval: nothing, and the texts of the last read are emptied.
    at(9, 1);
    EXPECT_EQ(card("IDM:0123456789ABCDEF", false).decision, "");
    EXPECT_EQ(view.label1, "");
    prompts.cancelMessage = true;
    EXPECT_EQ(card("IDM:0123456789ABCDEF", false).end, PassEnd::Abandoned);
    prompts.cancelMessage = false;
    // An unregistered card.
    const auto unknown = card("IDM:FFFFFFFFFFFFFFFF", true);
    EXPECT_TRUE(unknown.unregistered);
    EXPECT_EQ(view.label3, kp::LabelText(148));
    EXPECT_EQ(view.text1, "");
}

TEST_F(PassTest, UnregisteredCodeAndEmptyInput) {
    at(9, 0);
    view.panel = QColor(1, 2, 3);
    const auto res = typed("NOBODY");
    EXPECT_TRUE(res.unregistered);
    EXPECT_EQ(view.label3, kp::LabelText(148));
    EXPECT_EQ(view.text1, "");
    EXPECT_EQ(view.panel, QColor(1, 2, 3));
    EXPECT_TRUE(kp::RawSql(kp::Db()).query("SELECT * FROM inout").empty());
    // A person whose department does not exist is not registered either.
    addPerson("NODEPT", "X", {}, {}, "D9");
    EXPECT_TRUE(typed("NODEPT").unregistered);

    setSetting("SYSTEM", "MAXNUM", "1");
    loaded = false;
    addPerson("IN", "In");
    typed("IN");
    view.full = false;
    view.label3 = "old";
    const auto empty = typed("");
    EXPECT_EQ(empty.decision, "");
    EXPECT_EQ(view.label3, "");
    EXPECT_EQ(view.panel, settings.colour0);
    EXPECT_TRUE(view.full);  // the notice box is refreshed
    EXPECT_EQ(prompts.messages, 3);
}

TEST_F(PassTest, CancelledDialogsRecordNothing) {
    at(9, 0);
    prompts.cancelMessage = true;
    auto res = typed("P1");
    EXPECT_EQ(res.end, PassEnd::Abandoned);
    EXPECT_EQ(prompts.targets, 0);
    EXPECT_TRUE(stays("P1").empty());
    EXPECT_TRUE(view.command2);
    EXPECT_EQ(view.text1, "");
    prompts.cancelMessage = false;

    prompts.cancelTarget = true;
    res = typed("P1");
    EXPECT_EQ(res.end, PassEnd::Abandoned);
    EXPECT_TRUE(stays("P1").empty());
    EXPECT_EQ(view.label1, "");
    prompts.cancelTarget = false;

    setSetting("SYSTEM", "LEAVING", "1");
    loaded = false;
    typed("P1");
    at(9, 30);
    prompts.cancelMethod = true;
    res = typed("P1");
    EXPECT_EQ(res.end, PassEnd::Abandoned);
    EXPECT_TRUE(stays("P1")[0][1].isNull());
    EXPECT_TRUE(leaves("P1").empty());
    EXPECT_EQ(total("P1"), 0);
}

TEST_F(PassTest, MailFailureKeepsTheRecord) {
    setSetting("INFORMATION", "MAIL", "1");
    at(9, 0);
    struct Case {
        kp::Value result;
        bool fails;
    };
    const std::vector<Case> cases = {{kp::Value(0), false},
                                     {kp::Value(), false},
                                     {kp::Value(-9), true},
                                     {kp::Value("550 refused"), true},
                                     {kp::Value("0"), true}};  // a failure text is never read as a number
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result.toText());
        const QString id = QStringLiteral("M%1").arg(n++);
        addPerson(id, id);
        mail.result = c.result;
        messages.clear();
        const int refreshes = view.historyRefreshes;
        const auto res = typed(id);
        EXPECT_EQ(stays(id).size(), 1u);
        if (c.fails) {
            EXPECT_EQ(res.end, PassEnd::Failed);
            EXPECT_EQ(messages, QStringList{kp::MsgText(8)});
            EXPECT_EQ(view.historyRefreshes, refreshes);
            EXPECT_EQ(view.text1, "");
            EXPECT_TRUE(view.command2);
            EXPECT_FALSE(view.check2);
        } else {
            EXPECT_EQ(res.end, PassEnd::Normal);
            EXPECT_TRUE(messages.isEmpty());
        }
    }
    // Without the notice setting no mail is sent.
    setSetting("INFORMATION", "MAIL", "0");
    loaded = false;
    mail.calls.clear();
    addPerson("Q", "Q");
    typed("Q");
    EXPECT_TRUE(mail.calls.empty());
}

TEST_F(PassTest, FailedCloseLeavesNoPoints) {
    setSetting("STAMP", "TIME", "10");
    setSetting("STAMP", "INTERVAL", "0");
    at(9, 0);
    typed("P1");
    kp::RawSql(kp::Db()).execute("CREATE TRIGGER no_points BEFORE UPDATE OF stamp ON personal "
                     "BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    at(10, 0);
    const auto res = typed("P1");
    EXPECT_EQ(res.end, PassEnd::Failed);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30) + "\r\n"));
    EXPECT_TRUE(kptest::TodaysLog().contains("disk is full"));  // the screen says it in Japanese
    EXPECT_TRUE(stays("P1")[0][1].isNull());  // the close was rolled back with the points
    EXPECT_EQ(total("P1"), 0);
    EXPECT_TRUE(view.command2);
    kp::RawSql(kp::Db()).execute("DROP TRIGGER no_points");
    at(10, 1);
    EXPECT_EQ(typed("P1").decision, "O");
    EXPECT_EQ(stays("P1").text(0, 2), "6");
    EXPECT_EQ(total("P1"), 6);
}

// A station whose clock ran ahead stored an entry that begins after now: the next pass with the
// clock right finds it, asks nothing, records nothing and names it; once it has begun it is the
// open stay an exit closes. An exit never lands before its entry, nor over an exit already
// stored.
TEST_F(PassTest, AnOpenStayAheadOfTheClockIsNamedNeverDoubled) {
    for (const bool leaving : {false, true}) {
        SCOPED_TRACE(leaving ? "leaving" : "no leaving");
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        setSetting("SYSTEM", "INTERVAL", "0");
        setSetting("SYSTEM", "LEAVING", leaving ? "1" : "0");
        loaded = false;
        prompts.targets = prompts.methods = 0;
        sound.played.clear();
        kp::RawSql(kp::Db()).execute(
            "INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('P1', '2026/04/01 05:12:00', NULL, 'Gate A', 0, 'Study')");
        at(4, 12);
        for (bool isCard : {false, true}) {
            view.label1.clear();
            const auto res = isCard ? card("IDM:P1", true) : typed("P1");
            EXPECT_EQ(res.end, PassEnd::Normal);
            EXPECT_EQ(res.decision, "");
            EXPECT_EQ(view.label1, "Taro ");
            EXPECT_EQ(view.label6, QStringLiteral("記録済みの時刻 2026/04/01 05:12 が現在より後のため記録しません。"));
        }
        EXPECT_EQ(prompts.targets + prompts.methods, 0);
        EXPECT_EQ(stays("P1").size(), 1u);
        EXPECT_TRUE(sound.played.isEmpty());
        // Closing it (statement 14) before its entry changes nothing.
        EXPECT_EQ(kp::Db().execute(kp::GetSQL(kp::StmtSetOut, kp::Moment{kp::Now()}, "P1", "2026/04/01 05:12:00", 1)), 0);
        at(5, 13);
        prompts.method = "001";
        EXPECT_EQ(typed("P1").decision, "O");
        const kp::Rows r = stays("P1");
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r.text(0, 1), "2026/04/01 05:13:00");
        // Nor over an exit already stored.
        EXPECT_EQ(kp::Db().execute(kp::GetSQL(kp::StmtSetOut, kp::Moment{kp::Now()}, "P1", "2026/04/01 05:12:00", 1)), 0);
    }
}

// The database keeps a person to one open stay whatever writes it (IDs compared as the column
// compares them). A pass that would open a second one beside an open stay that is not the latest
// (a later stay typed in by hand) records nothing and names the open one.
TEST_F(PassTest, TheDatabaseRefusesASecondOpenStay) {
    const char* insert = "INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, ?, ?, '', 0, '')";
    kp::RawSql(kp::Db()).execute(insert, {"P1", "2026/04/01 08:00:00", QVariant()});
    EXPECT_THROW(kp::RawSql(kp::Db()).execute(insert, {"p1", "2026/04/01 08:10:00", QVariant()}), kp::DbError);
    kp::RawSql(kp::Db()).execute(insert, {"P1", "2026/04/01 08:20:00", "2026/04/01 08:30:00"});
    EXPECT_THROW(kp::RawSql(kp::Db()).execute("UPDATE inout SET out_date = NULL WHERE in_date = '2026/04/01 08:20:00'"),
                 kp::DbError);
    at(9, 0);
    const auto res = typed("P1");
    EXPECT_EQ(res.end, PassEnd::Normal);
    EXPECT_EQ(res.decision, "");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" / ").toStdString();
    EXPECT_EQ(view.label1, "Taro ");
    EXPECT_EQ(view.label6, QStringLiteral("2026/04/01 08:00 の入室が退室のないまま記録されているため記録しません。"));
    EXPECT_EQ(view.panel, settings.colour0);
    EXPECT_TRUE(sound.played.isEmpty());
    EXPECT_EQ(stays("P1").size(), 2u);
    EXPECT_TRUE(kptest::TodaysLog().contains(QStringLiteral("ID=P1 2026/04/01 08:00:00")));
}

// With the repeat interval at 0 a card left on the reader reads again and again: an entry, its
// exit and a new entry may share one second. The new entry is the person's latest stay (in the
// history too), so the next pass is its exit, and the one after a new entry.
TEST_F(PassTest, AnEntryExitAndEntryInOneSecondLeaveAtTheNextPass) {
    setSetting("SYSTEM", "INTERVAL", "0");
    for (const bool leaving : {false, true}) {
        SCOPED_TRACE(leaving ? "leaving" : "no leaving");
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        setSetting("SYSTEM", "LEAVING", leaving ? "1" : "0");
        loaded = false;
        prompts.method = "001";
        at(9, 0, 0);
        for (const char* decision : {"I", "O", "I"}) EXPECT_EQ(typed("P1").decision, decision);
        const kp::Rows history = kp::QueryFirstRow(kp::Db(), kp::GetSQL(kp::StmtHistoryStay, "P1"));
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history.text(0, history.column("out_date")), "");
        at(9, 0, 1);
        const auto res = typed("P1");
        EXPECT_EQ(res.end, PassEnd::Normal);
        EXPECT_EQ(res.decision, "O");
        EXPECT_EQ(view.label1, "Taro ");
        EXPECT_FALSE(view.label6.contains(QStringLiteral("記録しません"))) << view.label6;
        EXPECT_EQ(view.panel, settings.colour2);
        EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT out_date FROM inout WHERE id = 'P1' ORDER BY out_date").size(), 2u);
        EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT 1 FROM inout WHERE out_date = '2026/04/01 09:00:01'").size(), 1u);
        at(9, 0, 2);
        EXPECT_EQ(typed("P1").decision, "I");
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" / ").toStdString();
    }
}

// A file made before the one-open-stay rule that still holds a pair has no index to refuse a
// second open stay: the pass refuses it itself, under its write lock, naming the open one.
TEST_F(PassTest, AFileThatStillHoldsAPairStoresNoSecondOpenStay) {
    kp::RawSql(kp::Db()).execute("DROP INDEX ux_inout_open");
    const char* insert = "INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('P1', ?, ?, '', 0, '')";
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> stored;  // in, out (none: open)
        std::vector<const char*> decisions;                       // of passes ten minutes apart from 09:00
    };
    const Case cases[] = {
        {"an open stay and a later finished one typed by hand",
         {{"2026/04/01 08:00:00", nullptr}, {"2026/04/01 08:20:00", "2026/04/01 08:30:00"}}, {"", ""}},
        {"two open stays", {{"2026/04/01 08:00:00", nullptr}, {"2026/04/01 08:20:00", nullptr}}, {"O", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        for (const auto& [in, out] : c.stored) kp::RawSql(kp::Db()).execute(insert, {in, out ? QVariant(out) : QVariant()});
        int minute = 0;
        for (const char* decision : c.decisions) {
            at(9, minute);
            minute += 10;
            const auto res = typed("P1");
            EXPECT_EQ(res.decision, decision);
            EXPECT_EQ(res.end, PassEnd::Normal);
        }
        EXPECT_EQ(view.label1, "Taro ");
        EXPECT_EQ(view.label6, QStringLiteral("2026/04/01 08:00 の入室が退室のないまま記録されているため記録しません。"));
        EXPECT_EQ(view.panel, settings.colour0);
        EXPECT_EQ(stays("P1").size(), c.stored.size());
        EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT 1 FROM inout WHERE out_date IS NULL").size(), 1u);
        EXPECT_TRUE(messages.isEmpty()) << messages.join(" / ").toStdString();
    }
}

// A stay whose exit another tool wrote empty is open: the pass closes it.
TEST_F(PassTest, AStayWithAnEmptyExitIsClosedByTheNextPass) {
    kp::RawSql(kp::Db()).execute(
        "INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('P1', '2026/04/01 08:00:00', '', '', 0, '')");
    at(9, 0);
    const auto res = typed("P1");
    EXPECT_EQ(res.decision, "O");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" / ").toStdString();
    EXPECT_EQ(stays("P1").text(0, 1), "2026/04/01 09:00:00");
    EXPECT_EQ(view.present, 0);
}

// Another program holds the write lock past the busy time-out: the pass fails and says so, and
// the panel does not keep the person's name as if a pass were recorded.
TEST_F(PassTest, ALockHeldPastTheBusyTimeOutLeavesNoNameOnThePanel) {
    using namespace std::chrono_literals;
    at(9, 0);
    load();
    for (const bool isCard : {false, true}) {
        SCOPED_TRACE(isCard ? "card" : "typed");
        messages.clear();
        kp::Db().setBusyTimeout(200);
        kp::PassResult res;
        {
            kptest::WriteLockHolder other(kp::Db().file(), 1500ms);
            res = isCard ? card("IDM:P1", true) : typed("P1");
        }
        kp::Db().setBusyTimeout(5000);
        EXPECT_EQ(res.end, PassEnd::Failed);
        EXPECT_EQ(messages.size(), 1);
        EXPECT_EQ(view.label1, "");
        EXPECT_EQ(view.label6, "");
        EXPECT_EQ(view.panel, settings.colour0);
        EXPECT_TRUE(stays("P1").empty());
    }
}

// The database file taken away under the station: the pass records nothing, and says so naming
// the file, at every code.
TEST_F(PassTest, APassWithTheDatabaseFileTakenAwayRecordsNothingAndSaysSo) {
    at(9, 0);
    EXPECT_EQ(typed("P1").decision, "I");
    const QString file = kp::Db().file();
    ASSERT_TRUE(QFile::rename(file, file + ".away"));
    at(9, 30);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(typed("P1").end, PassEnd::Failed);
        ASSERT_EQ(messages.size(), i + 1);
        EXPECT_TRUE(messages[i].contains(QFileInfo(file).absoluteFilePath())) << messages[i];
    }
    EXPECT_TRUE(stays("P1")[0][1].isNull());  // the stay stays open: no exit was written
    ASSERT_TRUE(QFile::rename(file + ".away", file));
}

TEST_F(PassTest, NullAbsenceFailsTheExitAndWritesNothing) {
    setSetting("SYSTEM", "LEAVING", "1");
    at(9, 0);
    typed("P1");
    at(9, 10);
    prompts.method = "002";
    typed("P1");
    at(9, 20);
    typed("P1");
    kp::RawSql(kp::Db()).execute("UPDATE leave SET leave_time = NULL");
    at(9, 40);
    const auto res = typed("P1");
    EXPECT_EQ(res.end, PassEnd::Failed);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(stays("P1")[0][1].isNull());
    EXPECT_EQ(total("P1"), 0);
}

TEST_F(PassTest, BadSettingsNeverFailAPass) {
    for (const char* k : {"MAXNUM", "COLOR0", "COLOR1", "COLOR2", "FONTSIZE", "HISTORY", "DIGITCHK"})
        setSetting("SYSTEM", k, "");
    setSetting("SYSTEM", "INTERVAL", "x");
    setSetting("STAMP", "TIME", "");
    at(9, 0);
    EXPECT_EQ(typed("P1").decision, "I");
    EXPECT_EQ(typed("P1").decision, "O");
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(stays("P1").text(0, 2), "0");
    EXPECT_FALSE(view.panel.has_value());  // no usable colour: the panel keeps its own
}

// Another writer holds the lock while each pass waits to record, and the clock runs a minute a
// second: every stored time, every absence and every exit's points still agree with one another,
// and the notice tells the stored time.
TEST_F(PassTest, EachPassRecordsOneMomentHoweverLongItWaitsForTheLock) {
    using namespace std::chrono_literals;
    setSetting("SYSTEM", "INTERVAL", "0");
    setSetting("SYSTEM", "LEAVING", "1");
    setSetting("STAMP", "TIME", "1");
    setSetting("STAMP", "INTERVAL", "1");  // a point a minute
    setSetting("INFORMATION", "MAIL", "1");
    QElapsedTimer real;
    real.start();
    const QDateTime start(QDate(2026, 4, 1), QTime(10, 0, 0));
    kp::SetClock([&] { return start.addSecs(real.elapsed() * 60 / 1000); });
    const std::pair<const char*, const char*> passes[] = {{"I", ""}, {"CI", "002"}, {"CO", ""}, {"O", ""}};
    for (const auto& [decision, method] : passes) {
        SCOPED_TRACE(decision);
        prompts.method = QString::fromLatin1(method);
        kptest::WriteLockHolder other(kp::Db().file(), 1500ms);
        EXPECT_EQ(typed("P1").decision, decision);
    }
    const kp::Rows stay = stays("P1");
    const kp::Rows away = leaves("P1");
    ASSERT_EQ(stay.size(), 1u);
    ASSERT_EQ(away.size(), 1u);
    auto time = [](const QString& t) { return *kp::ParseDateTimeText(t); };
    const long long awayMinutes = kp::MinuteBoundaries(time(away.text(0, 0)), time(away.text(0, 1)));
    EXPECT_EQ(away.text(0, 2).toLongLong(), awayMinutes);
    const long long minutes = kp::MinuteBoundaries(time(stay.text(0, 0)), time(stay.text(0, 1))) - awayMinutes;
    EXPECT_GT(minutes, 0);
    EXPECT_EQ(stay.text(0, 2).toLongLong(), minutes) << stay.text(0, 0) << " to " << stay.text(0, 1);
    EXPECT_EQ(total("P1"), minutes);
    ASSERT_EQ(mail.calls.size(), 2u);
    EXPECT_EQ(kp::CanonicalDateTime(mail.calls[0].at), stay.text(0, 0));
    EXPECT_EQ(kp::CanonicalDateTime(mail.calls[1].at), stay.text(0, 1));
    EXPECT_EQ(mail.calls[1].points.toText(), QString::number(minutes));
}

// A stored time that lies ahead of the clock (typed on the presence screen, imported by an
// older version, or written by a station whose clock runs ahead) records nothing until then,
// and the panel says why instead of staying blank.
TEST_F(PassTest, AStoredTimeAheadOfTheClockIsToldOnThePanel) {
    setSetting("SYSTEM", "INTERVAL", "0");
    setSetting("SYSTEM", "LEAVING", "1");
    struct Case {
        const char* name;
        const char* in;                   // the stay's entry
        const char* out;                  // its exit, or null
        const char* leaveIn, *leaveOut;   // its absence, or null
        const char* shown;                // the time the panel names
    };
    const Case cases[] = {
        {"exit ahead", "2026/04/01 08:30:00", "2026/04/01 10:00:00", nullptr, nullptr, "2026/04/01 10:00"},
        {"step-out ahead", "2026/04/01 08:30:00", nullptr, "2026/04/01 09:30:00", nullptr, "2026/04/01 09:30"},
        {"return ahead", "2026/04/01 08:30:00", nullptr, "2026/04/01 08:50:00", "2026/04/01 09:45:00", "2026/04/01 09:45"},
        {"entry ahead", "2026/04/01 09:40:00", nullptr, nullptr, nullptr, "2026/04/01 09:40"},
        {"entry and step-out ahead", "2026/04/01 09:40:00", nullptr, "2026/04/01 09:50:00", nullptr, "2026/04/01 09:50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        kp::RawSql(kp::Db()).execute("DELETE FROM leave");
        kp::RawSql(kp::Db()).execute(
            "INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES ('P1', ?, ?, '', 0, '')",
            {QString::fromLatin1(c.in), c.out ? QVariant(QString::fromLatin1(c.out)) : QVariant()});
        if (c.leaveIn)
            kp::RawSql(kp::Db()).execute(
                "INSERT INTO leave (id, in_date, leave_in_date, leave_out_date, leave_time) VALUES ('P1', ?, ?, ?, 0)",
                {QString::fromLatin1(c.in), QString::fromLatin1(c.leaveIn),
                 c.leaveOut ? QVariant(QString::fromLatin1(c.leaveOut)) : QVariant()});
        at(9, 15);
        for (bool isCard : {false, true}) {
            view.label1.clear();
            view.label6.clear();
            const auto res = isCard ? card("IDM:P1", true) : typed("P1");
            EXPECT_EQ(res.decision, "");
            EXPECT_EQ(res.end, PassEnd::Normal);
            EXPECT_EQ(view.label1, "Taro ");
            EXPECT_EQ(view.label6, QStringLiteral("記録済みの時刻 %1 が現在より後のため記録しません。").arg(c.shown));
        }
        EXPECT_EQ(stays("P1").size(), 1u);
        EXPECT_EQ(leaves("P1").size(), c.leaveIn ? 1u : 0u);
        EXPECT_EQ(prompts.methods + prompts.targets, 0);
    }
    // Within the interval of a time already past, the pass stays silent as before.
    kp::RawSql(kp::Db()).execute("DELETE FROM leave");
    kp::RawSql(kp::Db()).execute("UPDATE inout SET out_date = '2026/04/01 09:14:30'");
    setSetting("SYSTEM", "INTERVAL", "10");
    loaded = false;
    view.label6.clear();
    EXPECT_EQ(typed("P1").decision, "");
    EXPECT_EQ(view.label6, "");
}

TEST(StationHelpers, MinuteBoundariesAndNameLine) {
    const QDate d(2026, 4, 1);
    EXPECT_EQ(kp::MinuteBoundaries(QDateTime(d, QTime(9, 59, 59)), QDateTime(d, QTime(10, 0, 1))), 1);
    EXPECT_EQ(kp::MinuteBoundaries(QDateTime(d, QTime(10, 0, 10)), QDateTime(d, QTime(10, 0, 40))), 0);
    EXPECT_EQ(kp::MinuteBoundaries(QDateTime(d, QTime(23, 59, 30)), QDateTime(d.addDays(1), QTime(0, 0, 5))), 1);
}

}  // namespace
