#include "main/settings/ParamSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/FieldText.h"
#include "main/data/Session.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "main/settings/SoundFile.h"
#include "platform/mail/mail.h"

namespace kp {
namespace {

using namespace setting;

int optionOf(const Settings& s, const SettingDef& d, const std::vector<QString>& values) {
    if (!s.has(d)) return -1;
    const QString v = s.text(d);
    for (size_t i = 0; i < values.size(); ++i)
        if (v == values[i]) return static_cast<int>(i);
    return -1;
}

QString optionValue(int index, const std::vector<QString>& values) {
    return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<size_t>(index)] : QString("");
}

// A box whose stored state is a whole number: ticked for 1 only (other numbers and texts untick).
bool wholeTicked(const Settings& s, const SettingDef& d) { return s.whole(d) == 1; }
bool exactlyOne(const Settings& s, const SettingDef& d) { return s.has(d) && s.text(d) == QLatin1String("1"); }

QString soundFolder() { return QDir(ProgramFolder()).filePath(QStringLiteral("sound")); }

// A sound box's text that is a path of an existing file: a file chosen with the browse button.
QString chosenFile(const QString& text) {
    const QFileInfo f(text);
    return f.isAbsolute() && f.isFile() ? f.absoluteFilePath() : QString();
}

bool inSoundFolder(const QString& file) {
    return QFileInfo(file).absoluteDir().canonicalPath() == QDir(soundFolder()).canonicalPath();
}

// The minutes of a time-unit option: whole minutes, 15 or 30.
QString unitMinutes(int option) {
    static const char* const minutes[] = {"1", "15", "30"};
    return QLatin1String(option >= 1 && option <= 2 ? minutes[option] : minutes[0]);
}

}  // namespace

const std::vector<QString>& OptionValues::DataRange() {
    static const std::vector<QString> v{"3M", "6M", "1Y", "3Y", "5Y", "-"};
    return v;
}
const std::vector<QString>& OptionValues::InputMode() {
    static const std::vector<QString> v{"Felica", "Hand"};
    return v;
}
const std::vector<QString>& OptionValues::TimeUnit() {
    static const std::vector<QString> v{"R", "15M", "30M"};
    return v;
}
const std::vector<QString>& OptionValues::ReportSpan() {
    static const std::vector<QString> v{"1", "16", "21"};
    return v;
}

ParamState ParamSettings::FromSettings(const Settings& s) {
    ParamState p;
    p.ML1 = s.text(SmtpServer);
    p.ML2 = s.text(SmtpPort);
    p.ML3 = s.text(PopServer);
    p.ML4 = s.text(PopPort);
    p.ML5 = s.text(PopUser);
    p.ML6 = s.text(PopPassword);
    p.ML7 = s.text(MailName);
    p.ML8 = s.text(MailAddress);
    p.Auth = wholeTicked(s, MailAuth);
    p.AuthMd5 = wholeTicked(s, MailAuthMd5);
    p.AuthUser = s.text(MailAuthUser);
    p.AuthPassword = s.text(MailAuthPassword);
    p.Hidouki = wholeTicked(s, MailBackground);
    p.Hidouki_Found = s.has(MailBackground);
    p.ML9 = s.has(MailCertification) && s.text(MailCertification) == QLatin1String("POP");
    p.DataRange = optionOf(s, setting::DataRange, OptionValues::DataRange());
    p.Interval = s.has(setting::Interval) ? s.text(setting::Interval) : QString();
    p.DigitChk = exactlyOne(s, setting::DigitChk);
    p.StampTime = s.has(setting::StampTime) ? s.text(setting::StampTime) : QString();
    p.StampInterval = s.has(setting::StampInterval) ? s.text(setting::StampInterval) : QString();
    p.History = s.has(setting::History) ? s.text(setting::History) : QString();
    p.InputMode = optionOf(s, setting::InputMode, OptionValues::InputMode());
    p.TimeUnit = optionOf(s, setting::TimeUnit, OptionValues::TimeUnit());
    p.MailNotices = exactlyOne(s, setting::MailNotices);
    p.Logo = s.text(setting::Logo);
    p.InSound = s.text(setting::InSound);
    p.OutSound = s.text(setting::OutSound);
    p.AutoRead = wholeTicked(s, setting::AutoRead);
    p.IoStart = wholeTicked(s, setting::IoStart);
    p.Name1 = s.text(setting::Name1);
    p.Name2 = s.text(setting::Name2);
    p.MsgIn = s.text(setting::MsgIn);
    p.MsgOut = s.text(setting::MsgOut);
    p.Colour1 = s.colour(setting::Colour1);
    p.Colour2 = s.colour(setting::Colour2);
    p.Font = s.has(setting::FontSize) ? s.text(setting::FontSize) : QString();
    p.ReportSpan = optionOf(s, setting::ReportSpan, OptionValues::ReportSpan());
    return p;
}

