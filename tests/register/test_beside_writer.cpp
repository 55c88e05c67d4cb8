// The register's saves while another instance holds the database's write lock for 2 s: each
// waits for it and is saved, as it is when nothing else writes.
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "main/data/ListEntry.h"
#include "main/register/Departments.h"
#include "main/register/PeopleRegister.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/WriteLockHolder.h"
#include "main/data/RawSql.h"

using namespace std::chrono_literals;

namespace {

// Uses the fixture's folder, database, messages and field() lookup unchanged.
class RegisterBesideWriter : public regtest::RegisterFixture {};

TEST_F(RegisterBesideWriter, PeopleAndDepartmentSavesWaitForTheOtherWrite) {
    struct Case {
        const char* what;
        // save performs one write and returns its outcome; check then reads back what the write
        // should have stored.
        std::function<kp::Outcome()> save;
        QStringList messages;
        std::function<void()> check;
    };
    const auto fields = [](const QString& id, const QString& name) {
        kp::PersonFields f;
        f.id = id;
        f.name = name;
        f.department = "D01|Sales";
        return f;
    };
    const Case cases[] = {
        {"a new person",
         [&] {
             // Given in lower case yet checked as N100, so the save is expected to store the ID
             // upper-cased.
             kp::PersonFields f = fields("n100", "New Person");
             QString loaded = kp::LabelText(38);
             return kp::PeopleRegister(kp::Db()).Save(f, true, loaded);
         },
         {kp::MsgText(24)}, [&] { EXPECT_EQ(field("N100", "Name"), "New Person"); }},
        {"a person's card name changed",
         [&] {
             kp::PersonFields f = fields("A001", "Alice Card");
             QString loaded = "A001";
             return kp::PeopleRegister(kp::Db()).Save(f, false, loaded);
         },
         {kp::MsgText(24)}, [&] { EXPECT_EQ(field("A001", "Name"), "Alice Card"); }},
        {"a new department",
         [&] {
             // The callback answers true to whatever the update asks.
             return kp::Departments(kp::Db()).Update(kp::LabelText(38), "D09", "Gym", [](const QString&) { return true; });
         },
         {kp::MsgText(24)},
         [&] {
             // Reads the department straight from the Ini table: code in value1, name in value2,
             // under SYSTEM/DEPT.
             EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT value2 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT' AND value1 = 'D09'")
                           .text(0, 0), "Gym");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh holder for each case, so every save starts while the lock is held for 2000 ms.
        kptest::WriteLockHolder other(dir.filePath("data/kelvara.db"), 2000ms);
        QElapsedTimer waited;
        waited.start();
        const kp::Outcome o = c.save();
        // The bound sits 200 ms under the hold time as a margin for timing.
        EXPECT_GE(waited.elapsed(), 1800) << "it went ahead while the other instance was writing";
        EXPECT_EQ(o.messages, c.messages);
        EXPECT_TRUE(o.done);
        c.check();
    }
}

}  // namespace
