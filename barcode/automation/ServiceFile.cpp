#include "barcode/automation/ServiceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "barcode/automation/KodBus.h"

namespace kd::automation {

namespace {

// The bus daemon splits Exec= like a shell: quote a path that holds anything unusual.
QString ShellQuoted(const QString& s) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_/.,+=:@%-]+$"));
    if (plain.match(s).hasMatch()) return s;
    QString q = s;
    q.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

}  // namespace

QString ServiceFilePath() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(data).filePath(QStringLiteral("dbus-1/services/%1.service").arg(kServiceName));
}

QString ServiceFileText(const QString& executable) {
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 /AUTOMATION\n")
        .arg(kServiceName, ShellQuoted(executable));
}

bool RegisterServer(const QString& executable, QString* error) {
    const QString path = ServiceFilePath();
    const QByteArray text = ServiceFileText(executable).toUtf8();
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text) return true;
    current.close();
    if (!QDir().mkpath(QFileInfo(path).path())) {
        if (error) *error = QStringLiteral("cannot create %1").arg(QFileInfo(path).path());
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

bool UnregisterServer(QString* error) {
    const QString path = ServiceFilePath();
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return true;
    QFile f(path);
    if (!f.remove()) {
        if (error) *error = QStringLiteral("cannot remove %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

}  // namespace kd::automation