std::vector<SettingWrite> ParamSettings::Rows(ParamSection section, const ParamState& p) {
    switch (section) {
    case ParamSection::Password:
        return {};
    case ParamSection::Mail:
        return {WriteOf(SmtpServer, p.ML1),      WriteOf(SmtpPort, p.ML2),        WriteOf(PopServer, p.ML3),
                WriteOf(PopPort, p.ML4),         WriteOf(PopUser, p.ML5),         WriteOf(PopPassword, p.ML6),
                WriteOf(MailName, p.ML7),        WriteOf(MailAddress, p.ML8),     WriteOf(MailAuth, BoxState(p.Auth)),
                WriteOf(MailAuthMd5, BoxState(p.AuthMd5)), WriteOf(MailAuthUser, p.AuthUser),
                WriteOf(MailAuthPassword, p.AuthPassword), WriteOf(MailBackground, BoxState(p.Hidouki)),
                WriteOf(MailCertification, p.ML9 ? QStringLiteral("POP") : QStringLiteral("-"))};
    case ParamSection::DataRange:
        return {WriteOf(setting::DataRange, optionValue(p.DataRange, OptionValues::DataRange()))};
    case ParamSection::InputMode:
        return {WriteOf(setting::InputMode, optionValue(p.InputMode, OptionValues::InputMode()))};
    case ParamSection::TimeUnit:
        return {WriteOf(setting::TimeUnit, optionValue(p.TimeUnit, OptionValues::TimeUnit()))};
    case ParamSection::Notice:
        return {WriteOf(setting::MailNotices, BoxState(p.MailNotices))};
    case ParamSection::ReportSpan:
        return {WriteOf(setting::ReportSpan, optionValue(p.ReportSpan, OptionValues::ReportSpan()))};
    case ParamSection::Sounds:
        return {WriteOf(setting::Logo, p.Logo), WriteOf(setting::InSound, p.InSound),
                WriteOf(setting::OutSound, p.OutSound)};
    case ParamSection::Interval:
        return {WriteOf(setting::Interval, p.Interval, LabelText(69))};
    case ParamSection::StartUp:
        return {WriteOf(setting::AutoRead, BoxState(p.AutoRead)), WriteOf(setting::IoStart, BoxState(p.IoStart))};
    case ParamSection::CardNames:
        return {WriteOf(setting::Name1, p.Name1, LabelText(51)), WriteOf(setting::Name2, p.Name2, LabelText(52))};
    case ParamSection::Colours: {
        // A colour that is not known (no row was read and none was chosen) is not invented.
        std::vector<SettingWrite> rows;
        if (p.Colour1) rows.push_back(WriteOf(setting::Colour1, QString::number(*p.Colour1)));
        if (p.Colour2) rows.push_back(WriteOf(setting::Colour2, QString::number(*p.Colour2)));
        rows.push_back(WriteOf(setting::FontSize, p.Font, LabelText(76)));
        return rows;
    }
    case ParamSection::DigitChk:
        return {WriteOf(setting::DigitChk, BoxState(p.DigitChk))};
    case ParamSection::Messages:
        return {WriteOf(setting::MsgIn, p.MsgIn, QStringLiteral("%1（%2）").arg(LabelText(77), LabelText(80))),
                WriteOf(setting::MsgOut, p.MsgOut, QStringLiteral("%1（%2）").arg(LabelText(77), LabelText(78)))};
    case ParamSection::Points:
        return {WriteOf(setting::StampTime, p.StampTime, LabelText(62)),
                WriteOf(setting::StampInterval, p.StampInterval, LabelText(64))};
    case ParamSection::History:
        return {WriteOf(setting::History, p.History, LabelText(89))};
    }
    return {};
}

