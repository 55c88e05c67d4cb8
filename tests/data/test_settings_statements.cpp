// Statements over Ini: settings, operators, departments.
#include "tests/support/Fixture.h"

#include "main/data/Catalogue.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/data/RawSql.h"

using kp::Db;
using kp::GetSQL;
using kp::Value;

namespace {

// Every test runs numbered statements from GetSQL against Db() through these helpers, so a test
// names a statement only by its number and its arguments.
class SettingsStatements : public kptest::ProgramFixture {
protected:
    // Builds statement n with up to four arguments, unused ones left as default Values, and
    // returns the rows it reads.
    kp::Rows q(int n, const Value& a = {}, const Value& b = {}, const Value& c = {}, const Value& d = {}) {
        return Db().query(GetSQL(n, a, b, c, d));
    }
    // Same as q for statements that write: the result is the count of rows changed, which the
    // tests compare with 0, 1 or 2.
    int x(int n, const Value& a = {}, const Value& b = {}, const Value& c = {}, const Value& d = {}) {
        return Db().execute(GetSQL(n, a, b, c, d));
    }
    // One column's text from every row, kept in the order the statement returned them, since the
    // comparisons below depend on that order.
    QStringList col(const kp::Rows& r, int c) {
        QStringList out;
        for (size_t i = 0; i < r.size(); ++i) out << r.text(i, c);
        return out;
    }
};

// Each reading number, run with "X" and "Y", must give exactly these column names in this order,
// whether or not any row matches.
TEST_F(SettingsStatements, EveryNumberRunsWithItsColumns) {
    struct Case {
        int number;
        QStringList columns;
    };
    const std::vector<Case> cases = {
        {-2, {"value1"}}, {-1, {"value1"}}, {0, {"value1"}},
        {2, {"KEY2", "value1", "value2"}}, {6, {"KEY2", "value1", "value2"}},
        {8, {"KEY1", "KEY2", "value1", "value2"}}, {81, {"KEY1", "KEY2", "value1", "value2"}},
        {82, {"KEY1", "KEY2", "value1", "value2"}}, {24, {"value2"}}, {34, {"value1"}}, {40, {"value1"}},
        {36, {"KEY1", "KEY2", "value1", "value2"}}, {28, {"KEY1", "KEY2", "value1", "value2", "note"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const kp::Rows r = q(c.number, "X", "Y");
        EXPECT_EQ(r.columns, c.columns);
    }
    // Writing statements whose keys match nothing report 0 rows and throw nothing.
    for (int n : {91, 10, 101, 11, 22, 23, 26, 27, 29}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(x(n, "NOPE", "NOPE", "NOPE", "NOPE"), 0);  // no row matches: nothing changes, no failure
    }
    // These numbers add a row rather than match one, so any arguments give exactly one new row.
    for (int n : {102, 21, 25, 30}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(x(n, "A", "B", "C", "D"), 1);
    }
}

// A number GetSQL does not know gives an empty statement, and running that throws DbError, so a
// wrong number cannot pass for a query that found nothing.
TEST_F(SettingsStatements, UnknownNumberGivesAnEmptyStatementThatFails) {
    for (int n : {54, 3000, -3, 1002}) {
        const kp::Statement s = GetSQL(n, "A");
        EXPECT_TRUE(s.isEmpty());
        EXPECT_THROW(Db().query(s), kp::DbError);
    }
}

// -1 reads the stored administrator code, 0 checks a code against it and 9 replaces it; -2 looks
// up operator rows, and the administrator's row there still holds ADMIN after the change.
TEST_F(SettingsStatements, AdminCodeChecksAndChange) {
    EXPECT_EQ(col(q(-1), 0), QStringList{"ADMIN"});
    EXPECT_EQ(q(0, "admin").size(), 1u);  // the database's comparison ignores case
    EXPECT_TRUE(q(0, "ADMIN2").empty());
    EXPECT_EQ(x(9, "NEW"), 1);
    EXPECT_EQ(col(q(-1), 0), QStringList{"NEW"});
    EXPECT_EQ(q(-2, "new").size(), 0u);  // the operator row keeps its code
    EXPECT_EQ(q(-2, "admin").size(), 1u);
}

// The whole life of an operator row: 21 adds it with its rights, 24 reads the rights, 22 changes
// them, 91 gives the row a new code and 23 removes it. The codes match in any letter case.
TEST_F(SettingsStatements, OperatorsAndTheirRights) {
    EXPECT_EQ(x(21, "op1", "0101"), 1);
    const kp::Rows row = kp::RawSql(Db()).query("SELECT KEY1, KEY2, value1, value2, note FROM Ini WHERE value1 = 'op1'");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row.text(0, 0), "SYSTEM");
    EXPECT_EQ(row.text(0, 1), "USER");
    EXPECT_EQ(row.text(0, 4), QString::fromUtf8("権限登録"));
    EXPECT_EQ(col(q(24, "OP1"), 0), QStringList{"0101"});  // login finds the row whatever the case
    EXPECT_EQ(x(22, "Op1", "1111"), 1);
    EXPECT_EQ(col(q(24, "op1"), 0), QStringList{"1111"});
    EXPECT_EQ(x(91, "op1", "OP2"), 1);  // old code typed in lower case renames the row
    EXPECT_TRUE(q(-2, "OP1").empty());
    EXPECT_EQ(col(q(-2, "op2"), 0), QStringList{"OP2"});
    EXPECT_EQ(x(23, "op2"), 1);
    EXPECT_TRUE(q(-2, "OP2").empty());
}

// 25 adds a department, 28 reads it (name in column 3, note in column 4), 26 renames it and 27
// removes it; the name goes in as an argument, so quotes in it come back unchanged.
TEST_F(SettingsStatements, DepartmentsKeepQuotesAndCodesIgnoreCase) {
    const QString name = QString::fromUtf8("O'Brien 営業\"部\"");
    EXPECT_EQ(x(25, "D01", name), 1);
    kp::Rows r = q(28, "d01");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.text(0, 3), name);
    EXPECT_EQ(r.text(0, 4), QString::fromUtf8("部門登録"));
    EXPECT_EQ(x(26, "d01", "x'y"), 1);
    EXPECT_EQ(q(28, "D01").text(0, 3), "x'y");
    EXPECT_EQ(x(27, "d01"), 1);
    EXPECT_TRUE(q(28, "D01").empty());
}

// 30 links an operator to a department. OP1 and op1 land under one KEY2 in any case, and 29
// removes both of those links while OP2's link stays.
TEST_F(SettingsStatements, OperatorDepartmentRows) {
    x(30, "OP1", "D01");
    x(30, "op1", "D02");
    x(30, "OP2", "D01");
    const kp::Rows r = kp::RawSql(Db()).query("SELECT value2, note FROM Ini WHERE KEY1 = 'DEPT' AND KEY2 = 'OP1'");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r.rows[0][0].toText(), "");
    EXPECT_FALSE(r.rows[0][0].isNull());
    EXPECT_EQ(x(29, "op1"), 2);
    EXPECT_EQ(kp::RawSql(Db()).query("SELECT * FROM Ini WHERE KEY1 = 'DEPT'").size(), 1u);
}

