#include "main/settings/SettingsWriter.h"

#include <QRegularExpression>

#include "main/data/Catalogue.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"

namespace kp {

SettingWrite WriteOf(const SettingDef& d, const QString& value) {
    return {QLatin1String(d.key1), QLatin1String(d.key2), value};
}

QString BoxState(bool ticked) { return ticked ? QStringLiteral("1") : QStringLiteral("0"); }

void WriteSettings(Database& db, const std::vector<SettingWrite>& rows) {
    Transaction tx(db);
    for (const SettingWrite& w : rows) {
        if (db.query(GetSQL(StmtSettingRow, Value(w.key1), Value(w.key2))).empty())
            db.execute(GetSQL(StmtInsertSetting, Value(w.key1), Value(w.key2), Value(w.value), Value(QString(""))));
        else
            db.execute(GetSQL(StmtSetValue1, Value(w.value), Value(w.key2), Value(w.key1)));
    }
    tx.commit();
}

bool IsWholeCount(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*\\d{1,9}\\s*$"));
    return re.match(text).hasMatch();
}

bool IsInterval(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    QString digits = m.captured(1);
    while (digits.size() > 1 && digits.front() == QLatin1Char('0')) digits.remove(0, 1);  // "00030" is 30
    return digits.size() <= 4;
}

QString OutcomeText(const SaveOutcome& o) {
    return o.msg == 30 ? ErrorText(o.error) : MsgText(o.msg);
}

}  // namespace kp
