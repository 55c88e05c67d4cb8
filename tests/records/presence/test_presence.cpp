// The presence list's rules without a screen: the date boxes, the search, the hand corrections
// of stays and the mass exit.
#include <functional>
#include <memory>

#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "tests/records/presence/PresenceFixture.h"
#include "main/data/RawSql.h"

namespace {

using kp::DateBoxes;
using kp::RegisterEnd;
using kp::StayForm;

// A row of the box table. typed is what the boxes hold, padded is what PadDateBoxes must leave,
// and level and text are what SearchPointOf must return.
struct BoxCase {
    DateBoxes typed;
    DateBoxes padded;
    int level;  // -1 refused
    const char* text;
};

// Levels run from 0 (all boxes empty, present now) through 1 (month), 2 (day) and 3 (hour) to 4
// (minute). Short years are filled up to four digits: "24" gives 2024, "7" gives 2007 and "013"
// gives 2013. Boxes after an empty one are padded but ignored, so 2024/5//10/30 searches the month
// 2024/05. A year without a month, or any boxes without a year, is refused.
TEST(PresenceBoxes, PaddingAndGranularity) {
    const BoxCase cases[] = {
        {{"24", "5", "", "", ""}, {"2024", "05", "", "", ""}, 1, "2024/05"},
        {{"7", "1", "2", "", ""}, {"2007", "01", "02", "", ""}, 2, "2007/01/02"},
        {{"013", "12", "31", "9", ""}, {"2013", "12", "31", "09", ""}, 3, "2013/12/31 09"},
        {{"2024", "05", "01", "10", "7"}, {"2024", "05", "01", "10", "07"}, 4, "2024/05/01 10:07"},
        // A box left empty in between lowers the granularity.
        {{"2024", "5", "", "10", "30"}, {"2024", "05", "", "10", "30"}, 1, "2024/05"},
        {{"2024", "5", "1", "", "30"}, {"2024", "05", "01", "", "30"}, 2, "2024/05/01"},
        {{"2024", "", "", "", ""}, {"2024", "", "", "", ""}, -1, ""},
        {{"", "5", "1", "10", "0"}, {"", "05", "01", "10", "00"}, -1, ""},
        {{"", "", "", "", ""}, {"", "", "", "", ""}, 0, ""},
    };
    for (const BoxCase& c : cases) {
        DateBoxes b = c.typed;
        // Padding is checked first because SearchPointOf reads the padded boxes.
        kp::PadDateBoxes(b);
        EXPECT_EQ(b, c.padded) << c.typed.year.toStdString() << "/" << c.typed.month.toStdString();
        const auto p = kp::SearchPointOf(b);
        if (c.level < 0) {
            EXPECT_FALSE(p) << c.text;
        } else {
            ASSERT_TRUE(p) << c.text;
            EXPECT_EQ(p->level, c.level);
            EXPECT_EQ(p->text, QString::fromUtf8(c.text));
        }
    }
}

TEST(PresenceBoxes, StayTimeForms) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024/05/01", "2024/05/01 00:00:00"},
        {"2024/05/01 10:00", "2024/05/01 10:00:00"},
        {"2024/05/01 10:00:59", "2024/05/01 10:00:59"},
        {"2024-05-01 10:00", nullptr},  // form refused
        {"2024/5/1 10:00", nullptr},
        {"2024/05/01 10", nullptr},
        {"2024/02/30 10:00", nullptr},  // form right, no such day
    };
    // StayTime takes yyyy/mm/dd, optionally followed by hh:mm or hh:mm:ss, and returns the full
    // form with seconds, so a bare date becomes 00:00:00. One-digit months or days, a dash, an
    // hour without minutes and a day that does not exist are all refused.
    for (const auto& [text, canonical] : cases) {
        const auto t = kp::StayTime(QString::fromUtf8(text));
        if (canonical) {
            ASSERT_TRUE(t) << text;
            EXPECT_EQ(*t, QString::fromUtf8(canonical));
        } else {
            EXPECT_FALSE(t) << text;
        }
    }
    // StayTimeFormOk checks only the shape, so 2024/02/30 passes it while StayTime refuses it.
    // That split is what lets Register answer a malformed time with MsgText(25) and a nonexistent
    // one with MsgText(22).
    EXPECT_FALSE(kp::StayTimeFormOk("2024-05-01 10:00"));
    EXPECT_TRUE(kp::StayTimeFormOk("2024/02/30 10:00"));
}

// The stays cover one that spans the night, one closed the day before, two present, one that ended
// a second before 09:00, one of a person in an unregistered department and one of an id with no
// person. The last two must never be listed.
class PresenceSearch : public kptest::PresenceRulesFixture {
protected:
    void SetUp() override {
        PresenceRulesFixture::SetUp();
        if (HasFatalFailure()) return;
        addPerson("A", "Aoki", "D1");
        addPerson("B", "Baba", "D2");
        addPerson("C", "Chiba", "DX");  // a department that is not registered
        addStay("A", "2026/03/30 22:00:00", "2026/03/31 06:00:00");          // spans the night
        addStay("B", "2026/03/30 10:00:00", "2026/03/30 12:00:00", "Lab");   // closed the day before
        addStay("A", "2026/04/01 08:00:00", {}, "Hall");                     // present
        addStay("B", "2026/04/01 08:30:00", "2026/04/01 08:59:59", "Lab");   // left a second ago
        addStay("B", "2026/04/01 08:45:00", {}, "Lab");                      // present
        addStay("C", "2026/04/01 08:10:00");                                 // never listed
        addStay("ZZ", "2026/04/01 08:20:00");                                // no such person
    }