// 81 lists the SYSTEM/DEPT rows a login may see, with the codes in column 2 and ordered by code.
// Here the administrator is matched exactly, unlike the session's own check.
TEST_F(SettingsStatements, VisibleDepartments) {
    x(25, "D03", "Three");
    x(25, "D01", "One");
    x(25, "D02", "Two");
    x(21, "OP1", "1");
    x(30, "OP1", "D03");
    x(30, "OP1", "d01");
    x(21, "OP2", "1");
    struct Case {
        Value login;
        QStringList codes;
    };
    const std::vector<Case> cases = {
        {"ADMIN", {"D01", "D02", "D03"}},   // the administrator: every department, by code
        {"admin", {}},                      // exact comparison: lower case is an operator without rows
        {"OP1", {"D01", "D03"}},            // an operator: their own, by code
        {"op1", {"D01", "D03"}},
        {"OP2", {}},                        // no DEPT rows: nothing
        {Value(), {}},                      // no login code never gets the administrator branch
        {Value::null(), {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login.toText().toStdString());
        const kp::Rows r = q(81, c.login);
        EXPECT_EQ(col(r, 2), c.codes);
        for (size_t i = 0; i < r.size(); ++i) {  // department rows only; no other Ini row leaks
            EXPECT_EQ(r.text(i, 0), "SYSTEM");
            EXPECT_EQ(r.text(i, 1), "DEPT");
        }
    }
    // No administrator code stored: a blank login still sees no department it was not given.
    kp::RawSql(Db()).execute("UPDATE Ini SET value1 = NULL WHERE KEY1 = 'SYSTEM' AND KEY2 = 'PASSWORD'");
    // With the stored code NULL, an empty login still matches no administrator and gets nothing.
    EXPECT_TRUE(q(81, "").empty());
    EXPECT_EQ(col(q(81, "OP1"), 2), (QStringList{"D01", "D03"}));
}

// 102 adds an INFORMATION row with its department in value2; 82 reads the rows of one department.
TEST_F(SettingsStatements, InformationRowsByDepartment) {
    x(102, "INFORMATION", "TITLE", "dept title", "D01");
    x(102, "INFORMATION", "HONBUN", "dept body", "D01");
    // An empty department is not a null one.
    kp::RawSql(Db()).execute("UPDATE Ini SET value2 = NULL WHERE KEY1 = 'INFORMATION' AND KEY2 = 'MAIL'");
    kp::RawSql(Db()).execute("UPDATE Ini SET value2 = '' WHERE KEY1 = 'INFORMATION' AND KEY2 = 'MESSAGE'");
    // Every blank form (default, null, empty text) selects only the rows whose department is NULL,
    // so MESSAGE, set to '', is left out.
    for (const Value& blank : {Value(), Value::null(), Value("")}) {
        const kp::Rows r = q(82, blank);
        QStringList keys = col(r, 1);
        keys.sort();
        EXPECT_EQ(keys, (QStringList{"HONBUN", "MAIL", "TITLE"}));
    }
    QStringList keys = col(q(82, "d01"), 1);
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"HONBUN", "TITLE"}));
    // Column 2 holds value1, one per D01 row.
    EXPECT_EQ(col(q(82, "D01"), 2).size(), 2);

    // 101 sets value1 in the department's rows only, or in the null-department rows.
    EXPECT_EQ(x(101, "new dept title", "TITLE", "INFORMATION", "D01"), 1);
    // An empty department reaches the NULL-department row, not a row stored with ''.
    EXPECT_EQ(x(101, "new common title", "TITLE", "INFORMATION", ""), 1);
    // An unknown department changes nothing.
    EXPECT_EQ(x(101, "x", "TITLE", "INFORMATION", "D09"), 0);
    const kp::Rows t = kp::RawSql(Db()).query(
        "SELECT value1, value2 FROM Ini WHERE KEY1 = 'INFORMATION' AND KEY2 = 'TITLE' ORDER BY value2");
    // ORDER BY value2 puts the NULL row first, ahead of D01.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t.text(0, 0), "new common title");
    EXPECT_TRUE(t.rows[0][1].isNull());
    EXPECT_EQ(t.text(1, 0), "new dept title");
    EXPECT_EQ(t.text(1, 1), "D01");
}

