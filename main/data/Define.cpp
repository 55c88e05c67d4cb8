/*
 * Holds the program's one AppState, made on the first call to App(). Db() hands out its open
 * connection or throws, and the text lookups index its loaded tables.
 */
#include "main/data/Define.h"

namespace kp {

AppState& App() {
    static AppState state;
    return state;
}

Database& Db() {
    if (!App().DbConnection || !App().DbConnection->isOpen()) throw DbError("no database connection");
    return *App().DbConnection;
}

namespace {
QString entry(const QStringList& t, int n) {
    // A table that was never loaded, or a number out of range (negative included), gives "ERROR"
    // rather than failing.
    return n >= 0 && n < t.size() ? t[n] : QStringLiteral("ERROR");
}
}  // namespace

QString MsgText(int n) { return entry(App().MsgText, n); }
QString ButtonText(int n) { return entry(App().ButtonText, n); }
QString AppNameText(int n) { return entry(App().AppNameText, n); }
QString MenuText(int n) { return entry(App().MenuText, n); }
QString LabelText(int n) { return entry(App().LabelText, n); }

}  // namespace kp
