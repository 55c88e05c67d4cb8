#pragma once
// Person IDs that an older version stored in another form than the save path gives them
// (full-width letters and digits, blanks at an end). The door folds what it reads, so it would
// miss those people: the start-up brings every table holding a person's ID into the stored form.
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "main/data/Database.h"

namespace kp {

// The IDs whose stored form differs from what is stored, by table.
struct IdsToFold {
    struct Id {
        int table;      // index into the tables below personal (FoldIds names them)
        QString stored;
    };
    std::vector<std::pair<long long, QString>> people;  // personal rowid, ID as stored
    std::vector<Id> others;
    bool empty() const { return people.empty() && others.empty(); }
};
// Reads them; a table the database lacks (or one without the ID column) is left out. Only IDs that may change are read (by
// index for the stays), so this is cheap enough for every start.
IdsToFold FindIdsToFold(Database& db);

struct FoldedIds {
    std::map<long long, QString> before;  // personal rowid, its ID before
    QStringList changes;                  // "ＡＢ１２３ → AB123", each once
    std::map<QString, int> rows;          // rows changed, by table
    QStringList movedAside;               // IDs whose absences went to leave_duplicate
    // The daily log's line, without its time.
    QString logText() const;
};
// Writes the stored form (StoredIdText) over them. Runs inside the caller's transaction, with the
// unique index of personal.ID out of the way: two IDs may become one, for the caller to merge.
FoldedIds FoldIds(Database& db, const IdsToFold& found);

}  // namespace kp
