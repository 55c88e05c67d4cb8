// The rule that keeps a person to one open stay, as the start makes it (EnsureIndexes): on a file
// that already breaks it, and when an older version's IDs become one person's.
#include <gtest/gtest.h>

#include "main/data/Catalogue.h"
#include "main/data/RawSql.h"
#include "main/data/Schema.h"
#include "tests/support/Fixture.h"
#include "tests/support/TableDump.h"

namespace {

class OpenStays : public kptest::DatabaseFixture {
protected:
    // A file of a version that did not have the rule.
    void SetUp() override {
        DatabaseFixture::SetUp();
        kp::RawSql(db()).execute("DROP INDEX ux_inout_open");
    }
    void add(const QString& id, const char* in, const char* out = nullptr) {
        kp::RawSql(db()).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp) VALUES (?, ?, ?, 'Gate', 0)",
                                 {id, in, out ? QVariant(out) : QVariant()});
    }
    bool indexed() {
        return !kp::RawSql(db()).query("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'ux_inout_open'").empty();
    }
    QStringList named() { return kptest::TodaysLog().split("\r\n").filter(QString::fromUtf8("退室していない入室")); }
    static QString line(const QString& people) {
        return QString::fromUtf8("26/04/01 09:00:00 退室していない入室の記録が複数ある人がいるため、入室を1人1件に限る索引を"
                                 "作れませんでした（入退室の記録を直すと次の起動で作ります）: ") + people;
    }
};

// Each start names them, with the entry times of their open stays (IDs compared without letter
// case, as the column compares them), and changes nothing; the rule follows once they are put
// right, and from then on refuses a second open stay however the ID is spelled.
TEST_F(OpenStays, HeldTwiceAreNamedAtEachStartAndTheRuleFollowsOnceMended) {
    add("P07", "2026/03/31 09:00:00");
    add("P07", "2026/03/31 09:00:00");
    add("P05", "2026/03/31 05:12:00");
    add("p05", "2026/03/31 04:12:00");
    add("P01", "2026/03/31 08:00:00");
    add("P01", "2026/03/30 08:00:00", "2026/03/30 09:00:00");
    const QString before = kptest::DumpTables(db(), {"inout"});
    const QString both = line("p05: 2026/03/31 04:12:00 2026/03/31 05:12:00 / P07: 2026/03/31 09:00:00 2026/03/31 09:00:00");
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_NO_THROW(kp::EnsureIndexes(db()));
        EXPECT_EQ(named(), QStringList(start, both));
        EXPECT_FALSE(indexed());
        EXPECT_EQ(kptest::DumpTables(db(), {"inout"}).toStdString(), before.toStdString());
    }
    kp::RawSql(db()).execute("UPDATE inout SET out_date = '2026/03/31 10:00:00' WHERE rowid = "
                             "(SELECT min(rowid) FROM inout WHERE id = 'P07')");
    kp::RawSql(db()).execute("DELETE FROM inout WHERE in_date = '2026/03/31 04:12:00'");
    EXPECT_EQ(kp::EnsureOneOpenStay(db()), QStringList());
    EXPECT_TRUE(indexed());
    EXPECT_EQ(named().size(), 2);
    for (const char* id : {"P01", "p01", "P05", "p07"})
        EXPECT_THROW(add(id, "2026/03/31 11:00:00"), kp::DbError) << id;
    add("P02", "2026/03/31 11:00:00");
}

// An older version stored an open stay under the full-width spelling of an ID that has one: the
// start that brings it into its stored form keeps both, names them, and goes on.
TEST_F(OpenStays, IdsThatBecomeOnePersonsAreKeptAndNamed) {
    kp::EnsureIndexes(db());
    ASSERT_TRUE(indexed());
    add("P01", "2026/03/31 08:00:00");
    add(QString::fromUtf8("Ｐ０１"), "2026/03/31 08:30:00");
    EXPECT_NO_THROW(kp::EnsureIndexes(db()));
    EXPECT_EQ(named(), QStringList{line("P01: 2026/03/31 08:00:00 2026/03/31 08:30:00")});
    EXPECT_EQ(kp::RawSql(db()).query("SELECT 1 FROM inout WHERE id = 'P01' AND out_date IS NULL").size(), 2u);
    EXPECT_FALSE(indexed());
}

