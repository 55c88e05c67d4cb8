// The login session and the departments an operator may see.
#include <gtest/gtest.h>

#include "main/data/Session.h"
#include "tests/support/Fixture.h"
#include "main/data/RawSql.h"

namespace {

class SessionTest : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        for (auto [code, name] : {std::pair{"D02", "Lab"}, {"D01", "Sales"}, {"D03", "Office"}})
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', ?, ?)",
                             {QString(code), QString(name)});
        for (const char* d : {"D03", "D01"})
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('DEPT', 'CLERK', ?, '')", {QString(d)});
    }
};

TEST_F(SessionTest, VisibleDepartmentsDenyByDefault) {
    struct Case {
        const char* login;
        bool all;
        QStringList codes;
    };
    const QStringList every{"D01", "D02", "D03"};
    for (const Case& c : {Case{"ADMIN", true, every}, Case{"admin", true, every}, Case{"Admin ", true, every},
                          Case{"CLERK", false, {"D01", "D03"}}, Case{"clerk", false, {"D01", "D03"}},
                          Case{"NODEPTS", false, {}}, Case{"", false, {}}}) {
        SCOPED_TRACE(c.login);
        const kp::Depts d = kp::VisibleDepartments(kp::Db(), c.login);
        EXPECT_EQ(d.all, c.all);
        EXPECT_EQ(d.codes, c.codes);
        EXPECT_EQ(d.names.size(), d.codes.size());
        // What a list of people shows under it: everybody, the departments' people, or nobody.
        const kp::Statement st = kp::GetSQL(kp::StmtPresentNow, d, "2026/04/01 09:00:00");
        EXPECT_EQ(st.text().contains("Dept IN"), !c.all);
    }
    kp::Session().LoginCode = "CLERK";
    EXPECT_EQ(kp::VisibleDepartments().names, (QStringList{"Sales", "Office"}));
    kp::EndSession();
    EXPECT_TRUE(kp::VisibleDepartments().codes.isEmpty());
}

// Every place that asks "is this the administrator" gets one answer: the code as the login holds
// it, in any letter case and with blanks around it, against the stored code however an older
// version stored it.
TEST_F(SessionTest, OneAnswerToIsThisTheAdministrator) {
    struct Case {
        const char *stored, *code;
        bool admin;
    };
    for (const Case& c : {Case{"ADMIN", "admin", true}, Case{"ADMIN", " Admin\t", true}, Case{" boss ", "BOSS", true},
                          Case{"boss", "\xe3\x80\x80" "boss", true},
                          Case{"ADMIN", "ADMINX", false}, Case{"ADMIN", "ADM IN", false}, Case{"", "", false},
                          Case{"  ", " ", false}, Case{"ADMIN", "", false}}) {
        SCOPED_TRACE(std::string(c.stored) + "/" + c.code);
        kp::RawSql(kp::Db()).execute("UPDATE Ini SET value1 = ? WHERE KEY1 = 'SYSTEM' AND KEY2 = 'PASSWORD'",
                                     {QString::fromUtf8(c.stored)});
        const QString code = QString::fromUtf8(c.code);
        EXPECT_EQ(kp::IsAdministratorCode(QString::fromUtf8(c.stored), code), c.admin);
        EXPECT_EQ(kp::IsAdministrator(kp::Db(), code), c.admin);
        EXPECT_EQ(kp::VisibleDepartments(kp::Db(), code).all, c.admin);
        kp::Session().LoginCode = kp::LoginCodeOf(code);
        EXPECT_EQ(kp::VisibleDepartments().all, c.admin);
    }
}

}  // namespace
