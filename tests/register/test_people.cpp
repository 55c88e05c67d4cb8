// The register's rules without a screen: who sees whom, saving and deleting a person in the order
// of their checks, and the departments' update button.
#include <gtest/gtest.h>

#include "main/data/FieldText.h"
#include "main/register/Departments.h"
#include "main/register/PeopleRegister.h"
#include "tests/register/RegisterFixture.h"
#include "tests/support/QtPrint.h"
#include "main/data/RawSql.h"

namespace {

using People = regtest::RegisterFixture;

// Collects and sorts the first column, the ID, of each row, so cases compare who was found
// whatever order Search returns.
QStringList ids(const std::vector<QStringList>& rows) {
    QStringList out;
    for (const QStringList& r : rows) out << r[0];
    out.sort();
    return out;
}

TEST_F(People, WhoSeesWhom) {
    // Z009's department is not registered; C003 has none. No list of departments holds them: the
    // administrator finds them by the search's own entry for them.
    kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name, Dept, stamp) VALUES ('Z009', 'Zed', 'D09', 0)");
    // selected holds the department codes picked in the list, and unlisted asks for people outside
    // every listed department. entries is the list the login is offered, and found is the sorted
    // IDs that empty keys return.
    struct Case {
        const char* login;
        QStringList selected;
        bool unlisted;
        QStringList entries;
        QStringList found;
    };
    // Logins match ADMIN in any case, and picked codes match in any case ("d01" finds A001). For
    // the administrator the unlisted flag adds C003 and Z009 to what the codes find; for CLERK it
    // adds nothing. A code outside the login's own list finds nobody rather than everybody, and an
    // empty login sees nothing.
    const Case cases[] = {
        {"ADMIN", {}, false, {"D01|Sales", "D02|Lab", "D03|Office"}, {"A001", "B002"}},
        {"admin", {}, false, {"D01|Sales", "D02|Lab", "D03|Office"}, {"A001", "B002"}},
        {"Admin", {"D02", "D03"}, false, {"D01|Sales", "D02|Lab", "D03|Office"}, {"B002"}},
        {"ADMIN", {}, true, {"D01|Sales", "D02|Lab", "D03|Office"}, {"C003", "Z009"}},
        {"ADMIN", {"d01"}, true, {"D01|Sales", "D02|Lab", "D03|Office"}, {"A001", "C003", "Z009"}},
        {"CLERK", {}, false, {"D02|Lab"}, {"B002"}},
        {"CLERK", {}, true, {"D02|Lab"}, {"B002"}},  // not the operator's to find
        {"clerk", {"D01"}, false, {"D02|Lab"}, {}},  // a code not listed widens nothing
        {"NODEPT", {}, false, {}, {}},
        {"NODEPT", {}, true, {}, {}},
        {"", {}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + (c.unlisted ? " with the unlisted" : ""));
        kp::PeopleRegister reg(kp::Db());
        // Each case builds its own register and loads the login's departments before searching,
        // since Search returns only people those entries allow.
        reg.LoadDepartments(c.login);
        EXPECT_EQ(reg.DeptEntries(), c.entries);
        // Only an ADMIN login, in any letter case, is offered the unlisted entry.
        EXPECT_EQ(reg.OffersUnlisted(), QString(c.login).toUpper() == "ADMIN");
        // Empty ID and name keys match everybody the departments allow.
        EXPECT_EQ(ids(reg.Search("", "", c.selected, c.unlisted)), c.found);
    }
}

