/*
 * Turns a typed code into the session's login code (blanks at both ends removed, upper-cased) and
 * answers the administrator test by comparing that with the stored SYSTEM/PASSWORD value folded
 * the same way. The list of departments an operator may see is built from the visible-departments
 * statement, keeping only its SYSTEM/DEPT rows. Which department codes a list draws from is worked
 * out after that, from the visible departments and the chosen codes.
 */
#include "main/data/Session.h"

#include "main/data/Database.h"
#include "main/data/FieldText.h"

namespace kp {

QString LoginCodeOf(const QString& typed) { return StoredCode(typed).toUpper(); }

bool IsAdministratorCode(const QString& storedAdminCode, const QString& code) {
    const QString admin = LoginCodeOf(storedAdminCode);
    // Both sides are folded, so a stored " abc " matches a typed "ABC". An empty stored code
    // matches nothing, not even a blank typed code.
    return !admin.isEmpty() && LoginCodeOf(code) == admin;
}

bool IsAdministrator(Database& db, const QString& code) {
    const Rows admin = db.query(GetSQL(StmtAdminPassword));
    return !admin.empty() && IsAdministratorCode(admin.text(0, 0), code);
}

Depts VisibleDepartments(Database& db, const QString& loginCode) {
    Depts visible;
    const QString login = LoginCodeOf(loginCode);
    // A blank login returns an empty Depts (all false, no codes) without querying.
    if (login.isEmpty()) return visible;
    const Rows admin = db.query(GetSQL(StmtAdminPassword));
    visible.all = !admin.empty() && IsAdministratorCode(admin.text(0, 0), login);
    // Statement 81 lists every department for the administrator's code as stored, and the
    // operator's own for anyone else.
    const Rows rows = db.query(GetSQL(StmtVisibleDepts, visible.all ? admin.text(0, 0) : login));
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows other than SYSTEM/DEPT are skipped; codes and names stay paired by position.
        if (rows.text(i, 0) != QLatin1String("SYSTEM") || rows.text(i, 1) != QLatin1String("DEPT")) continue;
        visible.codes << rows.text(i, 2);
        visible.names << rows.text(i, 3);
    }
    return visible;
}

Depts ListedDepartments(const Depts& visible, const QStringList& chosenCodes) {
    Depts d;
    // Only codes are carried; names stay empty.
    d.codes = chosenCodes.isEmpty() ? visible.codes : chosenCodes;
    return d;
}

}  // namespace kp
