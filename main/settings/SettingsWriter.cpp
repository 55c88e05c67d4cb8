#include "main/settings/SettingsWriter.h"

#include <QRegularExpression>

#include "main/data/Catalogue.h"
#include "main/data/Settings.h"
#include "main/data/SettingsNotice.h"
#include "main/data/TextTables.h"

namespace kp {

SettingWrite WriteOf(const SettingDef& d, const QString& value) {
    return {QLatin1String(d.key1), QLatin1String(d.key2), value};
}

QString BoxState(bool ticked) { return ticked ? QStringLiteral("1") : QStringLiteral("0"); }

SaveOutcome CommitSettings(Database& db, const std::function<void()>& write) {
    try {
        Transaction tx(db);
        write();
        tx.commit();
    } catch (const std::exception& e) {
        return SaveOutcome::Failed(e);
    }
    emit SettingsEvents().changed();
    return {};
}

SaveOutcome SaveSettings(Database& db, std::vector<SettingWrite> rows) {
    for (SettingWrite& w : rows) {
        const SettingDef* d = FindSetting(w.key1, w.key2);
        if (!d || !d->range) continue;
        if (w.value.isEmpty() && d->range->emptyFills) w.value = QLatin1String(d->fallback);
        if (!SettingNumber(*d, w.value)) return {31, {}};
    }
    return CommitSettings(db, [&] {
        for (const SettingWrite& w : rows) {
            if (db.query(GetSQL(StmtSettingRow, Value(w.key1), Value(w.key2))).empty())
                db.execute(GetSQL(StmtInsertSetting, Value(w.key1), Value(w.key2), Value(w.value), Value(QString(""))));
            else
                db.execute(GetSQL(StmtSetValue1, Value(w.value), Value(w.key2), Value(w.key1)));
        }
    });
}

bool IsWholeCount(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*\\d{1,9}\\s*$"));
    return re.match(text).hasMatch();
}

QString OutcomeText(const SaveOutcome& o) {
    return o.msg == 30 ? ErrorText(o.error) : MsgText(o.msg);
}

}  // namespace kp
