#pragma once
// A program folder with departments D01..D03, templates for D01, people in D01 and D02, and an
// operator CLERK who may see D02 only and NODEPT who may see no department.
#include "platform/text/cp932.h"
#include "tests/support/Fixture.h"
#include "tests/support/TableDump.h"
#include "main/data/RawSql.h"

namespace regtest {

class RegisterFixture : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        for (auto [code, name] : {std::pair{"D01", "Sales"}, {"D02", "Lab"}, {"D03", "Office"}})
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', ?, ?, '')",
                             {QString(code), QString(name)});
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('INFORMATION', 'TITLE', 't', 'D01')");
        for (const char* op : {"CLERK", "NODEPT"})
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', ?, ?)",
                             {QString(op), QString(20, '1')});
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('DEPT', 'CLERK', 'D02', '')");
        person("A001", "Alice Abe", "D01");
        person("B002", "Bob Brown", "D02");
        person("C003", "Carol Cho", QVariant());
    }
    void person(const QString& id, const QString& name, const QVariant& dept) {
        kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name, Dept, Sex, MailSend, stamp) VALUES (?, ?, ?, ?, ?, 0)",
                         {id, name, dept, kp::LabelText(21), kp::LabelText(183)});
    }
    QString field(const QString& id, const QString& column) const {
        const kp::Rows r = kp::RawSql(kp::Db()).query("SELECT " + column + " FROM personal WHERE ID = ?", {id});
        return r.empty() ? QStringLiteral("<none>") : r.text(0, 0);
    }
    // Every row and column of both tables, in stored order.
    static QString dump() { return kptest::DumpTables({"personal", "inout"}); }
    int people() const { return kp::RawSql(kp::Db()).query("SELECT ID FROM personal").size(); }
    // Today's daily log.
    QString log() const {
        QFile f(dir.filePath("kelvara" + now.toString("yyyyMMdd") + ".log"));
        return f.open(QIODevice::ReadOnly) ? kv::text::fromCp932(f.readAll()) : QString();
    }
};

}  // namespace regtest
