// Statements over import_journal: the journal of an import stored in steps (ImportJournal.cpp).
// Its value columns have no type, so a copied stay goes back exactly as it was. Kinds: 0 the run's
// marker, 1 a stay inserted and 3 points added (entries of an earlier version, still undone as
// they were), 2 a stay deleted, 4 a stay as the import wrote it (with its rowid), 5 a deleted stay
// that stays deleted because the stay that replaced it is kept.
#include "main/data/CatalogueParts.h"

namespace kp {
namespace catalogue {

namespace {

const QString kCopyColumns = QStringLiteral("id, in_date, out_date, prace, stamp, target");

}  // namespace

std::optional<Statement> JournalStatement(int number, const Values& P) {
    const auto st = [number](const QString& text, QVariantList values = {}) {
        return Maker::make(number, text, std::move(values));
    };
    switch (number) {
    case StmtJournalCreate:
        return st(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS import_journal (run TEXT, kind INTEGER, stay, ") + kCopyColumns +
            QLatin1Char(')'));
    case StmtJournalIndex:
        return st(QStringLiteral("CREATE INDEX IF NOT EXISTS ix_import_journal ON import_journal (run, kind)"));
    case StmtJournalExists:
        return st(QStringLiteral(
            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'import_journal'"));
    case StmtJournalOpenRun:
        return st(QStringLiteral("INSERT INTO import_journal (run, kind) VALUES (?, 0)"), {Text(P[1])});
    case StmtJournalRunOpen:
        return st(QStringLiteral("SELECT 1 FROM import_journal WHERE run = ? AND kind = 0"), {Text(P[1])});
    case StmtJournalOpenRuns:
        return st(QStringLiteral("SELECT run FROM import_journal WHERE kind = 0"));
    case StmtJournalCloseRun:
        return st(QStringLiteral("DELETE FROM import_journal WHERE run = ? AND kind = 0"), {Text(P[1])});
    case StmtJournalStaysDeleting:
        return st(QStringLiteral("INSERT INTO import_journal (run, kind, stay, ") + kCopyColumns +
            QStringLiteral(") SELECT ?, 2, rowid, ") + kCopyColumns + QStringLiteral(" FROM inout WHERE id = ? AND in_date = ?"),
            {Text(P[1]), Text(P[2]), Text(P[3])});
    case StmtJournalStayInserted:
        return st(QStringLiteral("INSERT INTO import_journal (run, kind, stay, ") + kCopyColumns +
            QStringLiteral(") SELECT ?, 4, rowid, ") + kCopyColumns + QStringLiteral(" FROM inout WHERE rowid = last_insert_rowid()"),
            {Text(P[1])});
    case StmtJournalRemoveUnchangedStay: {
        // Only while the stay is exactly as the import wrote it.
        const qlonglong entry = Whole(number, P[1], "entry");
        return st(QStringLiteral(
            "DELETE FROM inout WHERE rowid = (SELECT stay FROM import_journal WHERE rowid = ?) AND EXISTS "
            "(SELECT 1 FROM import_journal j WHERE j.rowid = ? AND inout.id IS j.id COLLATE BINARY "
            "AND inout.in_date IS j.in_date AND inout.out_date IS j.out_date "
            "AND inout.prace IS j.prace COLLATE BINARY AND inout.stamp IS j.stamp "
            "AND inout.target IS j.target COLLATE BINARY)"), {entry, entry});
    }
    case StmtJournalKeepReplaced:
        return st(QStringLiteral(
            "UPDATE import_journal SET kind = 5 WHERE run = ? AND kind = 2 AND id = ? AND in_date = ? AND rowid < ?"),
            {Text(P[1]), Text(P[2]), Text(P[3]), Whole(number, P[4], "entry")});
    case StmtJournalRemoveInserted: {
        const qlonglong entry = Whole(number, P[1], "entry");
        return st(QStringLiteral(
            "DELETE FROM inout WHERE id = (SELECT id FROM import_journal WHERE rowid = ?) "
            "AND in_date = (SELECT in_date FROM import_journal WHERE rowid = ?)"), {entry, entry});
    }
    case StmtJournalRestoreDeleted:
        // In its old place when that is still free, so the table reads as before.
        return st(QStringLiteral("INSERT INTO inout (rowid, ") + kCopyColumns + QStringLiteral(
            ") SELECT CASE WHEN EXISTS (SELECT 1 FROM inout WHERE rowid = j.stay) THEN NULL ELSE j.stay END, ") +
            kCopyColumns + QStringLiteral(" FROM import_journal j WHERE j.rowid = ? AND j.kind = 2"),
            {Whole(number, P[1], "entry")});
    case StmtJournalEntryCount:
        return st(QStringLiteral("SELECT count(*) FROM import_journal WHERE run = ? AND kind > 0"), {Text(P[1])});
    case StmtJournalNewestEntries:
        return st(QStringLiteral(
            "SELECT rowid, kind, id, in_date, stamp FROM import_journal WHERE run = ? AND kind > 0 "
            "ORDER BY rowid DESC LIMIT ?"), {Text(P[1]), Whole(number, P[2], "limit")});
    case StmtJournalAddPoints:
        return st(QStringLiteral("UPDATE personal SET stamp = coalesce(stamp, 0) + ? WHERE ID = ?"),
                  {Whole(number, P[1], "points"), Text(P[2])});
    case StmtJournalDropUndone:
        return st(QStringLiteral("DELETE FROM import_journal WHERE run = ? AND kind > 0 AND rowid >= ?"),
                  {Text(P[1]), Whole(number, P[2], "entry")});
    case StmtJournalDropRun:
        return st(QStringLiteral("DELETE FROM import_journal WHERE run = ?"), {Text(P[1])});
    case StmtJournalFinishedRuns:
        return st(QStringLiteral(
            "SELECT DISTINCT run FROM import_journal j WHERE NOT EXISTS "
            "(SELECT 1 FROM import_journal m WHERE m.run = j.run AND m.kind = 0)"));
    case StmtJournalDropSomeOfRun:
        return st(QStringLiteral(
            "DELETE FROM import_journal WHERE rowid IN (SELECT rowid FROM import_journal WHERE run = ? LIMIT ?)"),
            {Text(P[1]), Whole(number, P[2], "limit")});
    case StmtJournalDropAll:
        return st(QStringLiteral("DELETE FROM import_journal"));
    default:
        return std::nullopt;
    }
}

}  // namespace catalogue
}  // namespace kp
