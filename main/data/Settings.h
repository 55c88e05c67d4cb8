#pragma once
// The settings rows of table Ini, read once (statement 8) and looked up by KEY1/KEY2.
// Later rows of a duplicated pair win, as the rows come ordered by KEY2 and each overwrites.
#include <QHash>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "main/data/Database.h"

namespace kp {

class Settings {
public:
    static Settings FromRows(const Rows& rows);  // rows of statement 8: KEY1, KEY2, value1, value2
    static Settings Load();                      // runs statement 8 on the connection

    bool has(const QString& key1, const QString& key2) const;
    // value1 of the pair; `def` when the row is missing.
    QString value(const QString& key1, const QString& key2, const QString& def = {}) const;
    // value1, with `def` also for an empty value.
    QString valueOr(const QString& key1, const QString& key2, const QString& def) const;
    QString value2(const QString& key1, const QString& key2, const QString& def = {}) const;
    // A flag is on only when its value is exactly "1".
    bool flag(const QString& key1, const QString& key2) const;
    // A whole number; nullopt when missing, empty or not a number.
    std::optional<long long> number(const QString& key1, const QString& key2) const;
    long long number(const QString& key1, const QString& key2, long long def) const;

    // The rows of one group, in the order read (KEY2 order), a null read as the empty text.
    struct Row {
        QString key2, value1, value2;
    };
    std::vector<Row> group(const QString& key1) const;

    // Repeated rows, in the order read: (value1, value2).
    // Held by the Settings object: keep it in a variable while walking them.
    const std::vector<std::pair<QString, QString>>& users() const& { return users_; }  // SYSTEM/USER
    const std::vector<std::pair<QString, QString>>& depts() const& { return depts_; }  // SYSTEM/DEPT
    void users() const&& = delete;
    void depts() const&& = delete;

    // Named settings with their documented defaults.
    QString adminCode() const { return value("SYSTEM", "PASSWORD"); }
    QString name1() const { return value("SYSTEM", "NAME1"); }
    QString name2() const { return value("SYSTEM", "NAME2"); }
    bool ioStart() const { return flag("SYSTEM", "IOSTART"); }
    bool autoRead() const { return flag("SYSTEM", "AUTO"); }
    QString inputMode() const { return value("SYSTEM", "INPUTMODE"); }
    bool felicaMode() const { return inputMode() == QLatin1String("Felica"); }
    bool leavingMode() const { return flag("SYSTEM", "LEAVING"); }
    bool refused() const { return flag("SYSTEM", "REFUSED"); }
    bool cMethod() const { return flag("SYSTEM", "CMETHOD"); }
    bool mailNotices() const { return flag("INFORMATION", "MAIL"); }
    bool targetsTyped() const { return value("TARGET", "STYLE") == QLatin1String("TEXT"); }
    // Absolute paths of the station's sounds below sound/ of the program folder.
    QString inSoundPath() const;
    QString outSoundPath() const;

private:
    static QString key(const QString& k1, const QString& k2) { return k1 + QChar(0x1f) + k2; }
    QHash<QString, std::pair<QString, QString>> single_;
    std::vector<std::pair<QString, QString>> users_, depts_;
    std::vector<std::pair<QString, Row>> rows_;  // every row, in the order read
};

// The file a stored sound setting names, always inside sound/ of the program folder: only the
// base name counts, whether the stored path uses "\" or "/". Empty gives the default name.
QString SoundFilePath(const QString& stored, const QString& defaultName);

}  // namespace kp
