/*
 * Turns SETUP.INI values into the pieces the installation uses: numbered key lists, copy entries,
 * registry data, file relations and free slots, and decides whether a written record ended whole.
 * The functions share no state and can be called in any order.
 */
#include "installer/core/Description.h"

#include <QFileInfo>

#include "installer/core/StrOp.h"

namespace kv::setup {

QStringList NumberedValues(const kv::ini::IniFile& ini, const QString& section, const QString& keyBase) {
    QStringList out;
    for (int n = 1;; ++n) {
        const QString v = ini.readString(section, keyBase + QString::number(n), {});
        if (v.isEmpty()) break;
        out << v;
    }
    return out;
}

CopyEntry ParseCopyEntry(const QString& expanded, const QString& packageFolder) {
    CopyEntry e;
    QString v = expanded;
    if (v.startsWith(QLatin1String("(Dch)"))) {
        e.diskChange = true;
        // "(Dch)" is five characters, so mid(5) leaves the rest of the entry.
        v = v.mid(5);
    }
    const PathItem item = SplitPathItem(v);
    e.options = item.path.isEmpty() ? QString() : item.options;
    const QString field1 = item.path;
    const qsizetype bar = field1.indexOf('|');
    const QString before = bar >= 0 ? field1.left(bar) : field1;
    // With "|", the part before it names the source and its folder, and the name after it becomes
    // the target's name in that folder.
    if (bar >= 0) {
        const QString folder = AsFolder(QFileInfo(before).path());
        e.target = folder + RemovePathDelim(AddPathDelim(field1.mid(bar + 1), 'T'), 'T');
    } else if (field1.endsWith('_')) {
        e.target = AsFolder(QFileInfo(field1).path()) + QStringLiteral("AUTO.EXT");
    } else {
        e.target = field1;
    }
    // Only the file name of the part before "|" is kept, so the source is always read from the
    // package folder.
    e.source = AsFolder(packageFolder) + QFileInfo(before).fileName();
    e.compressed = e.source.endsWith('_');
    return e;
}

std::optional<RegValue> ParseRegistryValue(const QString& raw, const Folders& folders, bool* keyOnly) {
    // keyOnly is set before any return, so a caller can tell an empty value apart from a "(Bin)"
    // that is not a number.
    if (keyOnly) *keyOnly = raw.isEmpty();
    if (raw.isEmpty()) return std::nullopt;
    QString v = raw;
    // The marker is noted before it is removed, and the delimiter is dropped only after expansion,
    // so it acts on the expanded path.
    const bool dropDelim = v.contains(QLatin1String("(Pdd)"), Qt::CaseInsensitive);
    v = ReplaceText(v, QStringLiteral("(Pdd)"), QString());
    v = folders.expand(v, false);
    if (dropDelim) v = RemovePathDelim(v, 'B');
    // The type is the first five characters: "(Int)42" gives type "(Int)" and data "42".
    const QString type = v.left(5);
    const QString data = v.mid(5);
    auto is = [&](const char* t) { return type.compare(QLatin1String(t), Qt::CaseInsensitive) == 0; };
    if (is("(Str)")) return RegValue::str(data);
    if (is("(Exp)")) return RegValue{RegType::ExpandString, data, 0, {}};
    if (is("(Int)") || is("(Dwd)")) {
        bool ok = false;
        const qint64 n = data.trimmed().toLongLong(&ok);
        // Text that is not a number gives 0; quint32 keeps only the low 32 bits of a larger
        // number.
        return RegValue::dword(ok ? quint32(n) : 0);
    }
    if (is("(Bin)")) {
        bool ok = false;
        const quint32 n = data.trimmed().toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        QByteArray b(4, '\0');
        // Low byte first: "1A2B" gives the bytes 2B 1A 00 00.
        for (int i = 0; i < 4; ++i) b[i] = char((n >> (8 * i)) & 0xFF);
        return RegValue{RegType::Binary, {}, 0, b};
    }
    // An unknown prefix keeps the whole text, prefix included, as a string.
    return RegValue::str(v);
}

Relation ParseRelation(const QString& name, const QString& file, const Folders& folders) {
    Relation r;
    r.extension = GetField(name, ',', 1);
    r.description = name.contains(',') ? GetField(name, ',', 2) : name + QStringLiteral(" File");
    const QString f = folders.expand(file);
    r.verb = GetField(f, ',', 1);
    r.program = GetField(f, ',', 2);
    const QString p1 = GetField(f, ',', 3), p2 = GetField(f, ',', 4);
    r.command = r.program.contains(' ') ? '"' + r.program + '"' : r.program;
    if (!p1.isEmpty()) r.command += ' ' + p1 + ' ' + p2;
    else if (!p2.isEmpty()) r.command += ' ' + p2;
    r.icon = r.program + ',' + GetField(f, ',', 5);
    return r;
}

int FindSlot(const kv::ini::IniFile& ini, const QString& item, const QString& section, const QString& keyBase) {
    const QString first = SplitPathItem(item).path;
    for (int n = 1;; ++n) {
        // The loop stops at the first empty slot, so with no match among Key1 to Key3 it returns
        // 4.
        const QString v = SplitPathItem(ini.readString(section, keyBase + QString::number(n), {})).path;
        if (v.isEmpty() || v.compare(first, Qt::CaseInsensitive) == 0) return n;
    }
}

bool RecordIsWhole(const QByteArray& bytes) {
    if (!bytes.endsWith('\n')) return false;
    // The final newline is cut before splitting, so a whole record's last line is not an empty
    // piece.
    QList<QByteArray> lines = bytes.chopped(1).split('\n');
    if (lines.size() < 2) return false;
    const QByteArray format = QByteArray(kRecordFormatKey) + '=';
    bool marked = false;
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
        marked = marked || line.left(format.size()).compare(format, Qt::CaseInsensitive) == 0;
    }
    // Only the last two lines are compared: the end section and its key, or "[ProgramID]" and
    // "ID=" for a record without the marker.
    const QByteArray& header = lines[lines.size() - 2];
    const QByteArray& last = lines.back();
    if (marked)
        return header.compare(QByteArray("[") + kRecordEndSection + ']', Qt::CaseInsensitive) == 0 &&
               last.compare(QByteArray(kRecordEndKey) + "=1", Qt::CaseInsensitive) == 0;
    return header.compare("[ProgramID]", Qt::CaseInsensitive) == 0 && last.left(3).compare("ID=", Qt::CaseInsensitive) == 0;
}

QString RecordCutText() {
    return QStringLiteral("記録が途中で切れています（最後の行「[%1]」「%2=1」がありません）").arg(QLatin1String(kRecordEndSection), QLatin1String(kRecordEndKey));
}

}  // namespace kv::setup
