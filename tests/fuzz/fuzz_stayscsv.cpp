// The import of stays from a CSV file over any file and choice of options: a refused file
// changes nothing; after an accepted one every person's total has moved by exactly the points of
// their stored stays, and every stay belongs to a registered person and has a canonical start
// and an end that is empty or not before it. Any time the reader accepts writes back as the
// same time.
#include <QRegularExpression>

#include "main/data/DateText.h"
#include "main/data/Points.h"
#include "main/settings/InOutImport.h"
#include "tests/fuzz/program.h"
#include "main/data/RawSql.h"

namespace {

void setSetting(const char* k1, const char* k2, const char* v) {
    if (kp::RawSql(kp::Db()).execute("UPDATE Ini SET value1 = ? WHERE KEY1 = ? AND KEY2 = ?", {QString(v), QString(k1), QString(k2)}) == 0)
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES (?, ?, ?, '')",
                         {QString(k1), QString(k2), QString(v)});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    kfuzz::OpenProgram(*argv);
    kfuzz::AddRegister();
    setSetting("STAMP", "TIME", "60");
    setSetting("STAMP", "INTERVAL", "10");
    setSetting("SYSTEM", "NAME2", "Hall");
    setSetting("TARGET", "00001", "Study");
    setSetting("TARGET", "23456", "Club");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QRegularExpression canonical(QStringLiteral(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}$)"));
    kfuzz::Input in(data, size);
    const int options = in.choose(4);
    const QString time = QString::fromUtf8(in.piece());
    if (const auto t = kp::InOutImport::ReadTime(time)) {
        const QString text = kp::CanonicalDateTime(*t);
        FUZZ_CHECK_MSG(canonical.match(text).hasMatch(), text);
        FUZZ_CHECK_MSG(kp::InOutImport::ReadTime(text) == t, text);
        FUZZ_CHECK(kp::MinuteBoundaries(*t, *t) == 0);
    }
    const QString path = kfuzz::WriteInput(in.rest(), "stays.csv");

    const QString before = kfuzz::DumpRegister();
    const kp::Outcome o = kp::InOutImport(kp::Db()).Import(path, options & 1, options & 2);
    FUZZ_CHECK(o.messages.size() == 1);
    if (!o.done) {
        FUZZ_CHECK_MSG(kfuzz::DumpRegister() == before, o.messages[0]);
        return 0;
    }
    FUZZ_CHECK(o.messages[0] == kp::MsgText(24));
    const kp::Rows moved = kp::RawSql(kp::Db()).query(
        "SELECT p.ID, p.stamp - s.stamp, (SELECT coalesce(sum(stamp), 0) FROM inout WHERE upper(id) = upper(p.ID)) "
        "FROM personal p JOIN seed_personal s ON s.ID = p.ID");
    FUZZ_CHECK(moved.size() == 3);
    for (size_t i = 0; i < moved.size(); ++i)
        FUZZ_CHECK_MSG(moved.text(i, 1) == moved.text(i, 2), moved.text(i, 0));
    const kp::Rows stays = kp::RawSql(kp::Db()).query("SELECT id, in_date, out_date FROM inout");
    for (size_t i = 0; i < stays.size(); ++i) {
        FUZZ_CHECK(!kp::RawSql(kp::Db()).query("SELECT 1 FROM personal WHERE ID = ?", {stays.text(i, 0)}).empty());
        const QString start = stays.text(i, 1), end = stays.text(i, 2);
        FUZZ_CHECK_MSG(canonical.match(start).hasMatch(), start);
        FUZZ_CHECK_MSG(end.isEmpty() || (canonical.match(end).hasMatch() && end >= start), end);
    }
    kfuzz::Restore();
    return 0;
}
