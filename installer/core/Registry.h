#pragma once
// The registry as file-backed hives below the installer's Windows folder: one JSON file per
// root, key paths compared without regard to case, values of the four kinds the installer
// writes. Every change locks the hive, reads it, and replaces it atomically. A hive is read
// within its limit and only as a regular file holding a JSON object: one that is not (a named
// pipe, a device, too large, cut short) is refused by its name and never replaced.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/file/readfile.h"

class QJsonObject;

namespace kv::setup {

class Guard;

enum class Root { ClassesRoot, LocalMachine, Users, CurrentUser };

// "(Class)", "(Local)", "(Users)"; anything else is the current user.
Root RootFromMacro(const QString& macro);

// A registry key as the descriptions write it: "(Local)SOFTWARE\…" or a bare key (current user).
// The first seven characters are a root only when the text begins with "(" and has ")" as its
// seventh character; leading and trailing "\" are removed from the key.
struct RegKey {
    Root root = Root::CurrentUser;
    QString rootMacro = QStringLiteral("(Cuser)");
    QString key;
};
RegKey SplitRegKey(const QString& text);

enum class RegType { String, ExpandString, Dword, Binary };

struct RegValue {
    RegType type = RegType::String;
    QString text;          // String, ExpandString
    quint32 number = 0;    // Dword
    QByteArray bytes;      // Binary
    static RegValue str(const QString& s) { return {RegType::String, s, 0, {}}; }
    static RegValue dword(quint32 n) { return {RegType::Dword, {}, n, {}}; }
    bool operator==(const RegValue&) const = default;
};

inline const QString kUninstallRoot = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
inline const QString kSharedDlls = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs");

class Registry {
public:
    // folder: where the hive files live; guard: checks every hive write (may be null in tools).
    Registry(const QString& folder, const Guard* guard);

    bool keyExists(Root root, const QString& key) const;
    bool createKey(Root root, const QString& key);
    std::optional<RegValue> value(Root root, const QString& key, const QString& name) const;
    bool setValue(Root root, const QString& key, const QString& name, const RegValue& v);
    bool deleteValue(Root root, const QString& key, const QString& name);
    // Reads and replaces one value under a single lock: change gets the current value and
    // returns the new one, or nothing to delete it.
    bool transform(Root root, const QString& key, const QString& name,
                   const std::function<std::optional<RegValue>(const std::optional<RegValue>&)>& change);
    // Deletes the key with its subkeys. Refuses keys of depth two or less and the uninstall
    // list itself, so a faulty record can never wipe a whole branch; only the classes of a file
    // association (".ext", "ext_auto_file") may be shallower.
    bool deleteKey(Root root, const QString& key);
    // False for the keys deleteKey never deletes (shallow ones, the uninstall list itself).
    bool mayDelete(Root root, const QString& key) const;

    static constexpr qint64 kHiveLimit = kv::file::kIniLimit;

    QString hivePath(Root root) const;
    // True when a hive holds a value anywhere (a package's data, a shared count, an uninstall
    // entry), or may: a hive that cannot be read counts as holding values.
    bool holdsValues() const;
    // The first hive that cannot be read, named with the reason (kv::file::UnreadableFileText);
    // empty when every hive can be read or is not there yet.
    QString refusalText() const;

private:
    // The hive, or nothing with *refusal (the message) when it cannot be read.
    std::optional<QJsonObject> read(Root root, QString* refusal = nullptr) const;
    QJsonObject load(Root root) const;
    bool modify(Root root, const std::function<bool(QJsonObject&)>& change);

    QString folder_;
    const Guard* guard_;
};

// Shared-file counts (the SharedDLLs values of the local machine), keyed by the full path.
int GetSharedCount(const Registry& reg, const QString& path);
// Raise: an existing file without a count counts as one user; writes and returns the count + 1.
// Lower: the count less one, written, or the value deleted when it reaches zero (0 or -1).
int ChangeSharedCount(Registry& reg, const QString& path, bool raise);

}  // namespace kv::setup