    // Reduces each row to id plus in time (columns 0 and 3) and sorts them, so the order of
    // Search's result does not matter.
    QStringList keys(const kp::SearchPoint& p, const QString& place, const kp::Depts& depts) {
        QStringList out;
        for (const kp::StayRow& r : presence().Search(p, place, depts)) out << r[0] + ' ' + r[3];
        out.sort();
        return out;
    }
    // The default login's visible departments, with none chosen, which lists every visible
    // department.
    kp::Depts admin() { return kp::ListedDepartments(kp::VisibleDepartments(), {}); }

};

TEST_F(PresenceSearch, DayMinuteAndPresentNow) {
    // The day 03/31 holds A's stay, which ends at 06:00 that morning, but not B's stay of the
    // 30th. The 30th holds both.
    EXPECT_EQ(keys({2, "2026/03/31"}, "", admin()), QStringList{"A 2026/03/30 22:00:00"});
    EXPECT_EQ(keys({2, "2026/03/30"}, "", admin()),
              (QStringList{"A 2026/03/30 22:00:00", "B 2026/03/30 10:00:00"}));
    // The minute 08:59 still holds the stay that ended at 08:59:59.
    EXPECT_EQ(keys({4, "2026/04/01 08:59"}, "", admin()),
              (QStringList{"A 2026/04/01 08:00:00", "B 2026/04/01 08:30:00", "B 2026/04/01 08:45:00"}));
    // Level 0 lists only open stays, and C (DX) and ZZ are left out.
    EXPECT_EQ(keys({0, ""}, "", admin()), (QStringList{"A 2026/04/01 08:00:00", "B 2026/04/01 08:45:00"}));
}

TEST_F(PresenceSearch, RowsCarryAllEightColumns) {
    const auto rows = presence().Search({0, ""}, "Hall", admin());
    ASSERT_EQ(rows.size(), 1u);
    // The eight columns in order. An open stay has an empty out time, and points are held as text,
    // "0".
    EXPECT_EQ(rows[0], (kp::StayRow{"A", "Aoki", "Hall", "2026/04/01 08:00:00", "", "Hall", "", "0"}));
}

TEST_F(PresenceSearch, PlaceAndDepartments) {
    struct Case {
        const char* place;
        QStringList chosen;
        QString login;
        QStringList expected;
    };
    addOperator("OPD1", {"D1"});
    addOperator("NODEPT", {});
    const QStringList both{"A 2026/04/01 08:00:00", "B 2026/04/01 08:45:00"};
    // A place made only of blanks means no filter. Any other place is compared exactly, so "Lab "
    // with a trailing space matches nothing. Choosing D1 narrows the admin's view to A, OPD1 sees
    // only D1, and a login with no departments sees nobody.
    const Case cases[] = {
        {"   ", {}, "ADMIN", both},  // blank place: no filter
        {"Lab", {}, "ADMIN", {"B 2026/04/01 08:45:00"}},
        {"Lab ", {}, "ADMIN", {}},  // compared as typed
        {"", {"D1"}, "ADMIN", {"A 2026/04/01 08:00:00"}},
        {"", {}, "OPD1", {"A 2026/04/01 08:00:00"}},
        {"", {}, "NODEPT", {}},  // no departments: nobody
    };
    for (const Case& c : cases) {
        // The departments a login may see are read per case, then narrowed by the chosen ones.
        const kp::Depts visible = kp::VisibleDepartments(kp::Db(), c.login);
        EXPECT_EQ(keys({0, ""}, QString::fromUtf8(c.place), kp::ListedDepartments(visible, c.chosen)), c.expected)
            << c.place << " " << c.login.toStdString();
    }
}

TEST_F(PresenceSearch, LoadReadsTheScreensSettings) {
    setSetting("INFORMATION", "MAIL", "1");
    setSetting("SYSTEM", "NAME2", "Gate");
    setSetting("TARGET", "00002", "Club");
    setSetting("TARGET", "00001", "Study");
    setSetting("TARGET", "00003", "");
    // Keys the station takes for no purpose are offered by neither.
    for (const char* key : {"00041", "1", "ABC", "STYLE"}) setSetting("TARGET", key, QStringLiteral("Not %1").arg(key));
    const kp::PresenceSetup s = presence().Load();
    EXPECT_TRUE(s.mailMode);
    EXPECT_EQ(s.name2, "Gate");
    EXPECT_TRUE(s.inHeader);
    EXPECT_EQ(s.places, (QStringList{"Hall", "Lab"}));
    EXPECT_EQ(s.purposes, (QStringList{"Study", "Club"}));
    // outHeader follows the Ini row MENULABEL/0002. With that row deleted, the flag is false.
    kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = 'MENULABEL' AND KEY2 = '0002'");
    EXPECT_FALSE(presence().Load().outHeader);
}

