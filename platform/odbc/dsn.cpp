#include "platform/odbc/dsn.h"

#include <odbcinst.h>

#include <QDir>
#include <QFile>

#include "platform/file/readfile.h"
#include "platform/text/cp932.h"

// The names of the files unixODBC reads, the user's and the system's odbc.ini, as it resolves
// them (odbcinst -j prints them); its header keeps them to its own build.
extern "C" {
int _odbcinst_UserINI(char* fileName, int verify);
int _odbcinst_SystemINI(char* fileName, int verify);
}

namespace kv::odbc {
namespace {

// unixODBC reads its files by their names and would wait without end on a named pipe in
// the place of one: what is there and is no regular file (named with the reason) leaves the
// data sources alone.
QString FileInTheWay() {
    char user[16384] = {}, system[16384] = {};
    _odbcinst_UserINI(user, 0);
    _odbcinst_SystemINI(system, 0);
    for (const char* name : {user, system}) {
        const QString path = QFile::decodeName(name);
        if (const QString why = kv::file::NotARegularFile(path); !why.isEmpty()) return path + QStringLiteral(": ") + why;
    }
    return {};
}

bool writeIn(UWORD mode, const QByteArray& name, const QByteArray& driver, const QByteArray& desc,
             const QByteArray& file) {
    if (!SQLSetConfigMode(mode)) return false;
    SQLRemoveDSNFromIni(name.constData());
    bool ok = SQLWriteDSNToIni(name.constData(), driver.constData()) &&
              SQLWritePrivateProfileString(name.constData(), "Description", desc.constData(), "odbc.ini") &&
              SQLWritePrivateProfileString(name.constData(), "Database", file.constData(), "odbc.ini");
    SQLSetConfigMode(ODBC_BOTH_DSN);
    return ok;
}

// The names of the user's own data sources.
QList<QByteArray> userNames() {
    char buf[8192] = {0};
    QList<QByteArray> out;
    if (!SQLSetConfigMode(ODBC_USER_DSN)) return out;
    const int len = SQLGetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, "odbc.ini");
    SQLSetConfigMode(ODBC_BOTH_DSN);
    for (int i = 0; i < len;) {
        const QByteArray section(buf + i);
        if (section.isEmpty()) break;
        out << section;
        i += section.size() + 1;
    }
    return out;
}

// True when the user's own data sources hold the name: unixODBC then uses that entry, and the
// system one is never read.
bool userHas(const QByteArray& name) {
    for (const QByteArray& n : userNames())
        if (n.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

QString recreateDataSource(const QString& name, const QString& driver, const QString& description,
                           const QString& databaseFile) {
    if (const QString inTheWay = FileInTheWay(); !inTheWay.isEmpty()) return inTheWay;
    // Names and paths go to the installer in the ANSI code page, as the driver manager reads them.
    const QByteArray n = kv::text::toCp932Lossy(name);
    const QByteArray d = kv::text::toCp932Lossy(driver);
    const QByteArray s = kv::text::toCp932Lossy(description);
    const QByteArray f = databaseFile.toLocal8Bit();
    const bool system = writeIn(ODBC_SYSTEM_DSN, n, d, s, f);
    if (!system || userHas(n)) writeIn(ODBC_USER_DSN, n, d, s, f);
    return {};
}

QString dataSourceDatabase(const QString& name) {
    if (!FileInTheWay().isEmpty()) return {};
    char buf[4096] = {0};
    SQLSetConfigMode(ODBC_BOTH_DSN);
    const QByteArray n = kv::text::toCp932Lossy(name);
    const int len = SQLGetPrivateProfileString(n.constData(), "Database", "", buf, sizeof buf, "odbc.ini");
    if (len <= 0) return {};
    return QString::fromLocal8Bit(buf);
}

QStringList removeUserDataSourcesIn(const QString& folder) {
    QStringList removed;
    if (!FileInTheWay().isEmpty()) return removed;
    const QString inside = QDir::cleanPath(folder) + '/';
    for (const QByteArray& n : userNames()) {
        char buf[4096] = {0};
        if (!SQLSetConfigMode(ODBC_USER_DSN)) break;
        const int len = SQLGetPrivateProfileString(n.constData(), "Database", "", buf, sizeof buf, "odbc.ini");
        const QString database = len > 0 ? QDir::cleanPath(QString::fromLocal8Bit(buf)) : QString();
        if (!database.isEmpty() && database.startsWith(inside) && SQLRemoveDSNFromIni(n.constData()))
            removed << kv::text::fromCp932(n);
        SQLSetConfigMode(ODBC_BOTH_DSN);
    }
    return removed;
}

}  // namespace kv::odbc
