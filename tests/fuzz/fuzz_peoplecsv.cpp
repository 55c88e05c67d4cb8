// The import of people from a CSV file over any file and choice of options and operator: a
// refused file changes nothing and says why; an accepted one says so, keeps the people of
// departments the operator may not see, and leaves every person in a registered department
// with every value as the people screen's boxes hold it.
#include <QSet>

#include "main/data/FieldText.h"
#include "main/register/PeopleCsv.h"
#include "tests/fuzz/program.h"
#include "main/data/RawSql.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    kfuzz::OpenProgram(*argv);
    kfuzz::AddRegister();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kfuzz::Input in(data, size);
    const int options = in.choose(8);
    const bool skipFirst = options & 1, replace = options & 2, administrator = options & 4;
    const QString path = kfuzz::WriteInput(in.rest(), "people.csv");
    kp::Depts visible;
    if (administrator) visible.all = true;
    else visible.codes = QStringList{QStringLiteral("D02")};

    const QString before = kfuzz::DumpRegister();
    const kp::Rows hidden = kp::RawSql(kp::Db()).query("SELECT * FROM personal WHERE coalesce(Dept, '') <> 'D02' ORDER BY ID");
    const kp::Outcome o = kp::PeopleCsv(kp::Db(), visible).Import(path, skipFirst, replace);
    FUZZ_CHECK(o.messages.size() == 1);
    if (!o.done) {
        FUZZ_CHECK_MSG(kfuzz::DumpRegister() == before, o.messages[0]);
        FUZZ_CHECK(o.messages[0] != kp::MsgText(24));
        return 0;
    }
    FUZZ_CHECK(o.messages[0] == kp::MsgText(24));
    if (!administrator) {
        // Everyone outside D02 is as before; anyone new went into D02.
        const kp::Rows after = kp::RawSql(kp::Db()).query(
            "SELECT * FROM personal WHERE coalesce(Dept, '') <> 'D02' ORDER BY ID");
        FUZZ_CHECK(after.rows == hidden.rows);
    }
    const kp::Rows unregistered = kp::RawSql(kp::Db()).query(
        "SELECT ID FROM personal WHERE Dept IS NOT NULL AND Dept NOT IN "
        "(SELECT value1 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'DEPT') AND ID <> 'C003'");
    FUZZ_CHECK(unregistered.empty());
    const kp::Rows twice = kp::RawSql(kp::Db()).query("SELECT upper(ID) FROM personal GROUP BY upper(ID) HAVING count(*) > 1");
    FUZZ_CHECK(twice.empty());
    // Every person opens on the people screen as stored: no value longer than its box, no ID
    // other than in its stored form.
    using R = kp::PeopleRegister;
    const std::pair<const char*, int> boxes[] = {
        {"ID", R::ColID},       {"Name", R::ColName},   {"Name2", R::ColName2}, {"Mail", R::ColMail},
        {"Birthday", R::ColBirthday}, {"Tel2", R::ColTel2}, {"Memo1", R::ColMemo1}, {"Memo2", R::ColMemo2},
        {"Memo3", R::ColMemo3}, {"Memo4", R::ColMemo4}, {"Memo5", R::ColMemo5}};
    QStringList columns;
    for (const auto& b : boxes) columns << QString::fromLatin1(b.first);
    const kp::Rows all = kp::RawSql(kp::Db()).query("SELECT " + columns.join(", ") + " FROM personal");
    for (size_t r = 0; r < all.size(); ++r) {
        FUZZ_CHECK_MSG(all.text(r, 0) == kp::StoredIdText(all.text(r, 0)), all.text(r, 0));
        for (int c = 0; c < int(std::size(boxes)); ++c)
            FUZZ_CHECK_MSG(kp::CharacterCount(all.text(r, c)) <= R::MaxLength(boxes[c].second), all.text(r, c));
    }
    kfuzz::Restore();
    return 0;
}
