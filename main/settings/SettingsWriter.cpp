/*
 * Every save of settings rows goes through here. SaveSettings first checks each row against its
 * declared range and can refuse the whole save before anything is written. Only then does it hand
 * all rows to CommitSettings, which runs the writes in one transaction and announces the change
 * only after the commit. A thrown exception becomes a Failed outcome; a refusal takes its text
 * from AllowedText and NumberRefusal; OutcomeText turns either kind into what a screen shows.
 */
#include "main/settings/SettingsWriter.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "main/data/Catalogue.h"
#include "main/data/Settings.h"
#include "main/data/SettingsNotice.h"
#include "main/data/TextTables.h"

namespace kp {

SettingWrite WriteOf(const SettingDef& d, const QString& value, const QString& field) {
    return {QLatin1String(d.key1), QLatin1String(d.key2), value, field};
}

QString BoxState(bool ticked) { return ticked ? QStringLiteral("1") : QStringLiteral("0"); }

// Entry 30, with FailureReason's text as the line shown below it.
SaveOutcome SaveOutcome::Failed(const std::exception& e) { return {30, FailureReason(e)}; }

SaveOutcome CommitSettings(Database& db, const std::function<void()>& write) {
    try {
        Transaction tx(db);
        write();
        tx.commit();
    } catch (const std::exception& e) {
        return SaveOutcome::Failed(e);
    }
    // Outside the try, so this runs only after a successful commit, and a throw from a receiver is
    // not reported as a failed save.
    emit SettingsEvents().changed();
    return {};
}

SaveOutcome SaveSettings(Database& db, std::vector<SettingWrite> rows) {
    for (SettingWrite& w : rows) {
        const SettingDef* d = FindSetting(w.key1, w.key2);
        // Rows without a declaration, or declared without a range, pass unchecked.
        if (!d || !d->range) continue;
        // The fallback replaces the empty value before the check below, so it is checked like a
        // typed value.
        if (w.value.isEmpty() && d->range->emptyFills) w.value = QLatin1String(d->fallback);
        // Any one failing row returns here, before CommitSettings, so no row of the batch is
        // written.
        if (w.value.isEmpty() || HasWideDigits(w.value) || !SettingNumber(*d, w.value)) {
            const QString field = w.field.isEmpty() ? w.key1 + u'/' + w.key2 : w.field;
            return SaveOutcome::Refused(NumberRefusal(field, AllowedText(*d), w.value));
        }
    }
    return CommitSettings(db, [&] {
        for (const SettingWrite& w : rows) {
            // No row for the pair means an insert with an empty fourth value; otherwise value1 of
            // the pair is updated.
            if (db.query(GetSQL(StmtSettingRow, Value(w.key1), Value(w.key2))).empty())
                db.execute(GetSQL(StmtInsertSetting, Value(w.key1), Value(w.key2), Value(w.value), Value(QString(""))));
            else
                db.execute(GetSQL(StmtSetValue1, Value(w.value), Value(w.key2), Value(w.key1)));
        }
    });
}

bool IsWholeCount(const QString& text) {
    // At most nine digits, so any match fits in an int; " 7 " and "123" match, while "-1", "1.5"
    // and ten digits do not.
    static const QRegularExpression re(QStringLiteral("^\\s*\\d{1,9}\\s*$"));
    return re.match(text).hasMatch();
}

QString AllowedText(const SettingDef& d) {
    const QString kind = d.kind == SettingKind::Whole ? QStringLiteral("整数") : QStringLiteral("数値");
    const QString low = QString::number(d.range->low);
    // An infinite upper bound means there is no upper limit, so only the low end is named.
    if (std::isinf(d.range->high)) return QStringLiteral("%1以上の%2").arg(low, kind);
    return QStringLiteral("%1～%2の%3").arg(low, QString::number(d.range->high), kind);
}

bool HasWideDigits(const QString& text) {
    // U+FF10 to U+FF19 are the full-width digits ０ to ９.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= QChar(0xFF10) && c <= QChar(0xFF19); });
}

QString NumberRefusal(const QString& field, const QString& allowed, const QString& typed) {
    if (HasWideDigits(typed)) return QStringLiteral("「%1」には%2を半角の数字で入力してください。").arg(field, allowed);
    return QStringLiteral("「%1」には%2を入力してください。").arg(field, allowed);
}

QString OutcomeText(const SaveOutcome& o) {
    // With no detail text the entry stands alone, with no empty line under it.
    return o.text.isEmpty() ? MsgText(o.msg) : MsgText(o.msg) + QStringLiteral("\r\n") + o.text;
}

}  // namespace kp