TEST_F(People, SearchMatchesKeysAnywhereAndNamesDepartmentsInOneRow) {
    // A001 gets a birthday, a sex word the register does not know and two label texts in the
    // MailSend and bora columns, to see how a row shows each.
    kp::RawSql(kp::Db()).execute("UPDATE personal SET Birthday = '1999/12/31', Sex = 'x', MailSend = ?, bora = ? WHERE ID = 'A001'",
                     {kp::LabelText(182), kp::LabelText(184)});
    kp::PeopleRegister reg(kp::Db());
    reg.LoadDepartments("ADMIN");
    // Keys match anywhere in the value: "00" is inside both IDs, and the name key matches without
    // regard to case. Given both keys, a row must match each.
    EXPECT_EQ(ids(reg.Search("00", "", {})), QStringList({"A001", "B002"}));
    EXPECT_EQ(ids(reg.Search("", "b", {})), QStringList({"A001", "B002"}));
    EXPECT_EQ(ids(reg.Search("b0", "BROWN", {})), QStringList({"B002"}));
    // The ID key is spelt as IDs are stored: full-width letters and digits, blanks around it.
    for (const QString& key : {QString::fromUtf8("ｂ０"), QString::fromUtf8("Ｂ００２"), QString(" b002 ")})
        EXPECT_EQ(ids(reg.Search(key, "", {})), QStringList({"B002"})) << key.toStdString();
    const std::vector<QStringList> rows = reg.Search("A001", "", {});
    ASSERT_EQ(rows.size(), 1u);
    const QStringList& r = rows[0];
    // A row has 20 columns: code and department name at 2 and 3, birthday as stored at 6, a sex
    // word at 7, and the two label texts passed through at 16 and 18.
    ASSERT_EQ(r.size(), 20);
    EXPECT_EQ(r[2], "D01");
    EXPECT_EQ(r[3], "Sales");
    EXPECT_EQ(r[6], "1999/12/31");
    EXPECT_EQ(r[7], kp::LabelText(16));  // an unknown sex word shows the second word
    EXPECT_EQ(r[16], kp::LabelText(182));
    EXPECT_EQ(r[18], kp::LabelText(184));
    // A person with no department, found through the unlisted flag, shows an empty department
    // name.
    EXPECT_EQ(reg.Search("C003", "", {}, true)[0][3], "");
}

// One table for the register and delete buttons: each case starts from the same fields and
// changes what it names; the messages come in the order the checks run.
QString title(int column) { return kp::PeopleRegister::Titles()[column]; }
// Builds a refusal as the heading message, a CRLF and the problem, the form that every length and
// character refusal below takes.
QString refusal(const QString& problem) { return kp::MsgText(31) + "\r\n" + problem; }

