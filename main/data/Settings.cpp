#include "main/data/Settings.h"

#include <QDir>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/TextTables.h"

namespace kp {

Settings Settings::FromRows(const Rows& rows) {
    Settings s;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString k1 = rows.text(i, 0), k2 = rows.text(i, 1);
        const QString v1 = rows.text(i, 2), v2 = rows.text(i, 3);
        if (k1 == QLatin1String("SYSTEM") && k2 == QLatin1String("USER")) s.users_.emplace_back(v1, v2);
        else if (k1 == QLatin1String("SYSTEM") && k2 == QLatin1String("DEPT")) s.depts_.emplace_back(v1, v2);
        s.single_.insert(key(k1, k2), {v1, v2});
        s.rows_.push_back({k1, Row{k2, v1, v2}});
    }
    return s;
}

Settings Settings::Load() { return FromRows(Db().query(GetSQL(StmtAllSettings))); }

std::vector<Settings::Row> Settings::group(const QString& key1) const {
    std::vector<Row> out;
    for (const auto& [k1, row] : rows_)
        if (k1 == key1) out.push_back(row);
    return out;
}

bool Settings::has(const QString& k1, const QString& k2) const { return single_.contains(key(k1, k2)); }

QString Settings::value(const QString& k1, const QString& k2, const QString& def) const {
    const auto it = single_.constFind(key(k1, k2));
    return it == single_.cend() ? def : it->first;
}

QString Settings::valueOr(const QString& k1, const QString& k2, const QString& def) const {
    const QString v = value(k1, k2);
    return v.isEmpty() ? def : v;
}

QString Settings::value2(const QString& k1, const QString& k2, const QString& def) const {
    const auto it = single_.constFind(key(k1, k2));
    return it == single_.cend() ? def : it->second;
}

bool Settings::flag(const QString& k1, const QString& k2) const { return value(k1, k2) == QLatin1String("1"); }

std::optional<long long> Settings::number(const QString& k1, const QString& k2) const {
    bool ok = false;
    const long long n = value(k1, k2).trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

long long Settings::number(const QString& k1, const QString& k2, long long def) const {
    return number(k1, k2).value_or(def);
}

QString Settings::inSoundPath() const { return SoundFilePath(value("SYSTEM", "INSOUND"), "pikabu.wav"); }
QString Settings::outSoundPath() const { return SoundFilePath(value("SYSTEM", "OUTSOUND"), "piko.wav"); }

QString SoundFilePath(const QString& stored, const QString& defaultName) {
    QString base = stored.trimmed();
    const qsizetype cut = std::max(base.lastIndexOf('\\'), base.lastIndexOf('/'));
    if (cut >= 0) base = base.mid(cut + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")) base = defaultName;
    return QDir(ProgramFolder()).filePath(QStringLiteral("sound/") + base);
}

}  // namespace kp