// 10 sets value1 in every row of a KEY1/KEY2 pair (arguments: value, KEY2, KEY1), here the two
// rows added just above.
TEST_F(SettingsStatements, SetValuesInEveryRowOfAPair) {
    x(102, "TARGET", "00001", "Study");
    x(102, "TARGET", "00001", "Study2");
    EXPECT_EQ(x(10, 42, "00001", "target"), 2);  // a number is stored as its decimal text
    EXPECT_EQ(col(q(34, "00001"), 0), (QStringList{"42", "42"}));
    EXPECT_EQ(col(q(40, "00001"), 0), (QStringList{"42", "42"}));
    EXPECT_EQ(x(10, Value(), "00001", "TARGET"), 2);  // no value: the empty text, not null
    EXPECT_FALSE(kp::RawSql(Db()).query("SELECT value1 FROM Ini WHERE KEY2 = '00001'").rows[0][0].isNull());
    EXPECT_EQ(x(11, "it's", "00001", "TARGET"), 2);
    // 36 reads the whole row by KEY1 and KEY2; "target" matches TARGET, and the quote stored by 11
    // comes back as written.
    EXPECT_EQ(q(36, "target", "00001").text(0, 3), "it's");
    EXPECT_EQ(x(10, "v", "NOPE", "TARGET"), 0);
}

// The number 1 goes in as value1 and is stored as the text "1", which typeof confirms.
TEST_F(SettingsStatements, InsertSettingStoresTextsAndANullNote) {
    EXPECT_EQ(x(102, "MAIL", "HIDOUKI", 1), 1);
    const kp::Rows r = kp::RawSql(Db()).query("SELECT value1, value2, note, typeof(value1) FROM Ini WHERE KEY2 = 'HIDOUKI'");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.text(0, 0), "1");
    EXPECT_EQ(r.text(0, 3), "text");
    EXPECT_FALSE(r.rows[0][1].isNull());  // a value left out is the empty text
    EXPECT_TRUE(r.rows[0][2].isNull());
}

// 2 and 6 count the fixture's initial rows. The rows of 8 must already be in KEY2 order ignoring
// case, so sorting a copy that way leaves it unchanged.
TEST_F(SettingsStatements, LabelRowsAndSettingsOrder) {
    EXPECT_EQ(q(2).size(), 13u);
    EXPECT_EQ(q(6).size(), 6u);
    const QStringList keys = col(q(8), 1);
    QStringList sorted = keys;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(keys, sorted);
}

}  // namespace
