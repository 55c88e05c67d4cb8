// kelvara-newdb DBFILE: makes the installed station's new database with kelvara-initdb (beside
// the database's program folder). The administrator's code comes from KELVARA_ADMIN_CODE or,
// when that is not set, from a prompt; it is never built in. An existing database is kept.
#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTranslator>

#include "platform/widgets/PlainText.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kv::ShowPlainTextEverywhere();
    QTranslator qtTranslator;  // the dialogs' own buttons in Japanese, as everything else
    if (qtTranslator.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);
    const QStringList args = app.arguments();
    if (args.size() != 3) return 2;
    const QString initdb = args[1], db = args[2];
    if (QFileInfo::exists(db)) return 0;
    QString code = qEnvironmentVariable("KELVARA_ADMIN_CODE").trimmed();
    while (code.isEmpty() || code.contains(' ')) {
        bool ok = false;
        code = QInputDialog::getText(nullptr, QStringLiteral("Kelvara"), QStringLiteral("管理者コードを入力してください（空白なし）："),
                                     QLineEdit::Password, {}, &ok).trimmed();
        if (!ok) return 1;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KELVARA_ADMIN_CODE"), code);  // not on the command line, where others could read it
    p.setProcessEnvironment(env);
    p.start(initdb, {db});
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QMessageBox::warning(nullptr, QStringLiteral("Kelvara"),
                             QStringLiteral("データベースを作成できませんでした。\n\n") + QString::fromLocal8Bit(p.readAllStandardError()));
        return 1;
    }
    return 0;
}
