/*
 * Implements the file-backed registry: each root is one JSON object whose keys are full key paths
 * stored flat, each holding an object of named values. Queries use load, which treats an
 * unreadable hive as empty. Every change goes through modify, which locks the hive, rereads it and
 * writes it whole only when the change callback returns true. Key and value names match without
 * regard to case but keep the spelling first stored. Shared-file counts are values under
 * kSharedDlls.
 */
#include "installer/core/Registry.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include "installer/core/Guard.h"
#include "platform/file/wholefile.h"

namespace kv::setup {
namespace {

// The order in which holdsValues and refusalText visit the hives.
constexpr Root kRoots[] = {Root::ClassesRoot, Root::LocalMachine, Root::Users, Root::CurrentUser};

// Example: /SOFTWARE/Vendor with a trailing backslash becomes SOFTWARE\Vendor: slashes turn into
// backslashes, then every leading and trailing backslash goes.
QString normKey(QString key) {
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (key.startsWith('\\')) key.remove(0, 1);
    while (key.endsWith('\\')) key.chop(1);
    return key;
}

// The stored spelling of key in the hive, or empty.
QString findKey(const QJsonObject& hive, const QString& key) {
    for (auto it = hive.begin(); it != hive.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.key();
    return {};
}

// Not found cannot be an empty string, because an empty name can match a stored empty name;
// callers test the result with contains.
QString findName(const QJsonObject& values, const QString& name) {
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.key();
    return QString(QChar(0));  // no stored value (a null character never names one)
}

QJsonObject toJson(const RegValue& v) {
    QJsonObject o;
    switch (v.type) {
    case RegType::String: o[QStringLiteral("type")] = QStringLiteral("sz"); o[QStringLiteral("data")] = v.text; break;
    case RegType::ExpandString: o[QStringLiteral("type")] = QStringLiteral("expand_sz"); o[QStringLiteral("data")] = v.text; break;
    case RegType::Dword: o[QStringLiteral("type")] = QStringLiteral("dword"); o[QStringLiteral("data")] = double(v.number); break;
    case RegType::Binary: o[QStringLiteral("type")] = QStringLiteral("binary"); o[QStringLiteral("data")] = QString::fromLatin1(v.bytes.toHex()); break;
    }
    return o;
}

RegValue fromJson(const QJsonObject& o) {
    // Any type text other than the three checked, including a missing one, reads as a plain
    // string.
    const QString t = o.value(QStringLiteral("type")).toString();
    const QJsonValue d = o.value(QStringLiteral("data"));
    if (t == QLatin1String("expand_sz")) return {RegType::ExpandString, d.toString(), 0, {}};
    if (t == QLatin1String("dword")) return RegValue::dword(quint32(d.toDouble()));
    if (t == QLatin1String("binary")) return {RegType::Binary, {}, 0, QByteArray::fromHex(d.toString().toLatin1())};
    return RegValue::str(d.toString());
}

// Example: stored A\B\C is below key a\b (size 5 over 3, a backslash at index 3, prefix equal
// ignoring case), while A\BC is not.
bool isBelow(const QString& stored, const QString& key) {
    return stored.size() > key.size() && stored.at(key.size()) == QLatin1Char('\\') &&
           stored.left(key.size()).compare(key, Qt::CaseInsensitive) == 0;
}

}  // namespace

Root RootFromMacro(const QString& macro) {
    if (macro.compare(QLatin1String("(Class)"), Qt::CaseInsensitive) == 0) return Root::ClassesRoot;
    if (macro.compare(QLatin1String("(Local)"), Qt::CaseInsensitive) == 0) return Root::LocalMachine;
    if (macro.compare(QLatin1String("(Users)"), Qt::CaseInsensitive) == 0) return Root::Users;
    return Root::CurrentUser;
}

RegKey SplitRegKey(const QString& text) {
    RegKey k;
    QString key = text;
    // Example: (Local)SOFTWARE\X gives LocalMachine, the macro (Local) and the key SOFTWARE\X. An
    // unnamed seven-character prefix such as (Other) keeps its macro text but falls to
    // CurrentUser.
    if (text.startsWith('(') && text.size() >= 7 && text.at(6) == QLatin1Char(')')) {
        k.rootMacro = text.left(7);
        k.root = RootFromMacro(k.rootMacro);
        key = text.mid(7);
    }
    k.key = normKey(key);
    return k;
}

Registry::Registry(const QString& folder, const Guard* guard) : folder_(folder), guard_(guard) {}

QString Registry::hivePath(Root root) const {
    // The names are indexed by the Root value, so their order must follow the enum.
    static const char* names[] = {"HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE", "HKEY_USERS", "HKEY_CURRENT_USER"};
    return QDir(folder_).filePath(QString::fromLatin1(names[int(root)]) + QStringLiteral(".json"));
}

// A key with no values, as createKey leaves it, does not count; an unreadable hive counts at once.
bool Registry::holdsValues() const {
    for (Root r : kRoots) {
        const auto hive = read(r);
        if (!hive) return true;
        for (auto it = hive->begin(); it != hive->end(); ++it)
            if (!it.value().toObject().isEmpty()) return true;
    }
    return false;
}

QString Registry::refusalText() const {
    for (Root r : kRoots)
        if (QString why; !read(r, &why)) return why;
    return {};
}

std::optional<QJsonObject> Registry::read(Root root, QString* refusal) const {
    const QString path = hivePath(root);
    const kv::file::ReadResult file = kv::file::ReadWhole(path, kHiveLimit);
    // A hive not written yet reads as empty, never as a refusal.
    if (file.missing()) return QJsonObject{};
    QString reason = file.reason;
    if (file.ok()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) return doc.object();
        reason = error.error == QJsonParseError::NoError
                     ? QStringLiteral("ファイルの内容が壊れています（JSON のオブジェクトではありません）")
                     : QStringLiteral("ファイルの内容が壊れています（%1 バイト目から JSON として読めません。途中で切れている可能性があります）")
                           .arg(error.offset);
    }
    if (refusal) *refusal = kv::file::UnreadableFileText(path, reason);
    return std::nullopt;
}

// An unreadable hive looks empty to keyExists and value, so queries report that something is
// absent rather than fail.
QJsonObject Registry::load(Root root) const { return read(root).value_or(QJsonObject{}); }

bool Registry::modify(Root root, const std::function<bool(QJsonObject&)>& change) {
    const QString path = hivePath(root);
    if (guard_ && !guard_->allows(path, Guard::Op::Write)) return false;
    if (!QDir().mkpath(folder_)) return false;
    // The lock file sits beside the hive. A lock held for 30 seconds counts as stale, and the
    // attempt gives up after 10 seconds.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(10000)) return false;
    // A hive that cannot be read is never replaced by one holding only this change.
    std::optional<QJsonObject> read = this->read(root);
    if (!read) {
        errno = EINVAL;
        return false;
    }
    QJsonObject& hive = *read;
    // A callback that returns false leaves the file untouched, so a change with nothing to do
    // costs no write.
    if (!change(hive)) return false;
    return kv::file::WriteWhole(path, QJsonDocument(hive).toJson(QJsonDocument::Indented));
}

bool Registry::keyExists(Root root, const QString& key) const {
    const QString k = normKey(key);
    const QJsonObject hive = load(root);
    // Keys are stored flat by full path, so a key that exists only as the parent of stored subkeys
    // counts too.
    if (!findKey(hive, k).isEmpty()) return true;
    for (auto it = hive.begin(); it != hive.end(); ++it)
        if (isBelow(it.key(), k)) return true;
    return false;
}

bool Registry::createKey(Root root, const QString& key) {
    const QString k = normKey(key);
    if (k.isEmpty()) return false;
    return modify(root, [&](QJsonObject& hive) {
        // Inserts only when no spelling of the key is stored, so an existing key keeps its
        // spelling and its values.
        if (findKey(hive, k).isEmpty()) hive.insert(k, QJsonObject{});
        return true;
    });
}

std::optional<RegValue> Registry::value(Root root, const QString& key, const QString& name) const {
    const QJsonObject hive = load(root);
    const QString stored = findKey(hive, normKey(key));
    if (stored.isEmpty()) return std::nullopt;
    const QJsonObject values = hive.value(stored).toObject();
    const QString n = findName(values, name);
    if (!values.contains(n)) return std::nullopt;
    return fromJson(values.value(n).toObject());
}

bool Registry::setValue(Root root, const QString& key, const QString& name, const RegValue& v) {
    return transform(root, key, name, [&](const std::optional<RegValue>&) { return std::optional<RegValue>(v); });
}

bool Registry::deleteValue(Root root, const QString& key, const QString& name) {
    return modify(root, [&](QJsonObject& hive) {
        const QString stored = findKey(hive, normKey(key));
        if (stored.isEmpty()) return false;
        QJsonObject values = hive.value(stored).toObject();
        const QString n = findName(values, name);
        if (!values.contains(n)) return false;
        values.remove(n);
        hive.insert(stored, values);
        return true;
    });
}

// A missing key is stored under its normalized spelling, and a new value under name as given;
// existing ones keep the spelling found. Example: a value stored as Path and changed through PATH
// stays Path.
bool Registry::transform(Root root, const QString& key, const QString& name,
                         const std::function<std::optional<RegValue>(const std::optional<RegValue>&)>& change) {
    const QString k = normKey(key);
    if (k.isEmpty()) return false;
    return modify(root, [&](QJsonObject& hive) {
        QString stored = findKey(hive, k);
        if (stored.isEmpty()) stored = k;
        QJsonObject values = hive.value(stored).toObject();
        QString n = findName(values, name);
        std::optional<RegValue> current;
        if (values.contains(n)) current = fromJson(values.value(n).toObject());
        else n = name;
        const std::optional<RegValue> next = change(current);
        if (next) values.insert(n, toJson(*next));
        else values.remove(n);
        hive.insert(stored, values);
        return true;
    });
}

bool Registry::mayDelete(Root root, const QString& key) const {
    const QString k = normKey(key);
    // Example: SOFTWARE\Vendor (depth 2) is refused and SOFTWARE\Vendor\App (depth 3) is allowed.
    // Under ClassesRoot, .txt or txt_auto_file\shell is allowed. The uninstall list is five deep,
    // so it needs the separate comparison.
    const qsizetype depth = k.split('\\', Qt::SkipEmptyParts).size();
    // The classes an association adds are one level deep: ".ext" and "ext_auto_file".
    const bool association = root == Root::ClassesRoot && depth >= 1 &&
        (k.startsWith('.') || k.section('\\', 0, 0).endsWith(QLatin1String("_auto_file"), Qt::CaseInsensitive));
    if (depth <= 2 && !association) return false;
    return k.compare(kUninstallRoot, Qt::CaseInsensitive) != 0;
}

bool Registry::deleteKey(Root root, const QString& key) {
    if (!mayDelete(root, key)) return false;
    const QString k = normKey(key);
    return modify(root, [&](QJsonObject& hive) {
        // Names are gathered first and removed afterwards, so the hive is never changed while
        // being iterated. Returning false when nothing matched skips the write.
        QStringList doomed;
        for (auto it = hive.begin(); it != hive.end(); ++it)
            if (it.key().compare(k, Qt::CaseInsensitive) == 0 || isBelow(it.key(), k)) doomed << it.key();
        for (const QString& d : doomed) hive.remove(d);
        return !doomed.isEmpty();
    });
}

int GetSharedCount(const Registry& reg, const QString& path) {
    // A missing value, or one of another type, counts as zero.
    const auto v = reg.value(Root::LocalMachine, kSharedDlls, path);
    if (!v || v->type != RegType::Dword) return 0;
    return int(v->number);
}

int ChangeSharedCount(Registry& reg, const QString& path, bool raise) {
    const bool exists = QFileInfo::exists(path);
    int result = 0;
    // Examples: raising a missing value for an existing file gives 2, and for a missing file gives
    // 1. Lowering 3 writes 2; lowering 1 or a missing value (result 0 or -1) deletes it. When the
    // hive cannot be changed, the callback never runs and 0 is returned.
    reg.transform(Root::LocalMachine, kSharedDlls, path, [&](const std::optional<RegValue>& v) -> std::optional<RegValue> {
        const int c = v && v->type == RegType::Dword ? int(v->number) : 0;
        if (raise) {
            result = (c == 0 && exists ? 1 : c) + 1;
            return RegValue::dword(quint32(result));
        }
        result = c - 1;
        if (c == 1 || result < 0) return std::nullopt;
        return RegValue::dword(quint32(result));
    });
    return result;
}

}  // namespace kv::setup
