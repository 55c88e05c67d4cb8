/*
 * Reads and writes the 20-character rights string, where position p maps to character p - 1, and
 * decides which toolbar buttons a login enables. Index 0 of the flag array is never used.
 */
#include "main/data/Rights.h"

#include "main/data/Catalogue.h"
#include "main/data/Database.h"

namespace kp {

Rights::Rights(const QString& stored) {
    // Only a "1" sets a position. A short string leaves the remaining positions false.
    for (int p = 1; p <= kPositions && p <= stored.size(); ++p) on_[p] = stored[p - 1] == QLatin1Char('1');
}

Rights Rights::All() {
    Rights r;
    r.on_.fill(true);
    // Clearing index 0 makes All() compare equal to Rights built from twenty "1" characters.
    r.on_[0] = false;
    return r;
}

void Rights::grant(int position, bool on) {
    if (position >= 1 && position <= kPositions) on_[position] = on;
}

QString Rights::text() const {
    QString s(kPositions, QLatin1Char('0'));
    for (int p = 1; p <= kPositions; ++p)
        if (on_[p]) s[p - 1] = QLatin1Char('1');
    return s;
}

bool Rights::GovernsButton(int p) {
    // The governed ranges are 2-4, 6-15 and 18-20.
    return (p >= EndProgram && p <= LogIn) || (p >= Station && p <= Labels) || (p >= Purposes && p <= Messages);
}

bool Rights::listsByDepartment() const {
    return granted(Presence) || granted(Report) || granted(Notices) || granted(People);
}

std::optional<Rights> StoredRights(Database& db, const QString& loginCode) {
    const Rows rows = db.query(GetSQL(StmtUserRights, Value(loginCode)));
    // No row for the code gives nullopt.
    if (rows.empty()) return std::nullopt;
    return Rights(rows.text(0, 0));
}

}  // namespace kp
