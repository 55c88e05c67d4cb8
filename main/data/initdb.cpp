// kelvara-initdb [--admin-code CODE] DBFILE: makes a new installed database with the settings rows
// that must exist and the administrator's operator row. The code comes from --admin-code or
// KELVARA_ADMIN_CODE; there is no built-in one.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>
#include <sys/stat.h>

#include "main/data/Database.h"
#include "main/data/Schema.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString code = qEnvironmentVariable("KELVARA_ADMIN_CODE");
    QString file;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--admin-code") && i + 1 < args.size()) code = args[++i];
        else if (args[i].startsWith(QLatin1String("--admin-code="))) code = args[i].mid(13);
        else if (file.isEmpty() && !args[i].startsWith(QLatin1String("--"))) file = args[i];
        else {
            std::fprintf(stderr, "usage: kelvara-initdb [--admin-code CODE] DBFILE\n");
            return 2;
        }
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: kelvara-initdb [--admin-code CODE] DBFILE\n");
        return 2;
    }
    code = code.trimmed();
    if (code.isEmpty() || code.contains(' ')) {
        std::fprintf(stderr, "kelvara-initdb: an administrator code is needed (--admin-code CODE or "
                             "KELVARA_ADMIN_CODE), without blanks\n");
        return 2;
    }
    if (QFileInfo::exists(file)) {
        std::fprintf(stderr, "kelvara-initdb: %s exists; it is never overwritten\n", qPrintable(file));
        return 1;
    }
    // Everything made from here on is the owner's alone.
    umask(077);
    QDir().mkpath(QFileInfo(file).absolutePath());
    try {
        kp::Database db;
        db.open(file);
        kp::SecureDatabaseFiles(file);
        kp::EnsureSchema(db);
        kp::InsertInitialRows(db, code);
        kp::SecureDatabaseFiles(file);
    } catch (const std::exception& e) {
        // Nothing half made stays: the database goes with its journal files.
        for (const char* end : {"", "-wal", "-shm", "-journal"}) QFile::remove(file + QLatin1String(end));
        const auto* dbError = dynamic_cast<const kp::DbError*>(&e);
        const bool full = dbError && dbError->code() == SQLITE_FULL;
        std::fprintf(stderr, "%s\n(%s)\n",
                     full ? "ディスクに十分な空き領域がありません。空き容量を増やしてから、もう一度お試しください。"
                          : "データベースに書き込めませんでした。フォルダに書き込めるか確かめてください。",
                     e.what());
        return 1;
    }
    std::printf("created %s\n", qPrintable(file));
    return 0;
}
