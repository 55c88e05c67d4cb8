// Searching, inserting, changing, importing and deleting people.
#include "tests/data/CatalogueFixture.h"

#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/data/RawSql.h"
#include "main/data/Clock.h"

namespace cattest {
namespace {

using People = CatalogueTest;

// Quotes in the ID and name check that values are never read as SQL. The expected rows show how
// fields are stored: the ID upper-cased, "2001/2/3" as "2001/02/03", the department cut at its
// first bar to "D02", and the three flags stored as label texts.
kp::PersonFields screen() {
    return {.id = "c0de'1", .name = "O'Hara", .name2 = "Scarlett", .mail = "a@example.com;b@example.com",
            .birthday = "2001/2/3", .male = true, .address = "Tara", .tel = "01", .tel2 = "02", .memo1 = "m1",
            .memo2 = "m2", .memo3 = "m3", .memo4 = "12.5", .memo5 = "", .mailSend = true,
            .department = "D02|Lab|extra", .title = "Ms", .titleBefore = true, .points = "0"};
}

TEST_F(People, SearchByPartsAndDepartments) {
    // X1 has a null name, so it never appears below, even for an empty or null search.
    person("X1", Value::null(), "D01");  // no name: a contains match never finds a null
    const kp::Rows all = q(GetSQL(1, "", ""));
    EXPECT_EQ(sorted(col(all, 0)), (QStringList{"A001", "A002", "B100"}));
    // A listing has 20 columns, from "ID" to "stamp".
    EXPECT_EQ(all.columns.size(), 20);
    EXPECT_EQ(all.columns[0], "ID");
    EXPECT_EQ(all.columns[19], "stamp");
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all.text(i, 3), "");
    struct Case {
        Value id, name;
        std::optional<QStringList> depts;
        QStringList found;
    };
    // An ID or name is matched anywhere within the stored text, ignoring letter case. An empty
    // department list finds nobody, and a lone quote simply matches no ID.
    const std::vector<Case> cases = {
        {"a0", "", std::nullopt, {"A001", "A002"}},   // contains, letter case ignored
        {"01", "", std::nullopt, {"A001"}},
        {"", "o", std::nullopt, {"B100", "A002"}},
        {Value(), Value(), std::nullopt, {"A001", "A002", "B100"}},
        {"", "", QStringList{"D01"}, {"A001"}},
        {"", "", QStringList{"d01", "D02"}, {"A001", "A002"}},
        {"", "", QStringList{"D01", "x') or ('1'='1"}, {"A001"}},  // a code is only ever a value
        {"", "", QStringList{}, {}},
        {"'", "", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toText().toStdString() + "/" + c.name.toText().toStdString());
        // When departments are given, the Depts overload limits the search to those codes,
        // compared without letter case.
        const kp::Statement s = c.depts ? GetSQL(1, kp::Depts{*c.depts}, c.id, c.name) : GetSQL(1, c.id, c.name);
        EXPECT_EQ(sorted(col(q(s), 0)), sorted(c.found));
    }
    // A condition passed as raw SQL text is refused rather than run.
    EXPECT_THROW(GetSQL(1, "", "", "Dept in ('D01')"), kp::DbError);
}

TEST_F(People, CountById) {
    // The ID is counted without letter case, so "a001" finds A001; an unknown ID gives "0".
    EXPECT_EQ(q(GetSQL(4, "a001")).text(0, "cnt"), "1");
    EXPECT_EQ(q(GetSQL(4, "Z")).text(0, "cnt"), "0");
}

TEST_F(People, InsertFromTheScreen) {
    // Statement 5 inserts the screen's fields, 39 reads a person by ID and 4 counts them.
    ASSERT_EQ(x(GetSQL(5, screen())), 1);
    EXPECT_EQ(q(GetSQL(4, "C0DE'1")).text(0, "cnt"), "1");
    const kp::Rows r = q(GetSQL(39, "c0de'1"));
    ASSERT_EQ(r.size(), 1u);
    const QStringList expected = {"C0DE'1", "O'Hara", "Scarlett", "a@example.com;b@example.com", "2001/02/03",
                                  kp::LabelText(21), "Tara", "01", "02", "m1", "m2", "m3", "12.5", "",
                                  kp::LabelText(182), "D02", "Ms", kp::LabelText(184), "0"};
    for (int c = 0; c < 19; ++c) EXPECT_EQ(r.text(0, c), expected[c]) << c;
    // Column 13 is Memo5 and column 12 is Memo4; the screen's "12.5" is stored as a number.
    EXPECT_TRUE(r.rows[0][13].isNull());  // an empty number box stores null
    EXPECT_TRUE(r.rows[0][12].isNumber());

    kp::PersonFields f = screen();
    f.id = "new2";
    // Clearing birthday, Memo4 and department stores nulls, while the cleared name stays an empty
    // text. False flags store LabelText(16), LabelText(183) and an empty title position.
    f.birthday = f.memo4 = f.department = "";
    f.name = "";
    f.male = f.mailSend = f.titleBefore = false;
    f.points = "7";
    ASSERT_EQ(x(GetSQL(5, f)), 1);
    const kp::Rows n = q(GetSQL(39, "NEW2"));
    EXPECT_TRUE(n.rows[0][4].isNull());   // birthday
    EXPECT_TRUE(n.rows[0][12].isNull());  // Memo4
    EXPECT_TRUE(n.rows[0][15].isNull());  // Dept
    EXPECT_FALSE(n.rows[0][1].isNull());  // an empty text box is an empty text
    EXPECT_EQ(n.text(0, 5), kp::LabelText(16));
    EXPECT_EQ(n.text(0, 14), kp::LabelText(183));
    EXPECT_EQ(n.text(0, 17), "");
    EXPECT_EQ(n.text(0, 18), "7");
}

// Each spoiled field must make both insert (5) and update (7) throw while the statement is built.
// Only a bad birth date becomes a UserFailure with a worded reason; every other bad value gives a
// DbError.
TEST_F(People, ScreenValuesThatCannotBeStoredFailBeforeAnythingRuns) {
    struct Case {
        const char* what;
        std::function<void(kp::PersonFields&)> spoil;
        bool told;  // a failure the user is told in words (the field and the value)
    };
    const std::vector<Case> cases = {
        {"birth date", [](kp::PersonFields& f) { f.birthday = "2001/02/30"; }, true},
        {"birth date text", [](kp::PersonFields& f) { f.birthday = "yesterday"; }, true},
        {"Memo4", [](kp::PersonFields& f) { f.memo4 = "12a"; }, false},
        {"Memo5", [](kp::PersonFields& f) { f.memo5 = "x"; }, false},
        {"stamp", [](kp::PersonFields& f) { f.points = ""; }, false},
        {"department without bar", [](kp::PersonFields& f) { f.department = "D01 Sales"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kp::PersonFields f = screen();
        c.spoil(f);
        for (int number : {5, 7}) {
            if (c.told) {
                try {
                    GetSQL(number, f);
                    ADD_FAILURE() << number << " took " << f.birthday.toStdString();
                } catch (const kp::UserFailure& e) {
                    // The reason shown to the user starts with LabelText(19) and quotes the value,
                    // while what() gives the same fault in English with the statement number.
                    EXPECT_EQ(e.reason, kp::LabelText(19) + QString::fromUtf8("「%1」は日付ではありません。").arg(f.birthday));
                    EXPECT_EQ(std::string(e.what()), "statement " + std::to_string(number) + ": birth date \"" +
                                                         f.birthday.toStdString() + "\" is not a date");
                }
            } else {
                EXPECT_THROW(GetSQL(number, f), kp::DbError);
            }
        }
    }
    // Statement 5 cannot be built without the screen's fields, and statement 4 refuses to take
    // them.
    EXPECT_THROW(GetSQL(5), kp::DbError);  // the screen's statements need its fields
    EXPECT_THROW(GetSQL(4, screen()), kp::DbError);
}

TEST_F(People, UpdateFromTheScreenKeepsIdAndClearedDepartment) {
    kp::PersonFields f = screen();
    // The row is found without letter case, and the stored ID keeps its spelling "A001".
    f.id = "a001";  // found as typed, whatever the case
    f.department = "";
    ASSERT_EQ(x(GetSQL(7, f)), 1);
    kp::Rows r = q(GetSQL(39, "A001"));
    EXPECT_EQ(r.text(0, 0), "A001");
    EXPECT_EQ(r.text(0, 1), "O'Hara");
    EXPECT_EQ(r.text(0, 4), "2001/02/03");
    // A cleared department box leaves the stored department as it was, whereas a cleared Memo4
    // becomes null.
    EXPECT_EQ(r.text(0, 15), "D01");  // the cleared box keeps the department
    EXPECT_TRUE(r.rows[0][13].isNull());
    f.department = "D02|Lab";
    f.memo4 = "";
    ASSERT_EQ(x(GetSQL(7, f)), 1);
    r = q(GetSQL(39, "A001"));
    EXPECT_EQ(r.text(0, 15), "D02");
    EXPECT_TRUE(r.rows[0][12].isNull());
    f.id = "NOBODY";
    // An ID that matches nobody updates no row, and no error is thrown.
    EXPECT_EQ(x(GetSQL(7, f)), 0);
}

// Import statement 20 takes 19 values by position. Unlike the screen, every empty value is stored
// as null, even in a text column.
TEST_F(People, ImportRowByPosition) {
    std::vector<Value> row = {"IMP1", "Name 'q'", "", "", "1999/12/31", "F", "", "", "", "", "", "",
                              "3", "", "", "D01", "", "", "42"};
    ASSERT_EQ(x(GetSQL(20, row)), 1);
    const kp::Rows r = q(GetSQL(39, "imp1"));
    EXPECT_EQ(r.text(0, 1), "Name 'q'");
    EXPECT_EQ(r.text(0, 4), "1999/12/31");
    EXPECT_TRUE(r.rows[0][2].isNull());  // every empty value is null
    EXPECT_TRUE(r.rows[0][13].isNull());
    EXPECT_TRUE(r.rows[0][12].isNumber());
    EXPECT_EQ(r.text(0, 18), "42");

    row[0] = "IMP2";
    // A birth date carrying midnight is stored as the date alone. Any other time of day is refused
    // as a UserFailure.
    row[4] = "2000/01/02 00:00:00";  // a date written with its midnight
    EXPECT_EQ(x(GetSQL(20, row)), 1);
    EXPECT_EQ(q(GetSQL(39, "IMP2")).text(0, 4), "2000/01/02");
    row[4] = "2000/01/02 10:00:00";
    EXPECT_THROW(GetSQL(20, row), kp::UserFailure);
    row[4] = "";
    // A points value that is not a number, or a row one value short, fails with a DbError.
    row[18] = "many";
    EXPECT_THROW(GetSQL(20, row), kp::DbError);
    row.pop_back();
    EXPECT_THROW(GetSQL(20, row), kp::DbError);
}

// Statement 15 removes only the person. The stay from `stay` is still listed by statement 12, and
// the message written by statement 50 remains in MsgTable.
TEST_F(People, DeleteLeavesStaysAndMessages) {
    stay("A001", "2026/04/01 08:00:00");
    x(GetSQL(50, kp::Moment{kp::Now()}, "A001", "hi", 12));
    EXPECT_EQ(x(GetSQL(15, "a001")), 1);
    EXPECT_TRUE(q(GetSQL(39, "A001")).empty());
    EXPECT_EQ(q(GetSQL(12, "A001")).size(), 1u);
    EXPECT_EQ(kp::RawSql(Db()).query("SELECT * FROM MsgTable").size(), 1u);
}

}  // namespace
}  // namespace cattest
