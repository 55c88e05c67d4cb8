#include "barcode/automation/ServiceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "barcode/automation/KodBus.h"
#include "platform/file/readfile.h"
#include "platform/file/wholefile.h"

namespace kd::automation {

namespace {

// The bus daemon reads the value first as a desktop-file value (where a backslash only
// starts "\\", "\s", "\n", "\t" or "\r") and then splits it like a shell. A single quote
// closed and reopened ('\'') is refused at the first step, so the path goes in double quotes:
// a shell backslash before " \ $ and `, then every backslash doubled for the file.
QString ExecQuoted(const QString& s) {
    QString shell;
    for (const QChar c : s) {
        if (c == u'"' || c == u'\\' || c == u'$' || c == u'`') shell += u'\\';
        shell += c;
    }
    shell.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return QLatin1Char('"') + shell + QLatin1Char('"');
}

// A path that no quoting can carry: control characters would break the line or be read as
// escapes, and a name that is not text would be written as another one.
bool ExecWritable(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::ReplacementCharacter) return false;
    return QFile::decodeName(QFile::encodeName(s)) == s;
}

}  // namespace

QString ServiceFilePath() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(data).filePath(QStringLiteral("dbus-1/services/%1.service").arg(kServiceName));
}

QString ServiceFileText(const QString& executable) {
    if (!ExecWritable(executable)) return {};
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 /AUTOMATION\n")
        .arg(kServiceName, ExecQuoted(executable));
}

bool RegisterServer(const QString& executable, QString* error) {
    const QString path = ServiceFilePath();
    if (ServiceFileText(executable).isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot register %1: the bus cannot start a program whose path holds control "
                                    "characters or is not text; move it to another folder")
                         .arg(executable);
        return false;
    }
    const QByteArray text = ServiceFileText(executable).toUtf8();
    if (const kv::file::ReadResult current = kv::file::ReadWhole(path, kv::file::kIniLimit); current.ok() && current.bytes == text)
        return true;
    if (!QDir().mkpath(QFileInfo(path).path())) {
        if (error) *error = QStringLiteral("cannot create %1").arg(QFileInfo(path).path());
        return false;
    }
    if (!kv::file::WriteWhole(path, text, error)) return false;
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
