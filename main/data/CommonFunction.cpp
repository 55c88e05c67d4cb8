#include "main/data/CommonFunction.h"

#include <QDir>
#include <QFile>

#include "main/data/Clock.h"
#include "platform/text/cp932.h"

namespace kp {

bool WriteLog(const QString& text) { return WriteLogEncoded(kv::text::toCp932Lossy(text)); }

bool WriteLogEncoded(const QByteArray& lines) {
    const QString path = QDir(ProgramFolder()).filePath(
        QStringLiteral("kelvara") + Now().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
    // The log names people (the IDs of a report): its owner alone reads it, also a log begun by
    // an older version.
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly)) return false;
    if (f.permissions() & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) f.setPermissions(ownerOnly);
    QByteArray line = lines;
    line += "\r\n";
    const bool ok = f.write(line) == line.size();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

Value NullToBlank(const Value& v) { return v.isNull() ? Value(QString()) : v; }

namespace {
QString quoted(const QString& s) {
    QString q = s;
    q.replace('\'', QLatin1String("''"));
    return '\'' + q + '\'';
}
}  // namespace

Value SqlValue(const Value& v, int kind) {
    if (v.isNull() || v.toText().isEmpty()) return Value(QStringLiteral("NULL"));
    switch (kind) {
    case 1:
        return Value(quoted(v.toText()));
    case 2:
        return v;
    case 3:
        return Value('#' + v.toText() + '#');
    default:
        return Value();
    }
}

QString SqlStr(const Value& v) {
    if (v.isNull() || v.toText().isEmpty()) return QStringLiteral("NULL");
    return quoted(v.toText());
}

QString ReplaceAll(const QString& text, const QString& find, const QString& replacement) {
    if (find.isEmpty()) return text;
    qsizetype p = text.indexOf(find);
    if (p < 0) return text;
    // Built once, left to right: the text after an occurrence is the original's, so searching the
    // original from there never meets inserted text.
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (; p >= 0; p = text.indexOf(find, from)) {
        out += QStringView(text).mid(from, p - from);
        out += replacement;
        from = p + find.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString LogTimePrefix() { return Now().toString(QStringLiteral("yy/MM/dd HH:mm:ss ")); }

}  // namespace kp
