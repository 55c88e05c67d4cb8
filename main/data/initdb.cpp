// kelvara-initdb [--admin-code CODE] DBFILE: makes a new installed database with the settings rows
// that must exist and the administrator's operator row. The code comes from --admin-code or
// KELVARA_ADMIN_CODE; there is no built-in one.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

#include "main/data/Database.h"
#include "main/data/FieldText.h"
#include "main/data/Schema.h"
#include "platform/file/readfile.h"

namespace {

const char kUsage[] =
    "usage: kelvara-initdb [--admin-code CODE] DBFILE\n"
    "Makes a new Kelvara database at DBFILE (never over an existing file) with the administrator's\n"
    "code CODE, or the code in the environment variable KELVARA_ADMIN_CODE. The folder of DBFILE\n"
    "is made when it is missing (only that folder, readable by its owner alone).\n";

int Refuse(const QString& why) {
    std::fprintf(stderr, "kelvara-initdb: %s\n", why.toUtf8().constData());
    return 2;
}

// Bytes that are no UTF-8 would be stored, or taken as a name, as U+FFFD.
bool Utf8(const QByteArray& bytes, QString* text) {
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = decode(bytes);
    return !decode.hasError();
}

// Why a code cannot be the administrator's, or the empty text: the login box must be able to
// take it, so it gets the checks of an operator's code.
QString AdminCodeProblem(const QString& code) {
    if (code.isEmpty())
        return QString::fromUtf8("管理者コードが必要です（--admin-code CODE または環境変数 KELVARA_ADMIN_CODE）。");
    if (code.contains(u' ') || code.contains(QChar(0x3000)))
        return QString::fromUtf8("管理者コードに空白は使えません。");
    return kp::FieldProblem(QString::fromUtf8("管理者コード"), code, 0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString code;
    bool codeGiven = false;
    QString file;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        QString arg;
        if (!Utf8(QByteArray(argv[i]), &arg))
            return Refuse(QString::fromUtf8("引数 %1 に UTF-8 の文字として読めないバイトがあります。").arg(i));
        if (options && (arg == QLatin1String("--help") || arg == QLatin1String("-h"))) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (options && arg == QLatin1String("--")) {
            options = false;
        } else if (options && arg == QLatin1String("--admin-code") && i + 1 < argc) {
            if (!Utf8(QByteArray(argv[++i]), &code))
                return Refuse(QString::fromUtf8("管理者コードに UTF-8 の文字として読めないバイトがあります。"));
            codeGiven = true;
        } else if (options && arg.startsWith(QLatin1String("--admin-code="))) {
            code = arg.mid(13);
            codeGiven = true;
        } else if (file.isEmpty() && !(options && arg.startsWith(u'-'))) {
            file = arg;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (file.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!codeGiven && !Utf8(qgetenv("KELVARA_ADMIN_CODE"), &code))
        return Refuse(QString::fromUtf8("環境変数 KELVARA_ADMIN_CODE に UTF-8 の文字として読めないバイトがあります。"));
    code = kp::StoredCode(code);
    if (const QString problem = AdminCodeProblem(code); !problem.isEmpty()) return Refuse(problem);
    // Nothing there is written over or taken: not the file, nor a log or journal of one (SQLite
    // would take it as the new file's, or remove it). What is no file is named as what it is.
    for (const char* end : {"", "-wal", "-shm", "-journal"}) {
        const QString there = file + QLatin1String(end);
        if (!QFileInfo::exists(there) && !QFileInfo(there).isSymLink()) continue;
        const QString what = kv::file::NotARegularFile(there);
        std::fprintf(stderr, "kelvara-initdb: %s exists%s; it is never overwritten\n", there.toUtf8().constData(),
                     what.isEmpty() ? "" : (" (" + what + ")").toUtf8().constData());
        return 1;
    }
    // Everything made from here on is the owner's alone.
    umask(077);
    // Only the database's own folder is made, and only when missing: a folder that was there
    // keeps its mode (a shared one such as /tmp stays open to others), and a mistyped path is
    // not made anywhere.
    const QString folder = QFileInfo(file).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
            const int e = errno;
            std::fprintf(stderr, "kelvara-initdb: フォルダ %s を作れません（%s）。%s\n", qPrintable(folder), std::strerror(e),
                         e == ENOENT ? "その上のフォルダがありません。" : "");
            return 1;
        }
    }
    const auto secureFiles = [&file] {
        for (const char* end : {"", "-wal", "-shm", "-journal"})
            if (QFileInfo::exists(file + QLatin1String(end)))
                QFile::setPermissions(file + QLatin1String(end), QFile::ReadOwner | QFile::WriteOwner);
    };
    try {
        kp::Database db;
        db.open(file);
        secureFiles();
        kp::EnsureSchema(db);
        kp::InsertInitialRows(db, code);
        secureFiles();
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