QString ParamSettings::Refusal(ParamSection section, const ParamState& p) {
    switch (section) {
    case ParamSection::Mail: {
        const QString port = QStringLiteral("のポート番号"), smtpAuth = QStringLiteral("SMTP認証の");
        // The authentication boxes are greyed out and never sent while authentication is off.
        struct Sent {
            const QString* text;
            QString field;
            bool isPort, sent;
        };
        const Sent values[] = {
            {&p.ML1, LabelText(97), false, true},        {&p.ML2, LabelText(97) + port, true, true},
            {&p.ML3, LabelText(94), false, true},        {&p.ML4, LabelText(94) + port, true, true},
            {&p.ML5, LabelText(96), false, true},        {&p.ML6, LabelText(95), false, true},
            {&p.ML8, LabelText(5), false, true},         {&p.AuthUser, smtpAuth + LabelText(102), false, p.Auth},
            {&p.AuthPassword, smtpAuth + LabelText(3), false, p.Auth},
        };
        for (const Sent& v : values) {
            if (v.isPort && !kv::mail::PortTextUsable(*v.text))
                return NumberRefusal(v.field, QStringLiteral("1～65535の整数"), *v.text);
            if (v.sent && kv::mail::HasControlCharacter(*v.text))
                return QStringLiteral("「%1」に改行や制御文字は使えません。").arg(v.field);
        }
        return {};
    }
    case ParamSection::Sounds:
        for (const auto& [text, box] : {std::pair{&p.InSound, SoundBox::In}, std::pair{&p.OutSound, SoundBox::Out}})
            if (const QString refused = SoundRefusal(box, *text); !refused.isEmpty()) return refused;
        return {};
    default:
        return {};
    }
}

QString ParamSettings::SoundRefusal(SoundBox box, const QString& text) {
    if (text.isEmpty()) return {};
    const QString chosen = chosenFile(text);
    const QString file = chosen.isEmpty() ? SoundFilePath(text, {}) : chosen;
    const QString problem = WaveProblem(file);
    if (problem.isEmpty()) return {};
    const QString field = QStringLiteral("%1（%2）").arg(LabelText(81), LabelText(box == SoundBox::In ? 80 : 78));
    return QStringLiteral("「%1」のファイル %2 %3。").arg(field, QDir::toNativeSeparators(file), problem);
}

void ParamSettings::TakeSection(ParamSection section, ParamState& into, const ParamState& from) {
    auto take = [&into, &from](auto... members) { ((into.*members = from.*members), ...); };
    using P = ParamState;
    switch (section) {
    case ParamSection::Password: return;
    case ParamSection::Mail:
        take(&P::ML1, &P::ML2, &P::ML3, &P::ML4, &P::ML5, &P::ML6, &P::ML7, &P::ML8, &P::AuthUser, &P::AuthPassword);
        take(&P::ML9, &P::Auth, &P::AuthMd5, &P::Hidouki, &P::Hidouki_Found);
        return;
    case ParamSection::DataRange: return take(&P::DataRange);
    case ParamSection::InputMode: return take(&P::InputMode);
    case ParamSection::TimeUnit: return take(&P::TimeUnit);
    case ParamSection::Notice: return take(&P::MailNotices);
    case ParamSection::ReportSpan: return take(&P::ReportSpan);
    case ParamSection::Sounds: return take(&P::Logo, &P::InSound, &P::OutSound);
    case ParamSection::Interval: return take(&P::Interval);
    case ParamSection::StartUp: return take(&P::AutoRead, &P::IoStart);
    case ParamSection::CardNames: return take(&P::Name1, &P::Name2);
    case ParamSection::Colours: return take(&P::Colour1, &P::Colour2, &P::Font);
    case ParamSection::DigitChk: return take(&P::DigitChk);
    case ParamSection::Messages: return take(&P::MsgIn, &P::MsgOut);
    case ParamSection::Points: return take(&P::StampTime, &P::StampInterval);
    case ParamSection::History: return take(&P::History);
    }
}

