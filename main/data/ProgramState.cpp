// The program's own state: its one connection and the login session, and the reads that take
// them for the screens (the settings, the visible departments). A library of its own (kp_program)
// that the data layer and the rules libraries do not link: a rules file that calls one of these
// fails to link in its library's link probe (tests/house).
#include <QCoreApplication>
#include <memory>

#include "main/data/Database.h"
#include "main/data/Session.h"
#include "main/data/Settings.h"

namespace kp {

namespace {
// Never destroyed by the static destructors: by then Qt's SQL drivers are gone.
Database*& connection() {
    static Database* db = nullptr;
    return db;
}
}  // namespace

Database& Db() {
    Database* db = connection();
    if (!db || !db->isOpen()) throw DbError("no database connection");
    return *db;
}

Database* DbConnection() { return connection(); }

Database& OpenDbConnection(const QString& file, const QString& password, Database::OpenMode mode,
                           const std::function<void(const QString&)>& recognise) {
    CloseDbConnection();
    auto db = std::make_unique<Database>();
    db->open(file, password, mode, recognise);
    connection() = db.release();
    static bool routine = false;
    if (!routine && QCoreApplication::instance()) {
        qAddPostRoutine(CloseDbConnection);
        routine = true;
    }
    return *connection();
}

void CloseDbConnection() {
    delete connection();
    connection() = nullptr;
}

LoginSession& Session() {
    static LoginSession session;
    return session;
}

void EndSession() { Session() = LoginSession{}; }

Depts VisibleDepartments() { return VisibleDepartments(Db(), Session().LoginCode); }

Settings Settings::Load() { return Load(Db()); }

}  // namespace kp
