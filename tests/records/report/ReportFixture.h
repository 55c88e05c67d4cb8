/*
 * Test fixture for the stay report that seeds each test with departments D01 and D02, three people
 * and the administrator logged in. The helpers write rows straight into personal, inout and leave
 * with fixed defaults, and operatorWithDepts replaces the logged-in operator. report() and run()
 * read Session().LoginCode each time they are called, so any change of operator has to come before
 * them.
 */
#pragma once
// A small register for the report: two departments, people in them, one without, and helpers to
// add stays, absences and operators.
#include "tests/support/Fixture.h"
#include "tests/support/QtPrint.h"

#include "main/data/Catalogue.h"
#include "main/data/Session.h"
#include "main/records/report/StayReport.h"
#include "main/data/RawSql.h"

namespace reporttest {

using kp::Db;
using kp::GetSQL;
using kp::Value;

class ReportTest : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        Db().execute(GetSQL(kp::StmtInsertDept, "D01", QString::fromUtf8("営業")));
        Db().execute(GetSQL(kp::StmtInsertDept, "D02", QString::fromUtf8("研究")));
        person("A001", QString::fromUtf8("山田太郎"), "D01");
        // The comma is part of the stored name value itself.
        person("A002", QString::fromUtf8("佐藤,花子"), "D02");
        person("B100", "Carol", Value::null());  // no department: never reported
        // Every test starts as kAdmin, and operatorWithDepts is the only helper here that changes
        // the login.
        kp::Session().LoginCode = kAdmin;
    }

    // Memo1 to Memo3 take the ID plus -m1 to -m3, so each memo column can be told apart in a
    // report (A001-m1, A001-m3), while Memo4 and Memo5 are fixed at 4 and 5.
    void person(const QString& id, const QString& name, const Value& dept) {
        kp::RawSql(Db()).execute("INSERT INTO personal (ID, Name, Dept, stamp, Memo1, Memo2, Memo3, Memo4, Memo5) "
                     "VALUES (?, ?, ?, 0, ?, ?, ?, 4, 5)",
                     {id, name, dept.toVariant(), id + "-m1", id + "-m2", id + "-m3"});
    }
    // With the defaults the stay has no out_date, stamp 3, place Hall and target Study; a stamp of
    // 2 passed here appears as 2 in the grid's column 7.
    void stay(const QString& id, const QString& in, const Value& out = Value::null(), const Value& stamp = 3,
              const QString& place = "Hall", const QString& target = "Study") {
        kp::RawSql(Db()).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, ?, ?, ?, ?, ?)",
                     {id, in, out.toVariant(), place, stamp.toVariant(), target});
    }
    // The in_date, leave start and leave end are all the same in, so it matches a stay added with
    // that in time; minutes go to leave_time.
    void absence(const QString& id, const QString& in, int minutes) {
        kp::RawSql(Db()).execute("INSERT INTO leave (id, in_date, leave_in_date, leave_out_date, leave_time) VALUES (?, ?, ?, ?, ?)",
                     {id, in, in, in, minutes});
    }
    // An empty depts list leaves the operator with no department rows at all, and the login then
    // moves to code.
    void operatorWithDepts(const QString& code, const QStringList& depts) {
        Db().execute(GetSQL(kp::StmtInsertUser, Value(code), Value(QString(20, '1'))));
        for (const QString& d : depts) Db().execute(GetSQL(kp::StmtInsertUserDept, Value(code), Value(d)));
        kp::Session().LoginCode = code;
    }

    kp::ReportRequest period(const QString& from, const QString& to) {
        kp::ReportRequest r;
        r.fields.firstDay = from;
        r.fields.lastDay = to;
        return r;
    }
    // The report as the logged-in operator's screen makes it.
    kp::StayReport report() { return kp::StayReport(Db(), kp::Session().LoginCode); }
    kp::ReportTable run(const kp::ReportRequest& r) {
        kp::ReportTable t;
        report().build(r, t);
        return t;
    }
    // QStringList::value returns an empty string for a row shorter than c+1, so short rows still
    // add one entry each.
    static QStringList column(const kp::ReportTable& t, int c) {
        QStringList out;
        for (const QStringList& row : t.rows) out << row.value(c);
        return out;
    }
};

}  // namespace reporttest
