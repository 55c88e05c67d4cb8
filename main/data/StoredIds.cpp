#include "main/data/StoredIds.h"

#include "main/data/Catalogue.h"
#include "main/data/FieldText.h"

namespace kp {

namespace {

struct IdTable {
    const char* name;
    const char* column;
    Stmt find;
    Stmt fold;
};
// Every table beside personal that holds a person's ID. personal_duplicate keeps its rows as they
// were moved aside.
constexpr IdTable kIdTables[] = {
    {"inout", "id", StmtStayIdsToFold, StmtFoldStayId},
    {"leave", "id", StmtLeaveIdsToFold, StmtFoldLeaveId},
    {"MsgTable", "Id", StmtMsgIdsToFold, StmtFoldMsgId},
    {"import_journal", "id", StmtJournalIdsToFold, StmtFoldJournalId},
};

// The stored form, or the empty text when the ID keeps its form (a blank ID stays as it is).
QString foldedOrEmpty(const QString& stored) {
    const QString folded = StoredIdText(stored);
    return folded == stored ? QString() : folded;
}

// Absences the fold left under the old spelling, because the stored form already holds the same
// one: kept in leave_duplicate, so the next start has nothing left to change and nothing is lost.
void moveLeftAbsencesAside(Database& db, const QString& stored, FoldedIds& done) {
    if (db.query(GetSQL(StmtLeaveOfId, Value(stored))).empty()) return;
    db.execute(GetSQL(StmtMakeLeaveDuplicate));
    db.execute(GetSQL(StmtCopyLeaveToDuplicate, Value(stored)));
    const int n = db.execute(GetSQL(StmtDropLeaveOfId, Value(stored)));
    done.rows[QStringLiteral("leave_duplicate")] += n;
    done.movedAside << stored;
}

}  // namespace

IdsToFold FindIdsToFold(Database& db) {
    IdsToFold found;
    const Rows people = db.query(GetSQL(StmtPeopleIdsToFold));
    for (size_t i = 0; i < people.size(); ++i)
        if (!foldedOrEmpty(people.text(i, 1)).isEmpty())
            found.people.emplace_back(static_cast<long long>(people[i][0].toNumber()), people.text(i, 1));
    for (int t = 0; t < int(std::size(kIdTables)); ++t) {
        // A table the database lacks, or one of another shape made by hand, holds no IDs of ours.
        const IdTable& table = kIdTables[t];
        if (db.query(GetSQL(StmtTableHasColumn, QString::fromLatin1(table.name), QString::fromLatin1(table.column))).empty())
            continue;
        const Rows ids = db.query(GetSQL(table.find));
        for (size_t i = 0; i < ids.size(); ++i)
            if (!foldedOrEmpty(ids.text(i, 0)).isEmpty()) found.others.push_back({t, ids.text(i, 0)});
    }
    return found;
}

FoldedIds FoldIds(Database& db, const IdsToFold& found) {
    FoldedIds done;
    const auto change = [&](const QString& stored, const QString& folded) {
        const QString line = stored + QStringLiteral(" → ") + folded;
        if (!done.changes.contains(line)) done.changes << line;
    };
    for (const auto& [rowid, stored] : found.people) {
        const QString folded = StoredIdText(stored);
        done.rows[QStringLiteral("personal")] += db.execute(GetSQL(StmtFoldPersonId, Value(folded), Value(rowid)));
        done.before[rowid] = stored;
        change(stored, folded);
    }
    for (const IdsToFold::Id& id : found.others) {
        const IdTable& table = kIdTables[id.table];
        const QString folded = StoredIdText(id.stored);
        // The columns compare without ASCII letter case: every spelling of the ID moves at once.
        const int n = db.execute(GetSQL(table.fold, Value(folded), Value(id.stored)));
        done.rows[QString::fromLatin1(table.name)] += n;
        if (n > 0) change(id.stored, folded);
        if (table.fold == StmtFoldLeaveId) moveLeftAbsencesAside(db, id.stored, done);
    }
    return done;
}

QString FoldedIds::logText() const {
    QStringList counts;
    QStringList order{QStringLiteral("personal")};
    for (const IdTable& t : kIdTables) order << QString::fromLatin1(t.name);
    order << QStringLiteral("leave_duplicate");
    for (const QString& table : order)
        if (const auto n = rows.find(table); n != rows.end() && n->second > 0)
            counts << QStringLiteral("%1 %2 行").arg(table).arg(n->second);
    return QStringLiteral("全角の英数字などで保存されていた ID %1 件を保存する形に直しました（%2）: ")
               .arg(changes.size())
               .arg(counts.join(QStringLiteral("、"))) +
           changes.join(QStringLiteral(", ")) +
           (movedAside.isEmpty() ? QString()
                                 : QStringLiteral("。同じ不在がすでにあったため leave_duplicate に移した ID: ") +
                                       movedAside.join(QStringLiteral(", ")));
}

}  // namespace kp
