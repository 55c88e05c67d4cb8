#include "main/shell/MainModule.h"

#include <QDir>
#include <QPointer>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/CommonFunction.h"
#include "main/data/ImportJournal.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/shell/FormParent.h"
#include "main/shell/ImportProgress.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Screens.h"
#include "main/data/Schema.h"
#include "platform/ini/inifile.h"
#include "platform/odbc/dsn.h"
#include "platform/text/cp932.h"

namespace kp {
namespace {
QPointer<FormParent>& mainWindow() {
    static QPointer<FormParent> w;
    return w;
}
QString databaseFile() { return QDir(ProgramFolder()).filePath(QStringLiteral("data/kelvara.db")); }

void UndoInterruptedImportsShowingProgress() {
    std::unique_ptr<ImportProgress> window;
    Progress shown;
    UndoInterruptedImports(Db(), {}, [&](qint64 done, qint64 total) {
        if (!window) {
            window = std::make_unique<ImportProgress>(
                nullptr, QString::fromUtf8("中断されたファイルの取り込みを取り消しています。しばらくお待ちください。"), 0);
            shown = window->callback();
        }
        shown(done, total);
    });
    if (window) Db().checkpoint();
}
}  // namespace

FormParent* MainWindow() { return mainWindow(); }

QString CommandLineText(const QStringList& arguments) { return arguments.mid(1).join(' '); }

QString LoginCodeFromCommandLine(const QString& commandLine) {
    QString code;
    if (commandLine.isEmpty()) return code;
    for (const QString& piece : commandLine.split(' ')) {
        const QString up = piece.toUpper();
        if (up.startsWith(QLatin1String("P:"))) code = up.mid(2);
    }
    return code;
}

void CreateDSN() {
    // A failure is ignored: the station works without the data source.
    const QString inTheWay = kv::odbc::recreateDataSource(QStringLiteral("kelvara"), QStringLiteral("SQLite3"),
                                                          QStringLiteral("Kelvara for Access"), databaseFile());
    if (!inTheWay.isEmpty()) WriteLog(QStringLiteral("data source not written: ") + inTheWay);
}

bool TableExists(const QString& tableName) {
    try {
        for (const QString& t : Db().tables())
            if (t.toUpper() == tableName.toUpper()) return true;
    } catch (const std::exception& e) {
        MsgError(e);
    }
    return false;
}

QString DatabasePassword() {
    // The password lives in a setting beside the program, never in the code. A settings file
    // that is there but cannot be read (too large, a folder, a device or a pipe in its place) or
    // whose bytes are no text stops the start, as an unreadable text table does: its password
    // and card reader would otherwise read as none.
    const QString path = QDir(ProgramFolder()).filePath(QStringLiteral("kelvara.conf"));
    const kv::ini::IniFile conf(path);
    if (conf.refusedLine() > 0)
        throw UserFailure(kv::text::RefusedAtStartText(path, conf.refusedLine()),
                          QStringLiteral("%1: bytes that are no text at line %2").arg(path).arg(conf.refusedLine()));
    if (conf.refused())
        throw UserFailure(kv::text::AtStartText(conf.refusalText()), QStringLiteral("%1: unreadable").arg(path));
    return conf.readString(QStringLiteral("Database"), QStringLiteral("Password"), QString());
}

int Main(const QStringList& arguments) {
    WriteLog(QString(30, '-'));
    try {
        CreateDSN();
        // Made the owner's alone only once it is known to be this program's database.
        OpenDbConnection(databaseFile(), DatabasePassword(), Database::OpenMode::MustExist, RecogniseDatabase);
        SecureDatabaseFiles(databaseFile());
        EndSession();
        Session().LoginCode = LoginCodeFromCommandLine(CommandLineText(arguments));
        WriteLog(QString::fromUtf8("テーブル追加チェック"));
        if (CreateInstalledTables(Db())) WriteLog(QString::fromUtf8("テーブル追加完了"));
        EnsureIndexes(Db());
        MarkSchemaVersion(Db());
        // An import whose program ended half-way changes nothing. Its undo can take a while: a
        // window says what the program is doing meanwhile.
        UndoInterruptedImportsShowingProgress();
        RunStartTasks();
        WriteLog(QString::fromUtf8("初期画面表示"));
        if (!mainWindow()) mainWindow() = new FormParent();
        mainWindow()->MDIForm_Load();
        mainWindow()->ShowMaximised();
    } catch (const std::exception& e) {
        const QString err = QString::fromStdString(e.what());
        WriteLog(QStringLiteral("main ErrorTrip") + err);
        // A database failure says what the clerk can do (a full disk, another writer, a database
        // that cannot be opened); any other keeps its own text (the missing component). Before
        // the main window has loaded the texts, it stands alone (a failure the user can act on,
        // such as an unreadable text table, in its own words).
        const auto* user = dynamic_cast<const UserFailure*>(&e);
        const QString reason = dynamic_cast<const DbError*>(&e) ? FailureReason(e) : err;
        MsgBox(LoadedTexts().MsgText.isEmpty() ? (user ? user->reason : reason) : MsgText(3) + reason);
        delete mainWindow().data();
        return 1;
    }
    return 0;
}

}  // namespace kp
