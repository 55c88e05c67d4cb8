// Statements that bring person IDs stored by an older version into the form the save path gives
// them (StoredIds.cpp). Each table holding a person's ID has a look-up of the IDs that may need it
// and a change of one such ID to its stored form.
#include "main/data/CatalogueParts.h"

namespace kp {
namespace catalogue {

namespace {

// An ID the stored form may change: a character outside printable ASCII (full-width letters and
// digits, a full-width blank) or a blank at either end. ASCII letter case needs no change, the
// columns compare without it.
QString mayChange(const QString& column) {
    return QStringLiteral("(%1 GLOB '*[^ -~]*' OR %1 GLOB ' *' OR %1 GLOB '* ')").arg(column);
}

}  // namespace

std::optional<Statement> StoredIdStatement(int number, const Values& P) {
    const auto st = [number](const QString& text, QVariantList values = {}) {
        return Maker::make(number, text, std::move(values));
    };
    switch (number) {
    case StmtPeopleIdsToFold:
        return st(QStringLiteral("SELECT rowid, ID FROM personal WHERE ") + mayChange(QStringLiteral("ID")) +
                  QStringLiteral(" ORDER BY rowid"));
    case StmtFoldPersonId:
        return st(QStringLiteral("UPDATE personal SET ID = ? WHERE rowid = ?"),
                  {Text(P[1]), Whole(number, P[2], "rowid")});
    case StmtStayIdsToFold:
        // Years of stays: one step along the index per person instead of a pass over every stay.
        return st(QStringLiteral(
            "WITH RECURSIVE ids(id) AS (SELECT min(id) FROM inout UNION ALL "
            "SELECT (SELECT min(id) FROM inout WHERE id > ids.id) FROM ids WHERE ids.id IS NOT NULL) "
            "SELECT id FROM ids WHERE ") + mayChange(QStringLiteral("id")));
    case StmtFoldStayId:
        return st(QStringLiteral("UPDATE inout SET id = ? WHERE id = ?"), {Text(P[1]), Text(P[2])});
    // An absence that a second spelling of one ID already holds under the stored form: moved aside.
    case StmtMakeLeaveDuplicate:
        return st(QStringLiteral("CREATE TABLE IF NOT EXISTS leave_duplicate AS SELECT * FROM leave WHERE 0"));
    case StmtCopyLeaveToDuplicate:
        return st(QStringLiteral("INSERT INTO leave_duplicate SELECT * FROM leave WHERE id = ?"), {Text(P[1])});
    case StmtLeaveOfId:
        return st(QStringLiteral("SELECT 1 FROM leave WHERE id = ? LIMIT 1"), {Text(P[1])});
    case StmtDropLeaveOfId:
        return st(QStringLiteral("DELETE FROM leave WHERE id = ?"), {Text(P[1])});
    case StmtTableHasColumn:
        return st(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"),
                  {Text(P[1]), Text(P[2])});
    default:
        break;
    }
    // The absences, messages and an import's journal are small beside the stays: read whole.
    // An absence is keyed by its ID and times: when two spellings of one ID hold the same absence,
    // only one takes the stored form and the other is moved aside (StoredIds.cpp).
    static const struct {
        int find, fold;
        const char* table;
        const char* column;
        const char* update;
    } kRead[] = {{StmtLeaveIdsToFold, StmtFoldLeaveId, "leave", "id", "UPDATE OR IGNORE"},
                 {StmtMsgIdsToFold, StmtFoldMsgId, "MsgTable", "Id", "UPDATE"},
                 {StmtJournalIdsToFold, StmtFoldJournalId, "import_journal", "id", "UPDATE"}};
    for (const auto& t : kRead) {
        const QString table = QString::fromLatin1(t.table), column = QString::fromLatin1(t.column);
        if (number == t.find)
            return st(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE ").arg(column, table) + mayChange(column));
        if (number == t.fold)
            return st(QStringLiteral("%3 %2 SET %1 = ? WHERE %1 = ?").arg(column, table, QString::fromLatin1(t.update)),
                      {Text(P[1]), Text(P[2])});
    }
    return std::nullopt;
}

}  // namespace catalogue
}  // namespace kp