// The register of the maintenance frame, one stay loaded from the grid at the start.
class PresenceRegister : public kptest::PresenceRulesFixture {
public:
    // The in time of the loaded stay, and also the key that stay() looks it up by.
    static constexpr const char* kIn = "2026/03/31 10:00:00";
    void SetUp() override {
        PresenceRulesFixture::SetUp();
        if (HasFatalFailure()) return;
        addPerson("P1", "Sato", "D1", 10);
        addPerson("P2", "Kato", "D1", 0);
        setSetting("SYSTEM", "NAME2", "Gate");
        reset();
    }
    // Runs before every case. It clears all stays, sets the totals back to P1 10 and P2 0, and
    // adds P1's loaded stay (10:00 to 11:30, 3 points, Hall, Study) and a closed stay the next
    // morning.
    void reset() {
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        kp::RawSql(kp::Db()).execute("UPDATE personal SET stamp = CASE ID WHEN 'P1' THEN 10 ELSE 0 END");
        addStay("P1", kIn, "2026/03/31 11:30:00", "Hall", 3, "Study");
        addStay("P1", "2026/04/01 08:00:00", "2026/04/01 08:30:00");  // closed: the loaded stay may be reopened
    }
    // A form as loaded from the grid. The loaded fields keep what was listed, so Register can find
    // the stored row and change the total by the difference from loadedPoints.
    static StayForm loaded() {
        StayForm f;
        f.person = "P1|Sato";
        f.in = f.loadedIn = kIn;
        f.out = f.loadedOut = "2026/03/31 11:30:00";
        f.points = f.loadedPoints = "3";
        f.place = "Hall";
        f.purpose = "Study";
        return f;
    }
    // A new-record form for P2 at Gate with purpose Club and no times typed.
    static StayForm fresh() {
        StayForm f;
        f.person = "P2|Kato";
        f.newRecord = true;
        f.place = "Gate";
        f.purpose = "Club";
        return f;
    }

protected:
    // Records the messages shown and the questions asked, and supplies the answers to those
    // questions.
    kptest::RecordingView view;
};

