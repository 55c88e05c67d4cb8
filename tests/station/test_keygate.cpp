// The keys of a pass: a scanner's burst into a question is the next code and answers nothing;
// a person's keys reach the question; keys at the station during a pass are the next code.
#include <gtest/gtest.h>

#include "main/station/KeyGate.h"
#include "tests/station/StationFixture.h"  // readable QStrings

namespace {

using kp::KeyGate;
using Kind = KeyGate::Kind;

// One key: a character, "\n" for Return, "\b" for Backspace, "^" for Shift, "\t" for Tab; at
// `ms`; `asked`: a question has the keyboard.
struct Press {
    const char* key;
    qint64 ms;
    bool asked = true;
};

struct Case {
    const char* name;
    std::vector<Press> keys;
    const char* toQuestion;  // the keys the question received, in order ("" none)
    QStringList codes;       // the codes taken
    const char* typing = "";  // typed at the station, not yet ended
};

// Feeds the keys as the station does: kept keys wait, and a key's verdict first replays or
// drops them; a later key finds what was left kept expired at its time.
QString Feed(KeyGate& gate, const std::vector<Press>& keys, int* queued) {
    QString question, kept;
    auto apply = [&](KeyGate::Kept k) {
        if (k == KeyGate::Kept::Replay) question += kept;
        if (k != KeyGate::Kept::Nothing) kept.clear();
    };
    for (const Press& p : keys) {
        const QString key = QString::fromLatin1(p.key);
        const Kind kind = key == "\n" ? Kind::Return : key == "\b" ? Kind::Erase : key == "^" ? Kind::Modifier
                          : key == "\t" ? Kind::Other : Kind::Character;
        const KeyGate::Verdict v = gate.press(kind, kind == Kind::Character ? key : QString(), p.ms, p.asked);
        apply(v.kept);
        if (v.queued) ++*queued;
        if (v.now == KeyGate::Now::Deliver) question += key;
        if (v.now == KeyGate::Now::Keep) kept += key;
    }
    // The question's wait for more keys runs out.
    apply(gate.expire(keys.empty() ? 0 : keys.back().ms + 1000, keys.empty() || keys.back().asked));
    return question;
}

TEST(KeyGateTest, BurstsAreCodesAndTypingReachesTheQuestion) {
    const std::vector<Case> cases = {
        {"a scan: keys 2 ms apart, then Return", {{"P", 0}, {"0", 2}, {"2", 4}, {"\n", 6}}, "", {"P02"}},
        {"a scan with Shift around its capital",
         {{"^", 0}, {"P", 1}, {"^", 2}, {"0", 3}, {"2", 5}, {"\n", 7}}, "^", {"P02"}},
        {"a scan at the slowest a scanner goes", {{"A", 0}, {"1", 30}, {"\n", 60}}, "", {"A1"}},
        {"the person types a purpose code and Return", {{"0", 0}, {"1", 150}, {"\n", 400}}, "01\n", {}},
        {"Return alone answers", {{"\n", 0}}, "\n", {}},
        {"one quick key and Return is typing", {{"1", 0}, {"\n", 5}}, "1\n", {}},
        {"a pause inside the keys makes them typing", {{"P", 0}, {"0", 2}, {"2", 80}, {"\n", 82}}, "P02\n", {}},
        {"a late Return makes a burst typing", {{"P", 0}, {"0", 2}, {"2", 4}, {"\n", 200}}, "P02\n", {}},
        {"Tab during kept keys: they were typed", {{"0", 0}, {"\t", 10}}, "0\t", {}},
        {"a scan right after the person's Return", {{"\n", 0}, {"P", 40}, {"0", 42}, {"3", 44}, {"\n", 46}}, "\n",
         {"P03"}},
        {"two scans, one after the other",
         {{"P", 0}, {"1", 2}, {"\n", 4}, {"P", 300}, {"2", 302}, {"\n", 304}}, "", {"P1", "P2"}},
        // At the station during a pass every key is the next code's, however slow.
        {"typed at the station", {{"A", 0, false}, {"9", 500, false}, {"\n", 900, false}}, "", {"A9"}},
        {"erased at the station", {{"A", 0, false}, {"X", 5, false}, {"\b", 300, false}, {"9", 600, false},
                                   {"\n", 700, false}}, "", {"A9"}},
        {"Return alone at the station is nothing", {{"\n", 0, false}}, "", {}},
        {"not ended at the station", {{"B", 0, false}, {"7", 3, false}}, "", {}, "B7"},
        // The question closes in the middle of a burst: what it kept begins the station's code.
        {"a burst split by the question's close", {{"P", 0}, {"0", 2}, {"4", 4, false}, {"\n", 6, false}}, "",
         {"P04"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyGate gate;
        int queued = 0;
        EXPECT_EQ(Feed(gate, c.keys, &queued), QString::fromLatin1(c.toQuestion));
        EXPECT_EQ(queued, c.codes.size());
        EXPECT_EQ(gate.takeCodes(), c.codes);
        EXPECT_TRUE(gate.takeCodes().isEmpty());
        EXPECT_EQ(gate.takeTyping(), QString::fromLatin1(c.typing));
    }
}

// Kept keys wait no longer than a burst's gap: past it they are replayed, and once the question
// has gone they begin the station's code.
TEST(KeyGateTest, KeptKeysExpire) {
    KeyGate gate;
    EXPECT_EQ(gate.expire(0, true), KeyGate::Kept::Nothing);
    gate.press(Kind::Character, "1", 100, true);
    EXPECT_EQ(gate.expire(100 + KeyGate::kBurstGapMs, true), KeyGate::Kept::Nothing);
    EXPECT_TRUE(gate.keeping());
    EXPECT_EQ(gate.expire(101 + KeyGate::kBurstGapMs, true), KeyGate::Kept::Replay);
    EXPECT_FALSE(gate.keeping());
    gate.press(Kind::Character, "Q", 500, true);
    gate.press(Kind::Character, "7", 502, true);
    EXPECT_EQ(gate.expire(503, false), KeyGate::Kept::Drop);
    EXPECT_EQ(gate.takeTyping(), "Q7");
}

}  // namespace
