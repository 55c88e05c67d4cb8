// An installation description (SETUP.INI) over any file, every value through every entry reader:
// numbered lists stop at their first gap, a slot is the first free or matching one, no path
// macro survives expansion, a copy entry's source lies in the package folder, a registry value
// is "key only" exactly when empty, a key has no outer "\", and an item splits and joins back.
// A record taken as whole is no longer whole cut by a byte. The same bytes as a file an
// [IniFile] value is written into: the value reads back, and no line
// but the value's own changes.
#include <QFile>
#include <QTemporaryDir>

#include "installer/core/Description.h"
#include "installer/core/IniValue.h"
#include "installer/core/Registry.h"
#include "installer/core/StrOp.h"
#include "platform/ini/inifile.h"
#include "tests/fuzz/fuzz.h"

using namespace kv::setup;

namespace {

// Every folder by its own name, with no "(" or ")" in it, so that no expansion can make a macro.
Folders folders() {
    Folders f;
    f.app = QStringLiteral("/r/app/");
    for (auto [field, name] : {std::pair{&f.prg, "prg"}, {&f.win, "win"}, {&f.sys, "sys"}, {&f.tmp, "tmp"},
                               {&f.boo, "boo"}, {&f.set, "set"}, {&f.edr, "edr"}, {&f.smn, "smn"},
                               {&f.sta, "sta"}, {&f.dsk, "dsk"}, {&f.sup, "sup"}, {&f.sen, "sen"},
                               {&f.myd, "myd"}, {&f.cSmn, "csmn"}, {&f.cSta, "csta"}, {&f.cDsk, "cdsk"},
                               {&f.cSup, "csup"}, {&f.cMyd, "cmyd"}})
        *field = QStringLiteral("/r/%1/").arg(QLatin1String(name));
    f.source = QStringLiteral("/pkg/");
    return f;
}

void checkValue(const QString& raw, const Folders& f) {
    const QString expanded = f.expand(raw);
    for (const auto& [macro, value] : f.macroTable())
        FUZZ_CHECK_MSG(!expanded.contains(macro, Qt::CaseInsensitive), raw);
    FUZZ_CHECK(!expanded.contains(QLatin1Char('\\')));

    const CopyEntry e = ParseCopyEntry(expanded, f.source);
    FUZZ_CHECK(e.diskChange == expanded.startsWith(QLatin1String("(Dch)")));
    FUZZ_CHECK_MSG(e.source.startsWith(QLatin1String("/pkg/")), e.source);
    FUZZ_CHECK(e.compressed == e.source.endsWith(QLatin1Char('_')));

    bool keyOnly = false;
    const std::optional<RegValue> v = ParseRegistryValue(raw, f, &keyOnly);
    FUZZ_CHECK(keyOnly == raw.isEmpty());
    if (raw.isEmpty()) FUZZ_CHECK(!v);
    if (v && v->type == RegType::Binary) FUZZ_CHECK(v->bytes.size() == 4);

    const RegKey k = SplitRegKey(raw);
    FUZZ_CHECK(!k.key.startsWith(QLatin1Char('\\')) && !k.key.endsWith(QLatin1Char('\\')));

    const PathItem item = SplitPathItem(raw);
    const QString joined = JoinPathItem(item.path, item.options);
    FUZZ_CHECK_MSG(joined == raw || joined + QLatin1Char(',') == raw, raw);

    ParseRelation(raw, raw, f);
}

// The lines of bytes, each with its line end.
QList<QByteArray> linesOf(const QByteArray& b) {
    QList<QByteArray> out;
    for (qsizetype from = 0; from < b.size();) {
        const qsizetype nl = b.indexOf('\n', from);
        const qsizetype end = nl < 0 ? b.size() : nl + 1;
        out << b.mid(from, end - from);
        from = end;
    }
    return out;
}

void checkValueWriter(const QByteArray& data, const kv::ini::IniFile& ini, const QString& path) {
    if (!IniBytesWritable(data)) return;  // the installer leaves such a file as it is
    QStringList sections = ini.sections().mid(0, 3);
    sections << QStringLiteral("新しい節");
    for (const QString& section : sections) {
        QStringList keys = ini.keys(section).mid(0, 3);
        keys << QStringLiteral("NewKey");
        for (const QString& key : keys) {
            const std::optional<QByteArray> out = IniBytesWithValue(data, section, key, QStringLiteral("v1"));
            if (!out) continue;  // a section name the file's encoding cannot hold
            QFile file(path);
            FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(*out);
            file.close();
            // The reader takes the file back as written: the writer writes nothing else.
            const kv::ini::IniFile reread(path);
            FUZZ_CHECK(reread.refusedLine() == 0);
            const QString back = reread.readString(section, key, {});
            FUZZ_CHECK_MSG(back == QLatin1String("v1"), section + QLatin1Char('/') + key + QLatin1String(" reads ") + back);
            // Only the value's line (or the lines added for it) differ; the last line may gain a line end.
            const QList<QByteArray> d = linesOf(data), r = linesOf(*out);
            auto same = [&](qsizetype i, qsizetype j) {
                return d[i] == r[j] || (i == d.size() - 1 && !d[i].endsWith('\n') && r[j].startsWith(d[i]) &&
                                        (r[j].mid(d[i].size()) == "\n" || r[j].mid(d[i].size()) == "\r\n"));
            };
            qsizetype p = 0, q = 0;
            while (p < d.size() && p < r.size() && same(p, p)) ++p;
            while (q < d.size() - p && q < r.size() - p && same(d.size() - 1 - q, r.size() - 1 - q)) ++q;
            FUZZ_CHECK(d.size() - p - q <= 1 && r.size() - p - q <= 2);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    static const Folders f = folders();
    const QString path = dir.filePath(QStringLiteral("SETUP.INI"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), qsizetype(size));
    }
    const kv::ini::IniFile ini(path);
    // A record taken as whole is never whole with its last byte cut.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (RecordIsWhole(bytes)) FUZZ_CHECK(!RecordIsWhole(bytes.chopped(1)));
    checkValueWriter(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), ini, dir.filePath(QStringLiteral("VALUE.INI")));
    int values = 0;
    for (const QString& section : ini.sections()) {
        QStringList bases;
        for (const QString& key : ini.keys(section)) {
            if (++values > 200) return 0;  // enough for one input; keeps each run short
            checkValue(ini.readString(section, key, {}), f);
            // The key's name without its number is a list: "File3" belongs to "File".
            QString base = key;
            while (!base.isEmpty() && base.back().isDigit()) base.chop(1);
            if (!bases.contains(base, Qt::CaseInsensitive)) bases << base;
        }
        for (const QString& base : bases) {
            const QStringList list = NumberedValues(ini, section, base);
            for (qsizetype n = 0; n < list.size(); ++n) {
                FUZZ_CHECK(!list[n].isEmpty());
                FUZZ_CHECK(list[n] == ini.readString(section, base + QString::number(n + 1), {}));
            }
            FUZZ_CHECK(ini.readString(section, base + QString::number(list.size() + 1), {}).isEmpty());
            const auto pathAt = [&](int n) {
                return SplitPathItem(ini.readString(section, base + QString::number(n), {})).path;
            };
            // The slot of the list's first item, and of one it does not hold.
            for (const QString& item : {list.value(0), QStringLiteral("no such item")}) {
                const int slot = FindSlot(ini, item, section, base);
                const QString wanted = SplitPathItem(item).path;
                FUZZ_CHECK(slot >= 1);
                FUZZ_CHECK(pathAt(slot).isEmpty() || pathAt(slot).compare(wanted, Qt::CaseInsensitive) == 0);
                for (int n = 1; n < slot; ++n)
                    FUZZ_CHECK(!pathAt(n).isEmpty() && pathAt(n).compare(wanted, Qt::CaseInsensitive) != 0);
            }
        }
    }
    return 0;
}