TEST_F(People, SaveChecksInOrder) {
    // The notice Save gives before it saves a person into D02, the department without templates.
    const QString notice = QStringLiteral("Lab ") + kp::MsgText(33);
    // Each refusal names the field by its caption and what it takes.
    const QString required = kp::MsgText(0) + "\r\n";
    const QString badBirthday = kp::MsgText(22) + "\r\n「生年月日」には実在する日付を yyyy/mm/dd の形で入力してください。";
    // change edits the shared starting fields. messages lists every message Save returns, in
    // order, and done says whether it stored the person.
    struct Case {
        const char* what;
        bool newRecord;
        QString loaded;
        std::function<void(kp::PersonFields&)> change;
        QStringList messages;
        bool done;
    };
    // The order shows in the cases: a wanted mail without an address is named before the missing
    // ID, and memo 4 is named while memo 5 is also bad. The address's own check names a line break
    // before the general character check would. An impossible day such as 2024/2/30 is refused,
    // never clamped.
    const std::vector<Case> cases = {
        {"new, saved", true, "", [](auto&) {}, {kp::MsgText(24)}, true},
        {"new, ID known in another case", true, "", [](auto& f) { f.id = "a001"; }, {kp::MsgText(11)}, false},
        {"edit, typed ID differs", false, "A001", [](auto& f) { f.id = "A002"; }, {kp::MsgText(29)}, false},
        {"no templates: told, then saved", true, "", [](auto& f) { f.department = "D02|Lab"; },
         {notice, kp::MsgText(24)}, true},
        {"mail wanted without address before ID", true, "", [](auto& f) { f.mailSend = true; f.id.clear(); },
         {required + "「メールアドレス」を入力してください。"}, false},
        {"no ID", true, "", [](auto& f) { f.id.clear(); }, {required + "「ID」を入力してください。"}, false},
        {"no name", true, "", [](auto& f) { f.name.clear(); }, {required + "「氏名」を入力してください。"}, false},
        {"no department (its templates exist)", true, "", [](auto& f) { f.department.clear(); },
         {required + "「グループ」を選択してください。"}, false},
        {"mail address with a line break", true, "", [](auto& f) { f.mail = "a@b.test\r\nx"; },
         {kp::MsgText(31) + "\r\n「メールアドレス」には使えないアドレスがあります（メールアドレスに改行が含まれています: a@b.test??x）。"},
         false},
        {"birthday 2024/13/01", true, "", [](auto& f) { f.birthday = "2024/13/01"; }, {badBirthday}, false},
        {"birthday clamped 2024/2/30", true, "", [](auto& f) { f.birthday = "2024/2/30"; }, {badBirthday}, false},
        {"memo 4 abc", true, "", [](auto& f) { f.memo4 = "abc"; f.memo5 = "x"; },
         {kp::LabelText(30) + " " + kp::MsgText(21)}, false},
        {"memo 5 abc", true, "", [](auto& f) { f.memo5 = "abc"; }, {kp::LabelText(31) + " " + kp::MsgText(21)}, false},
        {"memo 4 that reads back longer than its box", true, "", [](auto& f) { f.memo4 = ".123456789"; },
         {kp::LabelText(30) + "には10文字までの数値を入力してください。"}, false},
        {"memo 5 of ten characters", true, "", [](auto& f) { f.memo5 = "-0.1234567"; }, {kp::MsgText(24)}, true},
        // Characters that hide or reorder text, and values longer than their boxes, by field.
        {"NUL in the name", true, "", [](auto& f) { f.name = QString("Ab") + QChar(0) + "c"; },
         {refusal(kp::UnusableCharacterText(title(kp::PeopleRegister::ColName), 0))}, false},
        {"ESC in the reading", true, "", [](auto& f) { f.name2 = "\x1b[31m"; },
         {refusal(kp::UnusableCharacterText(title(kp::PeopleRegister::ColName2), 0x1b))}, false},
        {"BEL in the title", true, "", [](auto& f) { f.title = "\a"; },
         {refusal(kp::UnusableCharacterText(title(kp::PeopleRegister::ColTitle), 7))}, false},
        {"DEL in memo 1", true, "", [](auto& f) { f.memo1 = "a\x7f"; },
         {refusal(kp::UnusableCharacterText(title(kp::PeopleRegister::ColMemo1), 0x7f))}, false},
        {"C1 control in the telephone", true, "", [](auto& f) { f.tel = QString("03") + QChar(0x85); },
         {refusal(kp::UnusableCharacterText(title(kp::PeopleRegister::ColTel), 0x85))}, false},
        {"zero-width space after the ID", true, "", [](auto& f) { f.id = QString("H004") + QChar(0x200B); },
         {refusal(kp::UnusableCharacterText(title(kp::PeopleRegister::ColID), 0x200B))}, false},
        {"right-to-left override in the address", true, "", [](auto& f) { f.address = QChar(0x202E) + QString("Tokyo"); },
         {refusal(kp::UnusableCharacterText(title(kp::PeopleRegister::ColAddr), 0x202E))}, false},
        {"line break in the mail address", true, "", [](auto& f) { f.mail = "a@example.com\nb"; },
         // The address's own check speaks first: it names the address as well as the break.
         {kp::MsgText(31) + "\r\n「メールアドレス」には使えないアドレスがあります（メールアドレスに改行が含まれています: a@example.com?b）。"}, false},
        {"address longer than its box", true, "", [](auto& f) { f.address = QString(256, QChar(0x3042)); },
         {refusal(kp::TooLongText(title(kp::PeopleRegister::ColAddr), 255, 256))}, false},
        {"address of a box's worth", true, "", [](auto& f) { f.address = QString(255, QChar(0x3042)); },
         {kp::MsgText(24)}, true},
        {"ID of blanks only", true, "", [](auto& f) { f.id = QString(" ") + QChar(0x3000); }, {kp::MsgText(0) + "\r\n「ID」を入力してください。"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New-record cases all use n100, stored as N100, so the row a saved case leaves is removed
        // first; otherwise the next case would meet a known ID.
        kp::RawSql(kp::Db()).execute("DELETE FROM personal WHERE ID = 'N100'");
        kp::PersonFields f;
        // The starting fields pass every check: "2024.1.5" is a real date, "12abc" reads as 12,
        // and "0.5" is a number.
        f.id = c.newRecord ? "n100" : "A001";
        f.name = "New Person";
        f.department = "D01|Sales";
        f.birthday = "2024.1.5";
        f.memo4 = "12abc";
        f.memo5 = "0.5";
        c.change(f);
        // loaded is copied per case because Save takes it by reference and can rewrite it, as the
        // next test shows.
        QString loaded = c.loaded;
        const int before = people();
        kp::PeopleRegister reg(kp::Db());
        const kp::Outcome o = reg.Save(f, c.newRecord, loaded);
        EXPECT_EQ(o.messages, c.messages);
        EXPECT_EQ(o.done, c.done);
        // The count rises by one only for a new person that was saved; an update or a refusal
        // leaves it as it was.
        EXPECT_EQ(people(), before + (c.done && c.newRecord ? 1 : 0));
    }
}

// A birthday is read as a date typed alone; a blank one is none, stored empty.
TEST(PeopleBirthday, StoredAsYearMonthDayBlankIsNoneAndNoRealDateIsRefused) {
    // Dots, a one-digit month and day, and a two-digit year are accepted: 99 becomes 1999, and the
    // result is yyyy/MM/dd.
    EXPECT_EQ(kp::NormalizeBirthday("2024.1.5"), QString("2024/01/05"));
    EXPECT_EQ(kp::NormalizeBirthday("99/12/31"), QString("1999/12/31"));
    EXPECT_EQ(kp::NormalizeBirthday(""), QString(""));
    // Blanks alone, ASCII or full-width, count as no birthday and are stored empty.
    EXPECT_EQ(kp::NormalizeBirthday(QString::fromUtf8(" 　")), QString(""));
    // An impossible date gives nullopt instead of a clamped day.
    EXPECT_EQ(kp::NormalizeBirthday("2024/2/30"), std::nullopt);
    EXPECT_EQ(kp::NormalizeBirthday("2024/13/01"), std::nullopt);
}

TEST_F(People, SaveStoresNormalFormsAndASecondSaveUpdates) {
    kp::PeopleRegister reg(kp::Db());
    kp::PersonFields f;
    f.id = "n100";
    f.name = "New";
    f.department = "D01|Sales";
    f.birthday = "99.12.31";
    f.memo4 = "";
    f.memo5 = "0.5";
    QString loaded = kp::LabelText(38);
    // The marker label stands for a new person. On success, Save writes the stored ID back into
    // loaded and each normalized value back into f.
    ASSERT_TRUE(reg.Save(f, true, loaded).done);
    EXPECT_EQ(loaded, "N100");
    EXPECT_EQ(f.id, "N100");
    EXPECT_EQ(f.birthday, "1999/12/31");
    // An empty memo 4 is stored as "0", as NumCheck does with an empty value and no default.
    EXPECT_EQ(f.memo4, "0");
    EXPECT_EQ(f.memo5, "0.5");
    EXPECT_EQ(field("N100", "Birthday"), "1999/12/31");
    EXPECT_EQ(field("N100", "Memo4"), "0");
    // A newly stored row starts with stamp 0.
    EXPECT_EQ(field("N100", "stamp"), "0");
    f.name = "Renamed";
    f.department.clear();  // on update an empty department box keeps the stored one... but is refused first
    EXPECT_EQ(reg.Save(f, false, loaded).messages.last(), kp::MissingFieldText(kp::LabelText(2), true));
    f.department = "D03|Office";
    ASSERT_TRUE(reg.Save(f, false, loaded).done);
    EXPECT_EQ(field("N100", "Name"), "Renamed");
    EXPECT_EQ(field("N100", "Dept"), "D03");
    // A001, B002, C003 and N100; the update added nobody.
    EXPECT_EQ(people(), 4);

    // An ID typed in full-width letters and digits is stored in its ordinary form, so a second
    // registration of the same ID in the other width is the same person.
    for (const char* typed : {"ＡＢ１２３", "ａｂ１２３", " Ab１２3　"}) {
        SCOPED_TRACE(typed);
        // Removing the previous pass's row lets each typed form register anew.
        kp::RawSql(kp::Db()).execute("DELETE FROM personal WHERE Name = 'Wide'");
        kp::PersonFields w;
        w.id = QString::fromUtf8(typed);
        w.name = "Wide";
        w.department = "D01|Sales";
        QString none = kp::LabelText(38);
        ASSERT_TRUE(reg.Save(w, true, none).done);
        // Full-width, lowercase and blank-padded forms all land on AB123.
        EXPECT_EQ(field("AB123", "Name"), "Wide");
        w.id = "ab123";
        // The same ID typed in another width or case is then refused as already known.
        EXPECT_EQ(reg.Save(w, true, none).messages, QStringList{kp::MsgText(11)});
    }
}

TEST_F(People, DeleteRemovesTheLoadedPersonOnly) {
    struct Case {
        const char* typed;
        const char* loaded;
        bool yes;
        QStringList messages;
        const char* gone;
    };
    // A typed ID that differs from the loaded one, or is empty, is refused without asking.
    // Matching IDs ask once, and only a yes removes the loaded person, leaving everyone else.
    const Case cases[] = {
        {"B002", "A001", true, {kp::MsgText(29)}, nullptr},
        {"", "", true, {kp::MsgText(29)}, nullptr},
        {"A001", "A001", false, {}, nullptr},
        {"A001", "A001", true, {}, "A001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + "/" + c.loaded);
        QStringList asked;
        kp::PeopleRegister reg(kp::Db());
        const kp::Outcome o = reg.Delete(c.typed, c.loaded, [&](const QString& q) {
            asked << q;
            return c.yes;
        });
        EXPECT_EQ(o.messages, c.messages);
        // The question is put exactly once whenever Delete gives no message.
        EXPECT_EQ(asked.size(), c.messages.isEmpty() ? 1 : 0);
        EXPECT_EQ(o.done, c.gone != nullptr);
        for (const char* id : {"A001", "B002"})
            EXPECT_EQ(field(id, "ID") == "<none>", c.gone && QString(id) == c.gone) << id;
    }
}

using Depts = regtest::RegisterFixture;

TEST_F(Depts, UpdateButton) {
    const QString marker = kp::LabelText(38);
    // picked is the grid row: the marker to add, a code to rename or delete, or empty for none.
    // yes is the answer to the delete question.
    struct Case {
        const char* what;
        QString picked, code, name;
        bool yes;
        QStringList messages;
        QStringList after;  // "code|name" of every department afterwards
    };
    const QStringList start = {"D01|Sales", "D02|Lab", "D03|Office"};
    // A picked row with an empty name is a delete, asked first and refused while people are in the
    // department. The typed code must equal the picked one, in any case. Codes lose the blanks
    // around them and may not hold a bar, a control character or the marker itself.
    const std::vector<Case> cases = {
        // Typed without a row picked: told to pick one, not dropped without a word.
        {"nothing picked", "", "D09", "X", true, {QString::fromUtf8("一覧で「%1」の行か、変更する行を選んでください。").arg(marker)}, start},
        {"nothing picked nor typed", "", "", "", true, {}, start},
        {"add", marker, "D09", "New", true, {kp::MsgText(24)}, start + QStringList{"D09|New"}},
        {"add without code", marker, "", "X", true, {kp::MsgText(0) + "\r\n「グループコード」を入力してください。"}, start},
        {"add without name", marker, "D09", "", true, {kp::MsgText(0) + "\r\n「グループ」を入力してください。"}, start},
        {"add a known code", marker, "d01", "X", true, {kp::MsgText(11)}, start},
        {"add the marker as code", marker, marker, "X", true, {kp::MsgText(31)}, start},
        {"add a code with a bar", marker, "X|Y", "N", true,
         {kp::MsgText(31) + "\r\n" + kp::LabelText(1) + "（「|」は使えません）"}, start},
        {"rename, code typed in other case", "D02", "d02", "Labs", true, {kp::MsgText(12)},
         {"D01|Sales", "D02|Labs", "D03|Office"}},
        {"rename", "D02", "D02", "Labs", true, {kp::MsgText(12)}, {"D01|Sales", "D02|Labs", "D03|Office"}},
        {"rename with changed code", "D02", "D03", "Labs", true, {kp::MsgText(29)}, start},
        {"delete with changed code", "D03", "D01", "", true, {kp::MsgText(29)}, start},
        {"delete empty, no", "D03", "D03", "", false, {}, start},
        {"delete empty", "D03", "D03", "", true, {kp::MsgText(14)}, {"D01|Sales", "D02|Lab"}},
        {"delete with people", "D01", "D01", "", true, {"1 " + kp::MsgText(49)}, start},
        {"add a code of two blanks", marker, "  ", "Blank", true, {kp::MsgText(0) + "\r\n「グループコード」を入力してください。"}, start},
        {"add a code with blanks around it", marker, " D09　", "New", true, {kp::MsgText(24)},
         start + QStringList{"D09|New"}},
        {"add a code with a control character", marker, "D\t9", "New", true,
         {refusal(kp::UnusableCharacterText(kp::LabelText(1), 9))}, start},
        {"add a name with a right-to-left override", marker, "D09", QChar(0x202E) + QString("weN"), true,
         {refusal(kp::UnusableCharacterText(kp::LabelText(2), 0x202E))}, start},
        {"add a code longer than its box", marker, "D123456789X", "New", true,
         {refusal(kp::TooLongText(kp::LabelText(1), 10, 11))}, start},
        {"rename to a name longer than its box", "D02", "D02", QString(101, 'n'), true,
         {refusal(kp::TooLongText(kp::LabelText(2), 100, 101))}, start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ini's department rows are reset to the three starting ones, so each case starts alike.
        kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT'");
        for (const QString& e : start)
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', ?, ?)",
                             {kp::ListEntryCode(e), kp::ListEntryName(e)});
        kp::Departments rules(kp::Db());
        const kp::Outcome o = rules.Update(c.picked, c.code, c.name, [&](const QString& q) {
            // The only question Update is expected to put, the delete confirmation, is this one
            // message.
            EXPECT_EQ(q, kp::MsgText(13));
            return c.yes;
        });
        EXPECT_EQ(o.messages, c.messages);
        QStringList after;
        // List returns code and name pairs, rebuilt into "code|name" and sorted to compare with
        // after.
        for (const auto& [code, name] : rules.List()) after << kp::ListEntry(code, name);
        after.sort();
        EXPECT_EQ(after, c.after);
    }
}

}  // namespace
