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
        return Statement{number, text, std::move(values)};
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
    case StmtLeaveIdsToFold:
        return st(QStringLiteral("SELECT DISTINCT id FROM leave WHERE ") + mayChange(QStringLiteral("id")));
    case StmtFoldLeaveId:
        return st(QStringLiteral("UPDATE leave SET id = ? WHERE id = ?"), {Text(P[1]), Text(P[2])});
    case StmtMsgIdsToFold:
        return st(QStringLiteral("SELECT DISTINCT Id FROM MsgTable WHERE ") + mayChange(QStringLiteral("Id")));
    case StmtFoldMsgId:
        return st(QStringLiteral("UPDATE MsgTable SET Id = ? WHERE Id = ?"), {Text(P[1]), Text(P[2])});
    case StmtJournalIdsToFold:
        return st(QStringLiteral("SELECT DISTINCT id FROM import_journal WHERE ") + mayChange(QStringLiteral("id")));
    case StmtFoldJournalId:
        return st(QStringLiteral("UPDATE import_journal SET id = ? WHERE id = ?"), {Text(P[1]), Text(P[2])});
    case StmtTableHasColumn:
        return st(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"),
                  {Text(P[1]), Text(P[2])});
    default:
        return std::nullopt;
    }
}

}  // namespace catalogue
}  // namespace kp
