// The operators screen's rules and changes, without a screen.
#include <gtest/gtest.h>

#include "main/operators/OperatorRules.h"
#include "tests/support/Fixture.h"
#include "main/data/RawSql.h"

namespace {

using Answer = kp::OperatorRules::Answer;

// Each test starts from the DatabaseFixture database plus two department rows, D01 and D02, stored
// under SYSTEM/DEPT; Departments() is later expected to count exactly these two.
class OperatorRulesTest : public kptest::DatabaseFixture {
protected:
    void SetUp() override {
        DatabaseFixture::SetUp();
        // The marker stands for a new operator that has not been saved yet: tests pass it as the
        // chosen entry to mean "new", and as a code to check that it is refused.
        marker = kp::OperatorRules::NewMarker().toUpper();
        for (const char* code : {"D01", "D02"})
            kp::RawSql(db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', ?, 'x')", {QString(code)});
    }
    QString rightsOf(const QString& code) {
        const kp::Rows r = kp::RawSql(db()).query(
            "SELECT value2 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'USER' AND value1 = ?", {code});
        return r.empty() ? QStringLiteral("<none>") : r.text(0, 0);
    }
    // Department rows are keyed by the operator code in KEY2, with the department in value1;
    // sorting makes the comparisons independent of insert order.
    QStringList deptsOf(const QString& code) {
        const kp::Rows r = kp::RawSql(db()).query("SELECT value1 FROM Ini WHERE KEY1 = 'DEPT' AND KEY2 = ? ORDER BY value1", {code});
        QStringList out;
        for (size_t i = 0; i < r.size(); ++i) out << r.text(i, 0);
        return out;
    }
    QString marker;
    const kp::Rights people{QStringLiteral("11111111111000000000")};   // position 11: needs departments
    const kp::Rights station{QStringLiteral("11111100000000000000")};  // no department screen
    kp::OperatorRules rules() { return kp::OperatorRules(db()); }
};

// CLERK is saved once with people rights and both departments. Each case below passes station
// rights and D01, so any refused case that still wrote something would change CLERK's stored
// rights or departments.
TEST_F(OperatorRulesTest, SaveAnswers) {
    EXPECT_EQ(rules().Save(marker, "CLERK", people, {"D01", "D02"}), Answer::Saved);
    EXPECT_EQ(rightsOf("CLERK"), people.text());
    EXPECT_EQ(deptsOf("CLERK"), (QStringList{"D01", "D02"}));

    struct Case {
        const char* name;
        std::optional<QString> chosen;
        QString code;
        Answer answer;
    };
    // Both std::nullopt and an empty chosen entry count as nothing chosen. A code is trimmed
    // before the taken check, so "CLERK " collides with CLERK. Control and zero-width characters
    // are unusable. Choosing CLERK while typing OTHER is refused rather than treated as a rename.
    for (const Case& c : {Case{"nothing chosen", std::nullopt, "CLERK", Answer::NothingChosen},
                          Case{"header chosen", QString(), "CLERK", Answer::NothingChosen},
                          Case{"marker left in the field", marker, marker, Answer::Nothing},
                          Case{"new without a code", marker, "", Answer::MissingCode},
                          Case{"new code taken", marker, "CLERK", Answer::CodeTaken},
                          Case{"new code of blanks", marker, "  ", Answer::MissingCode},
                          Case{"new code taken, with a trailing blank", marker, "CLERK ", Answer::CodeTaken},
                          Case{"new code with ESC", marker, "A\x1b", Answer::CodeUnusable},
                          Case{"new code with a zero-width space", marker, QString("B") + QChar(0x200B), Answer::CodeUnusable},
                          Case{"code changed", QString("CLERK"), "OTHER", Answer::CodeChanged}}) {
        EXPECT_EQ(rules().Save(c.chosen, c.code, station, {"D01"}), c.answer) << c.name;
        EXPECT_EQ(rightsOf("CLERK"), people.text()) << c.name;
        EXPECT_EQ(deptsOf("CLERK"), (QStringList{"D01", "D02"})) << c.name;
    }
    // A code is stored without the blanks around it.
    EXPECT_EQ(rules().Save(marker, "A B ", station, {}), Answer::Saved);
    // Only the outer blanks are dropped, so "A B " is stored as "A B" and the inner blank is kept.
    EXPECT_EQ(rightsOf("A B"), station.text());
    EXPECT_EQ(rightsOf("A B "), "<none>");
    // The message names the bad character by its code point and uses the field label taken from
    // LabelText(3).
    EXPECT_EQ(kp::OperatorRules::CodeProblem("A\x1b"),
              QString::fromUtf8("「%1」に使えない文字（U+001B）が含まれています。").arg(kp::LabelText(3)));
    // Without a department right the operator keeps no departments.
    EXPECT_EQ(rules().Save(QString("CLERK"), "CLERK", station, {"D01"}), Answer::Saved);
    EXPECT_EQ(rightsOf("CLERK"), station.text());
    EXPECT_TRUE(deptsOf("CLERK").isEmpty());
}

// The test clears the leftover department rows by hand, so any DEPT row found afterwards could
// only have been written by the Save to the deleted operator.
TEST_F(OperatorRulesTest, SaveAfterDeleteStoresNothing) {
    ASSERT_EQ(rules().Save(marker, "CLERK", people, {"D01"}), Answer::Saved);
    EXPECT_EQ(rules().CheckDelete(QString("CLERK"), "CLERK"), Answer::AskDelete);
    EXPECT_EQ(rules().CheckDelete(marker, marker), Answer::NewCannotBeDeleted);
    EXPECT_EQ(rules().Delete("CLERK"), Answer::Deleted);
    EXPECT_EQ(deptsOf("CLERK"), QStringList{"D01"});  // a delete leaves the department rows
    kp::RawSql(db()).execute("DELETE FROM Ini WHERE KEY1 = 'DEPT'");

    // Saving to a code whose USER row no longer exists answers Gone instead of creating the
    // operator again.
    EXPECT_EQ(rules().Save(QString("CLERK"), "CLERK", people, {"D02"}), Answer::Gone);
    EXPECT_EQ(rightsOf("CLERK"), "<none>");
    EXPECT_TRUE(deptsOf("CLERK").isEmpty());  // no orphan department row
    EXPECT_EQ(rules().Delete("CLERK"), Answer::Gone);
}

// The trigger aborts only the insert of D02. The save must throw, and both the rights update and
// the department rewrite must be rolled back together.
TEST_F(OperatorRulesTest, SaveIsOneTransaction) {
    ASSERT_EQ(rules().Save(marker, "CLERK", people, {"D01"}), Answer::Saved);
    // The second department row is refused: nothing of the save may stay.
    kp::RawSql(db()).execute("CREATE TRIGGER refuse BEFORE INSERT ON Ini WHEN NEW.KEY1 = 'DEPT' AND NEW.value1 = 'D02' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // This value has 13 leading ones where people has 11, so a rights update that survived the
    // abort would show in rightsOf.
    const kp::Rights more{QStringLiteral("11111111111110000000")};
    EXPECT_THROW(rules().Save(QString("CLERK"), "CLERK", more, {"D01", "D02"}), kp::DbError);
    EXPECT_EQ(rightsOf("CLERK"), people.text());
    EXPECT_EQ(deptsOf("CLERK"), QStringList{"D01"});
    // For a new operator, the USER row must not outlive the failed department insert.
    EXPECT_THROW(rules().Save(marker, "NEWBIE", people, {"D02"}), kp::DbError);
    EXPECT_EQ(rightsOf("NEWBIE"), "<none>");
}

// The administrator's stored rights are set to '0'. Load still returns '0' as read, but afterwards
// the table holds twenty '1's, so Load rewrites that row. A list size of 1 means kAdmin is the
// fixture's only operator.
TEST_F(OperatorRulesTest, LoadGivesTheAdministratorEveryRight) {
    kp::RawSql(db()).execute("UPDATE Ini SET value2 = '0' WHERE KEY1 = 'SYSTEM' AND KEY2 = 'USER' AND value1 = ?", {QString(kAdmin)});
    const auto list = rules().Load();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].rights.text(), QString(20, '0'));  // shown as read
    EXPECT_EQ(rightsOf(kAdmin), QString(20, '1'));
    EXPECT_TRUE(rules().IsAdministrator(kAdmin));
    EXPECT_FALSE(rules().IsAdministrator("CLERK"));
    EXPECT_EQ(rules().Departments().size(), 2u);
}

}  // namespace