TEST_F(PresenceRegister, Table) {
    struct Case {
        const char* name;
        std::function<StayForm(PresenceRegister&)> form;
        RegisterEnd end;
        QString message;  // the last message shown (prefix)
        // Totals after the case, starting from P1 10 and P2 0. Setting points 3 to 5 gives
        // 10+2=12. Points 3 with loadedPoints 5 gives 10-2=8, because the difference is taken from
        // loadedPoints, not from the stored 3. Reopening at 0 points gives 7, " 2 " is trimmed and
        // gives 9, and a delete leaves 10.
        long long p1, p2;  // totals afterwards
        const char* p1Stay;  // the loaded stay afterwards
        int stays = 2;
    };
    // The loaded stay's stored form, out|points|place|target, when a case must not change it.
    const QString unchanged = "2026/03/31 11:30:00|3|Hall|Study";
    // Shape and date errors are Refused before anything runs. Points that are not a whole number
    // from 0 up fail rather than being rounded: 3.5, 0.4, 1e1, full-width digits and values past
    // 32 bits. A new stay that repeats P1's key fails too. The date-only new stay is stored from
    // 00:00 to 01:00 with 2 points, making P2's total 2 and the stay count 3.
    const Case cases[] = {
        {"points 3 to 5", [](auto& t) { auto f = PresenceRegister::loaded(); f.points = "5"; return f; },
         RegisterEnd::Done, kp::MsgText(12), 12, 0, "2026/03/31 11:30:00|5|Hall|Study"},
        {"points 5 to 3 of a 5", [](auto& t) { auto f = PresenceRegister::loaded(); f.loadedPoints = "5"; return f; },
         RegisterEnd::Done, kp::MsgText(12), 8, 0, "2026/03/31 11:30:00|3|Hall|Study"},
        {"reopen", [](auto& t) { auto f = PresenceRegister::loaded(); f.out.clear(); f.points = "0"; return f; },
         RegisterEnd::Done, kp::MsgText(12), 7, 0, "|0|Hall|Study"},
        {"purpose changed, points 2",
         [](auto& t) { auto f = PresenceRegister::loaded(); f.points = " 2 "; f.purpose = "Club"; return f; },
         RegisterEnd::Done, kp::MsgText(12), 9, 0, "2026/03/31 11:30:00|2|Hall|Club"},
        {"delete keeps the total", [](auto& t) { auto f = PresenceRegister::loaded(); f.in.clear(); f.out.clear(); return f; },
         RegisterEnd::Done, kp::MsgText(12), 10, 0, "absent", 1},
        {"malformed in", [](auto& t) { auto f = PresenceRegister::fresh(); f.in = "2024-05-01 10:00"; return f; },
         RegisterEnd::Refused, kp::MsgText(25), 10, 0, nullptr},
        {"malformed out", [](auto& t) { auto f = PresenceRegister::loaded(); f.out = "2024/05/01 1000"; return f; },
         RegisterEnd::Refused, kp::MsgText(25), 10, 0, nullptr},
        {"no such day", [](auto& t) { auto f = PresenceRegister::fresh(); f.in = "2024/02/30 10:00"; return f; },
         RegisterEnd::Refused, kp::MsgText(22) + "\r\n「入室時刻」には実在する日時を yyyy/mm/dd hh:mm の形で入力してください。", 10, 0, nullptr},
        {"no such out time", [](auto& t) { auto f = PresenceRegister::loaded(); f.out = "2026/04/31 10:00"; return f; },
         RegisterEnd::Refused, kp::MsgText(22) + "\r\n「退室時刻」には実在する日時を yyyy/mm/dd hh:mm の形で入力してください。", 10, 0, nullptr},
        {"out without in", [](auto& t) { auto f = PresenceRegister::fresh(); f.out = "2024/05/01 10:00"; return f; },
         RegisterEnd::Refused, kp::MsgText(27), 10, 0, nullptr},
        {"in time of a listed stay changed",
         [](auto& t) { auto f = PresenceRegister::loaded(); f.in = "2026/03/31 10:00:01"; return f; },
         RegisterEnd::Refused, kp::MsgText(26), 10, 0, nullptr},
        {"duplicate key in new-record mode",
         [](auto& t) { auto f = PresenceRegister::fresh(); f.person = "P1|Sato"; f.in = kIn; f.points = "4"; return f; },
         RegisterEnd::Failed, kp::MsgText(30) + "\r\n", 10, 0, nullptr},
        {"points beyond 32 bits", [](auto& t) { auto f = PresenceRegister::loaded(); f.points = "3000000000"; return f; },
         RegisterEnd::Failed, kp::MsgText(30) + "\r\n", 10, 0, nullptr},
        {"points not a number", [](auto& t) { auto f = PresenceRegister::loaded(); f.points = "abc"; return f; },
         RegisterEnd::Failed, kp::MsgText(30) + "\r\n", 10, 0, nullptr},
        // Whole numbers only, as the message says: nothing is rounded into the total.
        {"points 3.5", [](auto& t) { auto f = PresenceRegister::loaded(); f.points = "3.5"; return f; },
         RegisterEnd::Failed, kp::MsgText(30) + "\r\n「" + kp::LabelText(4) + "」には0以上の整数", 10, 0, nullptr},
        {"points 2.5", [](auto& t) { auto f = PresenceRegister::loaded(); f.points = "2.5"; return f; },
         RegisterEnd::Failed, kp::MsgText(30) + "\r\n「" + kp::LabelText(4) + "」には0以上の整数", 10, 0, nullptr},
        {"points 0.4", [](auto& t) { auto f = PresenceRegister::loaded(); f.points = "0.4"; return f; },
         RegisterEnd::Failed, kp::MsgText(30) + "\r\n「" + kp::LabelText(4) + "」", 10, 0, nullptr},
        {"points 1e1", [](auto& t) { auto f = PresenceRegister::loaded(); f.points = "1e1"; return f; },
         RegisterEnd::Failed, kp::MsgText(30) + "\r\n「" + kp::LabelText(4) + "」", 10, 0, nullptr},
        {"points in full-width digits", [](auto& t) { auto f = PresenceRegister::loaded(); f.points = QString::fromUtf8("５"); return f; },
         RegisterEnd::Failed, kp::MsgText(30) + "\r\n「" + kp::LabelText(4) + "」", 10, 0, nullptr},
        {"times without a person", [](auto& t) { StayForm f; f.in = "2026/04/01 10:00"; return f; },
         RegisterEnd::Failed, kp::MsgText(30) + "\r\n", 10, 0, nullptr},
        {"nothing typed", [](auto&) { return StayForm{}; }, RegisterEnd::Nothing, QString(), 10, 0, nullptr},
        {"new stay on a day", [](auto& t) { auto f = PresenceRegister::fresh(); f.in = "2026/04/01"; f.out = "2026/04/01 01:00"; f.points = "2"; return f; },
         RegisterEnd::Done, kp::MsgText(12), 10, 2, nullptr, 3},
    };
    // Each case starts from reset() and an empty view, so one case cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        view = {};
        StayForm f = c.form(*this);
        EXPECT_EQ(presence().Register(f, false, view), c.end);
        // An empty expected message means nothing may be shown at all. Otherwise only the start of
        // the last message is compared.
        if (c.message.isEmpty()) EXPECT_TRUE(view.shown.isEmpty());
        else if (!view.shown.isEmpty()) EXPECT_TRUE(view.shown.last().startsWith(c.message)) << view.shown.last().toStdString();
        else ADD_FAILURE() << "no message";
        EXPECT_EQ(total("P1"), c.p1);
        EXPECT_EQ(total("P2"), c.p2);
        EXPECT_EQ(stay("P1", kIn), c.p1Stay ? QString::fromUtf8(c.p1Stay) : unchanged);
        EXPECT_EQ(stayCount(), c.stays);
        // A refused change to a listed stay's in time puts the loaded in time back into the form.
        if (c.end == RegisterEnd::Refused && c.message == kp::MsgText(26)) EXPECT_EQ(f.in, kIn);
    }
}