// A stays table declared by hand without the IDs' letter case ignored: the rule still ignores it.
TEST_F(OpenStays, IdsCompareWithoutLetterCaseWhateverTheTableDeclares) {
    kp::RawSql(db()).execute("DROP TABLE inout");
    kp::RawSql(db()).execute("CREATE TABLE inout (id TEXT, in_date TEXT, out_date TEXT, prace TEXT, stamp INTEGER, target TEXT)");
    add("P05", "2026/03/31 05:12:00");
    add("p05", "2026/03/31 04:12:00");
    EXPECT_EQ(kp::EnsureOneOpenStay(db()), QStringList{"p05: 2026/03/31 04:12:00 2026/03/31 05:12:00"});
    EXPECT_FALSE(indexed());
    kp::RawSql(db()).execute("DELETE FROM inout WHERE id = 'p05'");
    EXPECT_EQ(kp::EnsureOneOpenStay(db()), QStringList());
    EXPECT_TRUE(indexed());
    EXPECT_THROW(add("p05", "2026/03/31 11:00:00"), kp::DbError);
}

// A stay whose exit another tool wrote empty is open, to the rule as to every statement: an older
// file's indexes, which counted only a missing exit, are made anew at the start; one that holds
// such a pair keeps its older rule, names the pair, and gets the new one once it is mended.
TEST_F(OpenStays, AnEmptyExitIsOpenToTheRuleAsToTheStatements) {
    const auto definition = [this](const char* name) {
        const kp::Rows r = kp::RawSql(db()).query("SELECT sql FROM sqlite_master WHERE name = ?", {name});
        return r.empty() ? QString() : r.text(0, 0);
    };
    kp::RawSql(db()).execute("DROP INDEX ix_inout_present");
    kp::RawSql(db()).execute("CREATE INDEX ix_inout_present ON inout (out_date, in_date) WHERE out_date IS NULL");
    kp::RawSql(db()).execute("CREATE UNIQUE INDEX ux_inout_open ON inout (id COLLATE NOCASE) WHERE out_date IS NULL");
    add("P01", "2026/03/31 08:00:00", "");
    add("P01", "2026/03/31 09:00:00");  // the older rule lets it by
    EXPECT_NO_THROW(kp::EnsureIndexes(db()));
    EXPECT_EQ(named(), QStringList{line("P01: 2026/03/31 08:00:00 2026/03/31 09:00:00")});
    EXPECT_TRUE(definition("ux_inout_open").endsWith("WHERE out_date IS NULL")) << "the older rule is kept";
    EXPECT_THROW(add("p01", "2026/03/31 10:00:00"), kp::DbError);
    kp::RawSql(db()).execute("DELETE FROM inout WHERE in_date = '2026/03/31 09:00:00'");
    EXPECT_NO_THROW(kp::EnsureIndexes(db()));
    EXPECT_EQ(definition("ux_inout_open"),
              "CREATE UNIQUE INDEX ux_inout_open ON inout (id COLLATE NOCASE) WHERE " + kp::OpenStay());
    EXPECT_EQ(definition("ix_inout_present"),
              "CREATE INDEX ix_inout_present ON inout (ifnull(out_date, ''), in_date, out_date) WHERE " + kp::OpenStay());
    struct Case {
        const char* id;
        const char* first;   // the exit of the stay stored first: "" or none
        const char* second;  // that of a second open stay of the person
    };
    for (const Case& c : {Case{"P01", "", nullptr}, Case{"P02", nullptr, ""}, Case{"P03", "", ""}}) {
        SCOPED_TRACE(c.id);
        if (QString(c.id) != "P01") add(c.id, "2026/03/31 08:00:00", c.first);
        EXPECT_THROW(add(QString(c.id).toLower(), "2026/03/31 10:00:00", c.second), kp::DbError);
    }
    // Every statement reads the stays with an empty exit as open.
    const auto count = [this](const kp::Statement& st) { return db().query(st).size(); };
    EXPECT_EQ(db().query(kp::GetSQL(kp::StmtCountPresent)).text(0, 0), "3");
    EXPECT_EQ(count(kp::GetSQL(kp::StmtOpenStayOfPerson, "P01")), 1u);
    const QDateTime later(QDate(2026, 4, 30), QTime(9, 0));
    EXPECT_EQ(db().execute(kp::GetSQL(kp::StmtPurgeStays, kp::Moment{later}, "d", "-1")), 0);
    EXPECT_EQ(db().execute(kp::GetSQL(kp::StmtSetOut, kp::Moment{later}, "P01", "2026/03/31 08:00:00", 1)), 1);
    EXPECT_EQ(db().query(kp::GetSQL(kp::StmtCountPresent)).text(0, 0), "2");
}

}  // namespace
