#include "main/data/Session.h"

#include "main/data/Database.h"

namespace kp {

LoginSession& Session() {
    static LoginSession session;
    return session;
}

void EndSession() { Session() = LoginSession{}; }

Depts VisibleDepartments(Database& db, const QString& loginCode) {
    Depts visible;
    const QString login = loginCode.trimmed().toUpper();
    if (login.isEmpty()) return visible;
    const Rows admin = db.query(GetSQL(StmtAdminPassword));
    const QString adminCode = admin.empty() ? QString() : admin.text(0, 0).trimmed().toUpper();
    visible.all = !adminCode.isEmpty() && login == adminCode;
    // Statement 81 lists every department for the administrator's code as stored, and the
    // operator's own for anyone else.
    const Rows rows = db.query(GetSQL(StmtVisibleDepts, visible.all ? admin.text(0, 0) : login));
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows.text(i, 0) != QLatin1String("SYSTEM") || rows.text(i, 1) != QLatin1String("DEPT")) continue;
        visible.codes << rows.text(i, 2);
        visible.names << rows.text(i, 3);
    }
    return visible;
}

Depts VisibleDepartments() { return VisibleDepartments(Db(), Session().LoginCode); }

Depts ListedDepartments(const Depts& visible, const QStringList& chosenCodes) {
    Depts d;
    d.codes = chosenCodes.isEmpty() ? visible.codes : chosenCodes;
    return d;
}

}  // namespace kp
