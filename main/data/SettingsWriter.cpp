/*
 * Checks settings rows against their declarations, writes them in one transaction and then emits
 * one change notice. ChangedRows narrows a screen's rows to those that differ from what it loaded
 * and guards each one. SaveSettings checks ranged rows before any transaction opens, then compares
 * each guarded row with the table before writing it. commit wraps every write: a refusal or a
 * throw returns before the commit and sends no notice.
 */
#include "main/data/SettingsWriter.h"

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

QString SettingKey(const QString& key1, const QString& key2) { return key1 + u'/' + key2; }
QString SettingKey(const SettingDef& d) { return SettingKey(QLatin1String(d.key1), QLatin1String(d.key2)); }

std::vector<SettingWrite> ChangedRows(std::vector<SettingWrite> rows, const Settings& loaded) {
    std::vector<SettingWrite> changed;
    for (SettingWrite& w : rows) {
        // A pair absent from loaded leaves loaded unset, and an unset optional never equals a
        // value, so a missing row always counts as changed.
        if (loaded.has(w.key1, w.key2)) w.loaded = w.second ? loaded.value2(w.key1, w.key2) : loaded.value(w.key1, w.key2);
        if (w.loaded == w.value) continue;
        // Every returned row is guarded, so SaveSettings re-reads its pair before writing.
        w.guarded = true;
        changed.push_back(std::move(w));
    }
    return changed;
}

SaveOutcome SaveOutcome::Failed(const std::exception& e) { return {30, FailureReason(e)}; }

namespace {

// `write` gives a refusal (nothing is committed then) or nothing.
SaveOutcome commit(Database& db, const QStringList& keys, const std::function<std::optional<SaveOutcome>()>& write) {
    try {
        Transaction tx(db);
        // Returning here skips tx.commit(), so nothing write did is committed and no notice
        // follows.
        if (std::optional<SaveOutcome> refused = write()) return *refused;
        tx.commit();
    } catch (const std::exception& e) {
        // A throw from write or from the commit lands here before the emit.
        return SaveOutcome::Failed(e);
    }
    if (!keys.isEmpty()) emit SettingsEvents().changed(keys);
    return {};
}

QString fieldOf(const SettingWrite& w) { return w.field.isEmpty() ? SettingKey(w.key1, w.key2) : w.field; }

bool wholeText(const QString& text) {
    // An optional sign and digits with surrounding blanks: " -12 " matches, "1.0" and "1e3" do
    // not.
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    return re.match(text).hasMatch();
}

}  // namespace

SaveOutcome CommitSettings(Database& db, const QStringList& keys,
                           const std::function<std::optional<SaveOutcome>()>& write) {
    return commit(db, keys, write);
}

SaveOutcome SaveSettings(Database& db, std::vector<SettingWrite> rows) {
    QStringList keys;
    for (SettingWrite& w : rows) {
        // Every row adds its key, checked or not, each pair once, in first-seen order.
        if (!keys.contains(SettingKey(w.key1, w.key2))) keys << SettingKey(w.key1, w.key2);
        const SettingDef* d = FindSetting(w.key1, w.key2);
        // Rows without a declaration or without a range are written as given.
        if (!d || !d->range) continue;
        // The fallback then goes through the same checks as a typed value.
        if (w.value.isEmpty() && d->range->empty == EmptyFill::Fallback) w.value = QLatin1String(d->fallback);
        // The first failing row refuses the whole save before the transaction opens. Whatever
        // SettingNumber makes of "2.5", a Whole setting fails wholeText.
        if (w.value.isEmpty() || HasWideDigits(w.value) || !SettingNumber(*d, w.value) ||
            (d->kind == SettingKind::Whole && !wholeText(w.value)))
            return SaveOutcome::Refused(NumberRefusal(fieldOf(w), AllowedText(*d), w.value));
    }
    return commit(db, keys, [&]() -> std::optional<SaveOutcome> {
        QStringList elsewhere;
        for (const SettingWrite& w : rows) {
            // Re-reading inside the transaction lets a later row see what an earlier row of this
            // save wrote.
            const Settings stored = Settings::FromRows(db.query(GetSQL(StmtSettingRow, Value(w.key1), Value(w.key2))));
            const bool exists = stored.has(w.key1, w.key2);
            const QString now = w.second ? stored.value2(w.key1, w.key2) : stored.value(w.key1, w.key2);
            // Another program that stored the same value took nothing this save would keep.
            if (w.guarded && exists && now == w.value) continue;
            // Loaded "10", now "20", writing "30" refuses naming "20"; now "30" was skipped above.
            if (w.guarded && (exists != w.loaded.has_value() || (exists && now != *w.loaded))) {
                elsewhere << (exists ? QStringLiteral("「%1」は、この画面を開いた後にほかのプログラムが「%2」に変更しました。")
                                           .arg(fieldOf(w), now)
                                     : QStringLiteral("「%1」は、この画面を開いた後にほかのプログラムが削除しました。").arg(fieldOf(w)));
                // Scanning goes on so the refusal names every conflicting field.
                continue;
            }
            // After a conflict nothing more is written, and earlier writes are never committed.
            if (!elsewhere.isEmpty()) continue;
            const Value k1(w.key1), k2(w.key2), value(w.value);
            if (!exists)
                db.execute(w.second ? GetSQL(StmtInsertSetting, k1, k2, Value(w.first), value)
                                    : GetSQL(StmtInsertSetting, k1, k2, value, Value(QString(""))));
            else
                db.execute(GetSQL(w.second ? StmtSetValue2 : StmtSetValue1, value, k2, k1));
        }
        if (elsewhere.isEmpty()) return std::nullopt;
        SaveOutcome refused = SaveOutcome::Refused(elsewhere.join(QStringLiteral("\r\n")));
        // Lets a caller tell this conflict from a range refusal, which also uses entry 31.
        refused.changedElsewhere = true;
        return refused;
    });
}

QString AllowedText(const SettingDef& d) {
    const QString kind = d.kind == SettingKind::Whole ? QStringLiteral("整数") : QStringLiteral("数値");
    // With an infinite low bound the high bound is not named; low 1 with an infinite high on a
    // Whole setting gives "1以上の整数".
    if (std::isinf(d.range->low)) return kind;
    const QString low = QString::number(d.range->low);
    if (std::isinf(d.range->high)) return QStringLiteral("%1以上の%2").arg(low, kind);
    return QStringLiteral("%1～%2の%3").arg(low, QString::number(d.range->high), kind);
}

bool HasWideDigits(const QString& text) {
    // Only the full-width digits count; other full-width characters do not.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= QChar(0xFF10) && c <= QChar(0xFF19); });
}

QString NumberRefusal(const QString& field, const QString& allowed, const QString& typed) {
    if (HasWideDigits(typed)) return QStringLiteral("「%1」には%2を半角の数字で入力してください。").arg(field, allowed);
    return QStringLiteral("「%1」には%2を入力してください。").arg(field, allowed);
}

QString OutcomeText(const SaveOutcome& o) {
    // Without text, only the entry is shown, with no trailing line break.
    return o.text.isEmpty() ? MsgText(o.msg) : MsgText(o.msg) + QStringLiteral("\r\n") + o.text;
}

}  // namespace kp
