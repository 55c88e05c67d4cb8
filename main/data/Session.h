#pragma once
// The login session: who is logged in, what their rights allow beyond the toolbar, and which
// departments' people and stays they may see.
#include <QString>

#include "main/data/Catalogue.h"

namespace kp {

class Database;

struct LoginSession {
    QString LoginCode;              // LoginCodeOf what was typed at login; empty when nobody is logged in
    bool AutoStartInOut = false;    // open the station when the login ends
    bool MaintenanceRight = false;  // rights position 17: the presence list may change stays
};

// A typed code as the session holds it and the administrator test compares it: stored as an
// operator's code is (`StoredCode`: blanks at both ends removed), upper-cased.
QString LoginCodeOf(const QString& typed);
// The one answer to "is this the administrator": the code and the stored SYSTEM/PASSWORD are the
// same login code (`LoginCodeOf`, so in any letter case); a blank code never is.
bool IsAdministratorCode(const QString& storedAdminCode, const QString& code);
// The same against the database's SYSTEM/PASSWORD (statement -1). Throws DbError.
bool IsAdministrator(Database& db, const QString& code);

// The session of the running program.
LoginSession& Session();
// Nobody is logged in any more.
void EndSession();

// The departments an operator may see, as the lists show them (codes and names in code order)
// and as the catalogue narrows by them: the administrator (the SYSTEM/PASSWORD code, in any
// letter case) sees every department and gets no department condition; any other operator sees
// the departments of their DEPT rows and nothing else; an operator without DEPT rows, or a blank
// code, sees nobody. Throws DbError.
Depts VisibleDepartments(Database& db, const QString& loginCode);
// The same for the logged-in operator on the program's connection.
Depts VisibleDepartments();
// The departments a list of people or stays is drawn from: the chosen codes, or every visible
// department when none is chosen. Always a list of codes, so that people whose department is
// empty or unregistered are in no list, the administrator's included.
Depts ListedDepartments(const Depts& visible, const QStringList& chosenCodes);

}  // namespace kp