// Stays that cannot be are refused before any statement runs, with the box to correct named in
// Japanese and the technical reason in the daily log; the database keeps what it had.
TEST_F(PresenceRegister, PlainlyWrongStaysAreRefusedNamingTheField) {
    struct Case {
        const char* name;
        std::function<StayForm()> form;
        QString field;  // named in the reason
        // The technical text that must reach the daily log and never the screen.
        const char* logged;
    };
    // A new-record form for P1 worth 1 point, used to test overlaps with P1's two stays from
    // reset().
    const auto newP1 = [](const char* in, const char* out) {
        StayForm f = PresenceRegister::fresh();
        f.person = "P1|Sato";
        f.in = in;
        f.out = out;
        f.points = "1";
        return f;
    };
    // Each case names the box to correct. Out before in names the out time header LabelText(20),
    // and overlaps of a new stay name the in time header LabelText(26). A correction reaching into
    // the next stay names the out time, points problems name LabelText(4), and a missing person
    // names LabelText(14).
    const Case cases[] = {
        {"exit before entry", [] { auto f = PresenceRegister::loaded(); f.out = "2026/03/31 09:00"; return f; },
         kp::LabelText(20), "out time 2026/03/31 09:00:00 is before in time 2026/03/31 10:00:00"},
        {"new stay inside a closed one", [&] { return newP1("2026/03/31 11:00", "2026/03/31 12:00"); },
         kp::LabelText(26), "P1 already has a stay 2026/03/31 10:00:00 - 2026/03/31 11:30:00"},
        {"new stay around a closed one", [&] { return newP1("2026/03/31 09:00", "2026/03/31 12:00"); },
         kp::LabelText(26), "overlapping 2026/03/31 09:00:00 - 2026/03/31 12:00:00"},
        {"new open stay within a closed one", [&] { return newP1("2026/03/31 10:30", ""); },
         kp::LabelText(26), "P1 already has a stay 2026/03/31 10:00:00 - 2026/03/31 11:30:00"},
        {"closed stay over a later open one", [&] { return newP1("2026/04/01 07:00", "2026/04/01 09:00"); },
         kp::LabelText(26), "P1 already has a stay 2026/04/01 08:00:00 - "},
        {"same entry again", [&] { return newP1("2026/03/31 10:00:00", "2026/03/31 10:30"); },
         kp::LabelText(26), "P1 already has a stay 2026/03/31 10:00:00"},
        {"correction reaching into the next stay",
         [] { auto f = PresenceRegister::loaded(); f.out = "2026/04/01 08:30"; return f; },
         kp::LabelText(20), "P1 already has a stay 2026/04/01 08:00:00"},
        {"negative points", [] { auto f = PresenceRegister::loaded(); f.points = "-60"; return f; },
         kp::LabelText(4), "points \"-60\""},
        {"points not a number", [] { auto f = PresenceRegister::loaded(); f.points = "abc"; return f; },
         kp::LabelText(4), "points \"abc\""},
        {"full-width points", [] { auto f = PresenceRegister::loaded(); f.points = QString::fromUtf8("５"); return f; },
         kp::LabelText(4), "points \""},
        {"no person", [] { StayForm f; f.in = "2026/04/01 10:00"; f.points = "1"; return f; }, kp::LabelText(14),
         "no person is chosen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        view = {};
        StayForm f = c.form();
        const StayForm typed = f;
        // Mail mode is on, yet each refusal comes before any mail, as the empty mail.calls below
        // proves.
        EXPECT_EQ(presence().Register(f, true, view), RegisterEnd::Failed);
        ASSERT_EQ(view.shown.size(), 1);
        EXPECT_TRUE(view.shown[0].startsWith(kp::MsgText(30) + "\r\n")) << view.shown[0].toStdString();
        EXPECT_TRUE(view.shown[0].contains(c.field)) << view.shown[0].toStdString();
        // The log's wording ("already") must not appear on the screen.
        EXPECT_FALSE(view.shown[0].contains("already")) << "technical text on screen";
        EXPECT_TRUE(dailyLog().contains(QString::fromUtf8(c.logged))) << dailyLog().right(300).toStdString();
        // A refusal keeps what was typed in the form, so the clerk can correct it.
        EXPECT_EQ(f.in, typed.in);
        EXPECT_EQ(f.out, typed.out);
        EXPECT_EQ(f.points, typed.points);
        EXPECT_EQ(total("P1"), 10);
        EXPECT_EQ(stay("P1", kIn), "2026/03/31 11:30:00|3|Hall|Study");
        EXPECT_EQ(stayCount(), 2);
        EXPECT_TRUE(mail.calls.empty());
    }
    // Stays that only touch are not overlapping: one may begin the second the other ends.
    reset();
    // The new stay begins at 11:30:00, the second the loaded stay ends. Equal end and start do not
    // count as an overlap.
    StayForm next = newP1("2026/03/31 11:30:00", "2026/03/31 12:00");
    EXPECT_EQ(presence().Register(next, false, view), RegisterEnd::Done);
}

// A person inside is inside once: a second stay without an exit, typed new or made by clearing an
// exit, is refused naming the open one, not left to the database's own refusal.
TEST_F(PresenceRegister, ASecondOpenStayIsRefusedNamingTheOpenOne) {
    // Gives P2 a closed stay on the 31st and an open stay from 08:00 on 04/01. Every case must be
    // refused because of that open one.
    addStay("P2", "2026/03/31 10:00:00", "2026/03/31 11:00:00");
    addStay("P2", "2026/04/01 08:00:00");
    const auto newP2 = [](const char* in) {
        StayForm f = PresenceRegister::fresh();
        f.in = in;
        f.points = "0";
        return f;
    };
    const struct {
        const char* name;
        StayForm form;
    } cases[] = {
        {"new open stay after it", newP2("2026/04/01 09:00")},
        {"new open stay before it", newP2("2026/03/31 12:00")},
        {"an earlier exit cleared", [] {
             StayForm f;
             f.person = "P2|Kato";
             f.in = f.loadedIn = "2026/03/31 10:00:00";
             f.loadedOut = "2026/03/31 11:00:00";
             f.points = f.loadedPoints = "0";
             return f;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view = {};
        StayForm f = c.form;
        // No reset runs between these cases, which works only because each refusal leaves the
        // database as it was: the same four stays.
        EXPECT_EQ(presence().Register(f, false, view), RegisterEnd::Failed);
        ASSERT_EQ(view.shown.size(), 1);
        // The message cites the open stay's in time, followed by the fixed overlap phrase.
        EXPECT_TRUE(view.shown[0].contains(QString::fromUtf8("2026/04/01 08:00:00 - "))) << view.shown[0].toStdString();
        EXPECT_TRUE(view.shown[0].contains(QString::fromUtf8("重なります"))) << view.shown[0].toStdString();
        EXPECT_EQ(stay("P2", "2026/03/31 10:00:00"), "2026/03/31 11:00:00|0|Hall|");
        EXPECT_EQ(stayCount(), 4);
    }
}

// A mail tells the time of the entry or exit that was entered, not the moment of the correction.
TEST_F(PresenceRegister, NoticeMailsTellTheStaysTimes) {
    // Now is 00:09 on 12/15. The mails must carry 23:50 the day before and 00:45, not the current
    // time.
    setNow(QDateTime(QDate(2026, 12, 15), QTime(0, 9)));
    StayForm f = fresh();
    f.in = "2026/12/14 23:50";
    f.out = "2026/12/15 00:45";
    f.points = "1";
    EXPECT_EQ(presence().Register(f, true, view), RegisterEnd::Done);
    ASSERT_EQ(mail.calls.size(), 2u);
    EXPECT_EQ(mail.calls[0].at, "2026/12/14 23:50:00");
    EXPECT_EQ(mail.calls[1].at, "2026/12/15 00:45:00");
}

TEST_F(PresenceRegister, NewStayOnADayIsStoredAtMidnightWithTheStationsPlace) {
    StayForm f = fresh();
    f.in = "2026/04/01";
    f.points = "";
    // A date alone is stored at midnight with the place Gate, and empty points are saved as 0 and
    // written back into the form.
    ASSERT_EQ(presence().Register(f, false, view), RegisterEnd::Done);
    EXPECT_EQ(stay("P2", "2026/04/01 00:00:00"), "|0|Gate|Club");
    EXPECT_EQ(f.points, "0");
}

TEST_F(PresenceRegister, DeleteAnsweredNoChangesNothing) {
    StayForm f = loaded();
    f.in.clear();
    f.out.clear();
    // The one answer, false, declines the delete question MsgText(13), so Register ends Declined
    // and both stays remain.
    view.answers = {false};
    EXPECT_EQ(presence().Register(f, false, view), RegisterEnd::Declined);
    EXPECT_EQ(view.asked, QStringList{kp::MsgText(13)});
    EXPECT_EQ(stayCount(), 2);
}

TEST_F(PresenceRegister, AFailureInTheMiddleLeavesNothing) {
    // The stay is written first; the points total then fails.
    kp::RawSql(kp::Db()).execute("CREATE TRIGGER no_points BEFORE UPDATE OF stamp ON personal BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    StayForm f = fresh();
    f.in = "2026/04/01 07:00";
    f.out = "2026/04/01 08:00";
    f.points = "2";
    EXPECT_EQ(presence().Register(f, true, view), RegisterEnd::Failed);
    ASSERT_EQ(view.shown.size(), 1);
    EXPECT_TRUE(view.shown[0].startsWith(kp::MsgText(30) + "\r\n"));
    EXPECT_TRUE(kptest::TodaysLog().contains("disk full"));  // the screen says it in Japanese
    EXPECT_EQ(stayCount(), 2);
    EXPECT_TRUE(mail.calls.empty());
    EXPECT_TRUE(view.asked.isEmpty());

    // The same for a stay that went away after it was listed: its points do not reach the total.
    kp::RawSql(kp::Db()).execute("DROP TRIGGER no_points");
    // Deleting the listed stay from under the form makes the points update fail, and the total
    // stays 10 instead of 10+6.
    kp::RawSql(kp::Db()).execute("DELETE FROM inout WHERE in_date = ?", {QString(kIn)});
    StayForm gone = loaded();
    gone.points = "9";
    EXPECT_EQ(presence().Register(gone, false, view), RegisterEnd::Failed);
    EXPECT_EQ(total("P1"), 10);
}

TEST_F(PresenceRegister, NoticeMails) {
    // A new stay with both times: the IN mail, then the OUT mail with minutes and points.
    StayForm f = fresh();
    // From 07:00:59 to 08:01, the OUT mail reports 61 minutes along with the typed 2 points. One
    // MsgText(32) question is asked per mail.
    f.in = "2026/04/01 07:00:59";
    f.out = "2026/04/01 08:01";
    f.points = "2";
    EXPECT_EQ(presence().Register(f, true, view), RegisterEnd::Done);
    ASSERT_EQ(mail.calls.size(), 2u);
    EXPECT_EQ(mail.calls[0].direction, "I");
    EXPECT_EQ(mail.calls[0].stay, "");
    EXPECT_EQ(mail.calls[1].direction, "O");
    EXPECT_EQ(mail.calls[1].stay, "61");
    EXPECT_EQ(mail.calls[1].points, "2");
    EXPECT_EQ(view.asked, (QStringList{kp::MsgText(32), kp::MsgText(32)}));

    // Closing a listed open stay offers only the OUT mail; its failure keeps the change.
    mail.calls.clear();
    mail.failAt = {1};
    view = {};
    StayForm close;
    close.person = "P1|Sato";
    // A listed open stay: loadedIn is set and loadedOut is empty. Closing it sends only the OUT
    // mail.
    close.in = close.loadedIn = "2026/04/01 08:00:00";
    close.out = "2026/04/01 09:00:00";
    close.points = "2";
    close.loadedPoints = "0";
    // The failed mail gives MailFailed, not Failed. The total still rises by 2 minus loadedPoints
    // 0, to 12.
    EXPECT_EQ(presence().Register(close, true, view), RegisterEnd::MailFailed);
    ASSERT_EQ(mail.calls.size(), 1u);
    EXPECT_EQ(mail.calls[0].direction, "O");
    EXPECT_EQ(view.shown, (QStringList{kp::MsgText(8), kp::MsgText(12)}));
    EXPECT_EQ(total("P1"), 12);

    // Mail mode off: nothing is asked or sent.
    mail.calls.clear();
    view = {};
    StayForm quiet = fresh();
    quiet.in = "2026/04/01 06:00";
    // Mail mode is off here (false), so no question is asked and no mail sent.
    EXPECT_EQ(presence().Register(quiet, false, view), RegisterEnd::Done);
    EXPECT_TRUE(view.asked.isEmpty());
    EXPECT_TRUE(mail.calls.empty());
}

TEST_F(PresenceRegister, PointsFromTheTimes) {
    setSetting("STAMP", "TIME", "60");
    setSetting("STAMP", "INTERVAL", "10");
    // 10:00:59 to 10:51:00 is 50 minutes and 1 second, which gives 1, while exactly 50 minutes
    // gives 0. An empty out time gives 0, two hours give 2, and an impossible out date gives no
    // value.
    EXPECT_EQ(presence().PointsFor("2026/04/01 10:00:59", "2026/04/01 10:51:00"), 1);
    EXPECT_EQ(presence().PointsFor("2026/04/01 10:00", "2026/04/01 10:50"), 0);
    EXPECT_EQ(presence().PointsFor("2026/04/01 10:00", ""), 0);
    EXPECT_EQ(presence().PointsFor("2026/04/01 10:00", "2026/04/01 12:00"), 2);
    EXPECT_FALSE(presence().PointsFor("2026/04/01 10:00", "2026/04/31 12:00"));
}

// Mass exit of five present people.
class PresenceMassExit : public kptest::PresenceRulesFixture {
protected:
    void SetUp() override {
        PresenceRulesFixture::SetUp();
        if (HasFatalFailure()) return;
        setSetting("STAMP", "TIME", "60");
        setSetting("STAMP", "INTERVAL", "10");
        // 09:00 now: stays of 50, 51, 110, 111 and 5 minutes.
        const char* ins[] = {"08:10:00", "08:09:00", "07:10:00", "07:09:30", "08:55:00"};
        for (int k = 0; k < 5; ++k) {
            const QString id = QStringLiteral("P%1").arg(k + 1);
            addPerson(id, "Name" + id, "D1", 100);
            addStay(id, QStringLiteral("2026/04/01 ") + ins[k]);
        }
        // Listed at the minute 09:00 and sorted so that rows[k] is person P(k+1), as the tests
        // that index rows rely on.
        rows = presence().Search({4, "2026/04/01 09:00"}, "", kp::ListedDepartments(kp::VisibleDepartments(), {}));
        std::sort(rows.begin(), rows.end());
    }
    // P k's only stay as out_date|stamp.
    QString stayOf(int k) {
        const kp::Rows r = kp::RawSql(kp::Db()).query("SELECT out_date, stamp FROM inout WHERE id = ?", {QStringLiteral("P%1").arg(k)});
        return r.text(0, 0) + '|' + r.text(0, 1);
    }

    // rows is the listing that every MassExit call below works from, even after the database
    // changes under it.
    kptest::RecordingView view;
    std::vector<kp::StayRow> rows;
};

// A run killed while its mails go out leaves, at the next start, one daily log line for each stay
// it closed whose mail was never sent; nothing more, and only once.
TEST_F(PresenceMassExit, AKilledRunListsItsUnsentMailsAtTheNextStart) {
    ASSERT_EQ(rows.size(), 5u);
    // The third mail call throws Killed. P1 and P2 were mailed, and P3 through P5 were closed but
    // never mailed.
    mail.dieAt = 3;
    EXPECT_THROW(presence().MassExit(rows, true, view), kptest::FakeMail::Killed);
    // Three lines are logged and the count returned. A second call finds nothing left, so each
    // unsent mail is reported once.
    EXPECT_EQ(kp::LogUnsentMassExitMails(kp::Db()), 3);
    const QString log = dailyLog();
    for (const char* id : {"P3", "P4", "P5"})
        EXPECT_TRUE(log.contains(QString::fromUtf8("一斉退室の通知メール未送信 ID=%1 ").arg(id))) << id;
    for (const char* id : {"P1", "P2"}) EXPECT_FALSE(log.contains(QStringLiteral("ID=%1 ").arg(id))) << id;
    EXPECT_TRUE(log.contains(QString::fromUtf8("ID=P3 入室=2026/04/01 07:10:00 退室=2026/04/01 09:00:00")));
    EXPECT_EQ(kp::LogUnsentMassExitMails(kp::Db()), 0);

    // A run that ends normally leaves nothing to report; nor does one without mails.
    kp::RawSql(kp::Db()).execute("UPDATE inout SET out_date = NULL");
    mail = {};
    presence().MassExit(rows, true, view);
    ASSERT_EQ(mail.calls.size(), 5u);
    EXPECT_EQ(mail.calls[4].at, "2026/04/01 09:00:00") << "the exit the mail tells";
    EXPECT_EQ(kp::LogUnsentMassExitMails(kp::Db()), 0);
}

TEST_F(PresenceMassExit, AMailFailureAtRowThreeOfFiveDoesNotStopTheRun) {
    ASSERT_EQ(rows.size(), 5u);
    setSetting("INFORMATION", "MAIL", "1");
    // The third mail, P3's, fails, and the run goes on to P4 and P5.
    mail.failAt = {3};
    const kp::MassExitResult r = presence().MassExit(rows, true, view);
    EXPECT_EQ(r.closed, 5);
    // One question to confirm the run and one about mail, not one question per row.
    EXPECT_EQ(view.asked, (QStringList{kp::MsgText(28), kp::MsgText(32)}));
    // The stays get the points of their length: 50 min gives 0, 51 gives 1, 110 gives 1, 110 min
    // 30 s gives 2 and 5 gives 0. The totals stay 100.
    const char* expected[] = {"2026/04/01 09:00:00|0", "2026/04/01 09:00:00|1", "2026/04/01 09:00:00|1",
                              "2026/04/01 09:00:00|2", "2026/04/01 09:00:00|0"};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(stayOf(k), expected[k - 1]) << k;
        EXPECT_EQ(total(QStringLiteral("P%1").arg(k)), 100) << "totals are not touched";
    }
    ASSERT_EQ(mail.calls.size(), 5u);
    // P4's stay from 07:09:30 to 09:00 is reported as 111 minutes.
    EXPECT_EQ(mail.calls[3].stay, "111");
    EXPECT_EQ(mail.calls[3].points, "2");
    EXPECT_EQ(r.failures, QStringList{"P3 NameP3: 550 mailbox unavailable"});
    // The failures are listed under MsgText(8), one "id name: reason" line each, before
    // MsgText(12).
    EXPECT_EQ(view.shown, (QStringList{kp::MsgText(8) + "\r\nP3 NameP3: 550 mailbox unavailable", kp::MsgText(12)}));
    EXPECT_EQ(view.progress.front(), std::make_pair(0, 5));
    EXPECT_EQ(view.progress.back(), std::make_pair(5, 5));
}

TEST_F(PresenceMassExit, AStayClosedInBetweenIsNeverClosedAgain) {
    // The station closes P2 after the list was shown; a later one leaves P4 (listed closed) alone.
    kp::RawSql(kp::Db()).execute("UPDATE inout SET out_date = '2026/04/01 08:59:30', stamp = 7 WHERE id = 'P2'");
    rows[3][4] = "2026/04/01 09:30:00";
    kp::RawSql(kp::Db()).execute("UPDATE inout SET out_date = '2026/04/01 09:30:00', stamp = 4 WHERE id = 'P4'");
    // The clock moves one minute, so P1 is closed at 09:01:00: 51 minutes, 1 point.
    advance(60);
    const kp::MassExitResult r = presence().MassExit(rows, false, view);
    EXPECT_EQ(view.asked, QStringList{kp::MsgText(28)}) << "mail mode off asks no mail question";
    EXPECT_EQ(r.closed, 3);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(stayOf(2), "2026/04/01 08:59:30|7");
    EXPECT_EQ(stayOf(4), "2026/04/01 09:30:00|4");
    EXPECT_EQ(stayOf(1), "2026/04/01 09:01:00|1");
    EXPECT_TRUE(mail.calls.empty());
    EXPECT_EQ(view.shown, QStringList{kp::MsgText(12)});
}

TEST_F(PresenceMassExit, ADatabaseFailureStopsTheRunAndIsShown) {
    // The trigger aborts only P3's close. All five stays stay open, so the rows closed before P3
    // are rolled back with it.
    kp::RawSql(kp::Db()).execute("CREATE TRIGGER no_close BEFORE UPDATE ON inout WHEN NEW.id = 'P3' BEGIN SELECT RAISE(ABORT, 'locked'); END");
    const kp::MassExitResult r = presence().MassExit(rows, false, view);
    EXPECT_EQ(r.closed, 0);
    ASSERT_EQ(view.shown.size(), 1);
    EXPECT_TRUE(view.shown[0].startsWith(kp::MsgText(30) + "\r\n"));
    EXPECT_TRUE(kptest::TodaysLog().contains("locked"));  // the screen says it in Japanese
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(stayOf(k), "|0") << "the batch is undone";
}

TEST_F(PresenceMassExit, AnsweredNoChangesNothing) {
    // Declining the MsgText(28) question returns ran false, closes nothing and shows nothing.
    view.answers = {false};
    EXPECT_FALSE(presence().MassExit(rows, true, view).ran);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(stayOf(k), "|0");
    EXPECT_TRUE(view.shown.isEmpty());
}

}  // namespace