SaveOutcome ParamSettings::Save(Database& db, ParamSection section, ParamState& p, const Settings& loaded) {
    if (const QString reason = Refusal(section, p); !reason.isEmpty()) return SaveOutcome::Refused(reason);
    ParamState stored = p;
    std::vector<QString> made;  // copies this save made, removed again when it fails
    const auto removeMade = [&made] {
        for (const QString& f : made) QFile::remove(f);
    };
    if (section == ParamSection::Sounds) {
        try {
            for (QString* text : {&stored.InSound, &stored.OutSound}) {
                const QString file = chosenFile(*text);
                if (file.isEmpty()) continue;
                QString name = QFileInfo(file).fileName();
                if (!inSoundFolder(file)) {
                    const PlacedFile placed = PlaceInFolder(file, soundFolder());
                    if (placed.made) made.push_back(QDir(soundFolder()).filePath(placed.name));
                    name = placed.name;
                }
                *text = QStringLiteral("sound\\") + name;
            }
        } catch (const std::exception& e) {
            removeMade();
            return SaveOutcome::Failed(e);
        }
    }
    std::vector<SettingWrite> rows = Rows(section, stored);
    // The writer fills an emptied value that has a fallback; the time unit is known here alone.
    for (SettingWrite& w : rows) {
        const SettingDef* d = FindSetting(w.key1, w.key2);
        if (w.value.isEmpty() && d && d->range && d->range->empty == EmptyFill::TimeUnitMinutes)
            w.value = unitMinutes(p.TimeUnit);
    }
    const SaveOutcome outcome = SaveSettings(db, ChangedRows(std::move(rows), loaded));
    if (!outcome.saved()) {
        removeMade();
        return outcome;
    }
    p = stored;
    if (section == ParamSection::Mail) p.Hidouki_Found = true;
    return outcome;
}

ParamSettings::AdminCodeChange ParamSettings::ChangeAdminCode(Database& db, const QString& current,
                                                             const QString& next, const QString& again) {
    const QString newCode = LoginCodeOf(next);
    QString oldStored;
    const QStringList keys{SettingKey(AdminCode), SettingKey(QStringLiteral("SYSTEM"), QStringLiteral("USER"))};
    // Looked up inside the writing transaction: two instances cannot both take one code.
    const SaveOutcome outcome = CommitSettings(db, keys, [&]() -> std::optional<SaveOutcome> {
        const kp::Rows admin = db.query(GetSQL(StmtAdminPassword));
        if (admin.empty() || !IsAdministratorCode(admin.text(0, 0), current)) return SaveOutcome{4, {}};
        if (newCode.isEmpty() || newCode == LoginCodeOf(current) || LoginCodeOf(again) != newCode)
            return SaveOutcome{20, {}};
        if (const QString problem = FieldProblem(LabelText(56), newCode, 0); !problem.isEmpty())
            return SaveOutcome::Refused(problem);
        if (!db.query(GetSQL(StmtFindUserCode, Value(newCode))).empty()) return SaveOutcome{11, {}};
        oldStored = admin.text(0, 0);
        db.execute(GetSQL(StmtSetAdminPassword, Value(newCode)));
        db.execute(GetSQL(StmtRenameUserCode, Value(oldStored), Value(newCode)));
        return std::nullopt;
    });
    if (!outcome.saved()) return {outcome, {}, {}};
    return {outcome, LoginCodeOf(oldStored), newCode};
}

}  // namespace kp
