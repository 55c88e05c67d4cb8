/*
 * Drives the settings screen from one table, kFields, which ties each input member of ParamState
 * to its settings row, its section and the way the input stands for the row. FromSettings reads
 * every entry into a fresh state, Rows turns one section's entries into writes, and TakeSection
 * and SectionChanged copy and compare through the same entries, so an input added to the table is
 * loaded, saved and compared with no other change. Save runs Refusal, copies chosen sound files
 * into the sound folder, fills an empty time-unit value and hands the changed rows to
 * SaveSettings; ChangeAdminCode does its checks and its two writes inside CommitSettings.
 */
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

// The index of the stored text among the options, compared exactly: with DataRange's options a
// stored "1Y" gives 2, while "1y", any other text or a missing row gives -1, which leaves no
// option selected.
int optionOf(const Settings& s, const SettingDef& d, const std::vector<QString>& values) {
    if (!s.has(d)) return -1;
    const QString v = s.text(d);
    for (size_t i = 0; i < values.size(); ++i)
        if (v == values[i]) return static_cast<int>(i);
    return -1;
}

// The reverse of optionOf: with TimeUnit's options index 1 writes "15M", while -1 or an index past
// the end, such as 3, writes an empty string.
QString optionValue(int index, const std::vector<QString>& values) {
    return index >= 0 && index < static_cast<int>(values.size()) ? values[static_cast<size_t>(index)] : QString("");
}

// A box whose stored state is a whole number: ticked for 1 only (other numbers and texts untick).
bool wholeTicked(const Settings& s, const SettingDef& d) { return s.whole(d) == 1; }

// The sound subfolder of ProgramFolder(), where chosen sound files are copied and which
// inSoundFolder compares against.
QString soundFolder() { return QDir(ProgramFolder()).filePath(QStringLiteral("sound")); }

// A sound box's text that is a path of an existing file: a file chosen with the browse button.
QString chosenFile(const QString& text) {
    const QFileInfo f(text);
    return f.isAbsolute() && f.isFile() ? f.absoluteFilePath() : QString();
}

// Canonical paths let another spelling of the same folder count as inside it; only the file's own
// folder is compared, so a file in a subfolder of sound counts as outside.
bool inSoundFolder(const QString& file) {
    return QFileInfo(file).absoluteDir().canonicalPath() == QDir(soundFolder()).canonicalPath();
}

// The minutes of a time-unit option: whole minutes, 15 or 30.
QString unitMinutes(int option) {
    static const char* const minutes[] = {"1", "15", "30"};
    // The option index picks the minutes directly: 1 gives "15" and 2 gives "30", while 0, -1 for
    // none and any other index fall back to "1".
    return QLatin1String(option >= 1 && option <= 2 ? minutes[option] : minutes[0]);
}

}  // namespace

// Each list's order is the option order of its group, and the index kept in ParamState is a
// position in it, so reordering or inserting a value changes what every stored index stands for.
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

namespace {

using P = ParamState;
using S = ParamSection;

// How an input of the screen stands for its settings row.
enum class Shown {
    Text,     // the text as stored; empty for a missing row
    Whole,    // ticked when the row reads as the whole number 1; written "1" or "0"
    Exactly,  // ticked when the row holds exactly `on`; written `on` or `off`
    Option,   // the index of the stored value among the options, -1 for none; written as the
              // chosen value, empty for none
    Colour,   // a colour number; nothing is written while none is known
    Found,    // whether the row exists; never written by itself
};

// Which constructor is used decides `shown` and which single member pointer is set; the others
// stay null, which TakeSection relies on to copy only the member an entry owns.
struct Field {
    using Options = const std::vector<QString>& (*)();
    constexpr Field(S s, const SettingDef& d, QString P::*m, int box = -1, int frame = -1)
        : section(s), setting(&d), shown(Shown::Text), text(m), box(box), frame(frame) {}
    // A check box: Whole, Exactly (with its two texts) or Found.
    constexpr Field(S s, Shown shown, const SettingDef& d, bool P::*m, const char* on = "1", const char* off = "0")
        : section(s), setting(&d), shown(shown), ticked(m), on(on), off(off) {}
    constexpr Field(S s, const SettingDef& d, int P::*m, Options options)
        : section(s), setting(&d), shown(Shown::Option), option(m), options(options) {}
    constexpr Field(S s, const SettingDef& d, std::optional<long long> P::*m)
        : section(s), setting(&d), shown(Shown::Colour), colour(m) {}

    ParamSection section;
    const SettingDef* setting;
    Shown shown;
    QString P::*text = nullptr;
    bool P::*ticked = nullptr;
    int P::*option = nullptr;
    std::optional<long long> P::*colour = nullptr;
    Options options = nullptr;
    const char* on = "1";
    const char* off = "0";
    int box = -1, frame = -1;  // LabelText entries naming the box in a refusal: "frame（box）"

    // Empty when no box label is given; with a frame, the frame's label comes first and the box's
    // label follows in full-width brackets, as for the two message boxes that share label 77.
    QString name() const {
        if (box < 0) return {};
        return frame < 0 ? LabelText(box) : QStringLiteral("%1（%2）").arg(LabelText(frame), LabelText(box));
    }
};

// Every input of the screen with its row: the load reads it, a section's save writes its rows in
// this order, and a section reloads by these members. The password section writes through
// ChangeAdminCode.
constexpr Field kFields[] = {
    {S::Mail, SmtpServer, &P::ML1},
    {S::Mail, SmtpPort, &P::ML2},
    {S::Mail, PopServer, &P::ML3},
    {S::Mail, PopPort, &P::ML4},
    {S::Mail, PopUser, &P::ML5},
    {S::Mail, PopPassword, &P::ML6},
    {S::Mail, MailName, &P::ML7},
    {S::Mail, MailAddress, &P::ML8},
    {S::Mail, Shown::Whole, MailAuth, &P::Auth},
    {S::Mail, Shown::Whole, MailAuthMd5, &P::AuthMd5},
    {S::Mail, MailAuthUser, &P::AuthUser},
    {S::Mail, MailAuthPassword, &P::AuthPassword},
    {S::Mail, Shown::Whole, MailBackground, &P::Hidouki},
    {S::Mail, Shown::Found, MailBackground, &P::Hidouki_Found},
    {S::Mail, Shown::Exactly, MailCertification, &P::ML9, "POP", "-"},
    {S::DataRange, setting::DataRange, &P::DataRange, &OptionValues::DataRange},
    {S::InputMode, setting::InputMode, &P::InputMode, &OptionValues::InputMode},
    {S::TimeUnit, setting::TimeUnit, &P::TimeUnit, &OptionValues::TimeUnit},
    {S::Notice, Shown::Exactly, setting::MailNotices, &P::MailNotices},
    {S::ReportSpan, setting::ReportSpan, &P::ReportSpan, &OptionValues::ReportSpan},
    {S::Sounds, setting::Logo, &P::Logo},
    {S::Sounds, setting::InSound, &P::InSound},
    {S::Sounds, setting::OutSound, &P::OutSound},
    {S::Interval, setting::Interval, &P::Interval, 69},
    {S::StartUp, Shown::Whole, setting::AutoRead, &P::AutoRead},
    {S::StartUp, Shown::Whole, setting::IoStart, &P::IoStart},
    {S::CardNames, setting::Name1, &P::Name1, 51},
    {S::CardNames, setting::Name2, &P::Name2, 52},
    {S::Colours, setting::Colour1, &P::Colour1},
    {S::Colours, setting::Colour2, &P::Colour2},
    {S::Colours, setting::FontSize, &P::Font, 76},
    {S::DigitChk, Shown::Exactly, setting::DigitChk, &P::DigitChk},
    {S::Messages, setting::MsgIn, &P::MsgIn, 80, 77},
    {S::Messages, setting::MsgOut, &P::MsgOut, 78, 77},
    {S::Points, setting::StampTime, &P::StampTime, 62},
    {S::Points, setting::StampInterval, &P::StampInterval, 64},
    {S::History, setting::History, &P::History, 89},
};

// Evaluated at compile time: false when an entry names a section at or past kParamSections, or
// when a section other than Password, which ChangeAdminCode writes, has no entry.
constexpr bool everySectionHasRows() {
    for (const Field& f : kFields)
        if (static_cast<int>(f.section) >= kParamSections) return false;
    for (int s = 0; s < kParamSections; ++s) {
        bool any = static_cast<S>(s) == S::Password;
        for (const Field& f : kFields) any = any || f.section == static_cast<S>(s);
        if (!any) return false;
    }
    return true;
}
static_assert(everySectionHasRows(), "every section but the password has its rows in kFields");

}  // namespace

// Each entry sets only its own member, in table order; MailBackground has two entries, so one row
// sets both Hidouki (Whole) and Hidouki_Found (Found).
ParamState ParamSettings::FromSettings(const Settings& s) {
    ParamState p;
    for (const Field& f : kFields) {
        const SettingDef& d = *f.setting;
        switch (f.shown) {
        case Shown::Text: p.*f.text = s.has(d) ? s.text(d) : QString(); break;
        case Shown::Whole: p.*f.ticked = wholeTicked(s, d); break;
        // A MailCertification row holding "POP" ticks ML9; "-", any other text or a missing row
        // leaves it unticked.
        case Shown::Exactly: p.*f.ticked = s.has(d) && s.text(d) == QLatin1String(f.on); break;
        case Shown::Found: p.*f.ticked = s.has(d); break;
        case Shown::Option: p.*f.option = optionOf(s, d, f.options()); break;
        case Shown::Colour: p.*f.colour = s.colour(d); break;
        }
    }
    return p;
}

// The section's entries keep their table order, so the writes come out in the order kFields lists
// them.
std::vector<SettingWrite> ParamSettings::Rows(ParamSection section, const ParamState& p) {
    std::vector<SettingWrite> rows;
    for (const Field& f : kFields) {
        if (f.section != section) continue;
        const SettingDef& d = *f.setting;
        switch (f.shown) {
        case Shown::Text: rows.push_back(WriteOf(d, p.*f.text, f.name())); break;
        case Shown::Whole: rows.push_back(WriteOf(d, BoxState(p.*f.ticked))); break;
        case Shown::Exactly: rows.push_back(WriteOf(d, QLatin1String(p.*f.ticked ? f.on : f.off))); break;
        // Found only records whether the row existed; the Whole entry of the same row writes it.
        case Shown::Found: break;
        case Shown::Option: rows.push_back(WriteOf(d, optionValue(p.*f.option, f.options()))); break;
        case Shown::Colour:
            // A colour that is not known (no row was read and none was chosen) is not invented.
            if (const auto& c = p.*f.colour) rows.push_back(WriteOf(d, QString::number(*c)));
            break;
        }
    }
    return rows;
}

// Only Mail and Sounds are checked here; every other section gets an empty reason.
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
        // Checked in this order, and the first failing value is the one named; each port is
        // checked as a port before any check for control characters.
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
        // The in box is checked before the out box, and only the first refusal is returned.
        for (const auto& [text, box] : {std::pair{&p.InSound, SoundBox::In}, std::pair{&p.OutSound, SoundBox::Out}})
            if (const QString refused = SoundRefusal(box, *text); !refused.isEmpty()) return refused;
        return {};
    default:
        return {};
    }
}

// An empty box passes; an absolute path of an existing file is checked as that file, and any other
// text is resolved by SoundFilePath before WaveProblem inspects the result.
QString ParamSettings::SoundRefusal(SoundBox box, const QString& text) {
    if (text.isEmpty()) return {};
    const QString chosen = chosenFile(text);
    const QString file = chosen.isEmpty() ? SoundFilePath(text, {}) : chosen;
    const QString problem = WaveProblem(file);
    if (problem.isEmpty()) return {};
    // The box is named with labels 80 and 78, the same labels that name the MsgIn and MsgOut boxes
    // in kFields.
    const QString field = QStringLiteral("%1（%2）").arg(LabelText(81), LabelText(box == SoundBox::In ? 80 : 78));
    return QStringLiteral("「%1」のファイル %2 %3。").arg(field, QDir::toNativeSeparators(file), problem);
}

// Copies only the member each of the section's entries points at; a Found entry's flag is copied
// along with the rest.
void ParamSettings::TakeSection(ParamSection section, ParamState& into, const ParamState& from) {
    for (const Field& f : kFields) {
        if (f.section != section) continue;
        if (f.text) into.*f.text = from.*f.text;
        if (f.ticked) into.*f.ticked = from.*f.ticked;
        if (f.option) into.*f.option = from.*f.option;
        if (f.colour) into.*f.colour = from.*f.colour;
    }
}

// Overlays the section's inputs from `state` on what `loaded` shows, so edits in other sections
// never count; Password has no entries, so `now` stays equal to `shown` and the answer is false.
bool ParamSettings::SectionChanged(ParamSection section, const ParamState& state, const Settings& loaded) {
    const ParamState shown = FromSettings(loaded);
    ParamState now = shown;
    TakeSection(section, now, state);
    return !(now == shown);
}

// The refusal comes before any file is copied, the copies come before the rows are built so the
// rows carry the "sound\" names, and p is replaced only after a successful write, so a failed save
// leaves the screen's state as typed.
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
                // A file already in the sound folder keeps its own name without a copy; otherwise
                // PlaceInFolder chooses the name, and only a copy it reports as made is listed for
                // removal.
                if (!inSoundFolder(file)) {
                    const PlacedFile placed = PlaceInFolder(file, soundFolder());
                    if (placed.made) made.push_back(QDir(soundFolder()).filePath(placed.name));
                    name = placed.name;
                }
                *text = QStringLiteral("sound\\") + name;
            }
        } catch (const std::exception& e) {
            // Copies made before the exception are removed, and no row is written.
            removeMade();
            return SaveOutcome::Failed(e);
        }
    }
    std::vector<SettingWrite> rows = Rows(section, stored);
    // The writer fills an emptied value that has a fallback; the time unit is known here alone.
    for (SettingWrite& w : rows) {
        const SettingDef* d = FindSetting(w.key1, w.key2);
        // Only an empty value whose setting declares the TimeUnitMinutes fallback is filled, from
        // the time unit chosen on the screen rather than the stored one: with TimeUnit 2 chosen,
        // the value becomes "30".
        if (w.value.isEmpty() && d && d->range && d->range->empty == EmptyFill::TimeUnitMinutes)
            w.value = unitMinutes(p.TimeUnit);
    }
    const SaveOutcome outcome = SaveSettings(db, ChangedRows(std::move(rows), loaded));
    if (!outcome.saved()) {
        removeMade();
        return outcome;
    }
    // The screen now shows what was stored, such as a "sound\" path in place of a chosen file.
    p = stored;
    // The section's rows are all stored now.
    for (const Field& f : kFields)
        if (f.section == section && f.shown == Shown::Found) p.*f.ticked = true;
    return outcome;
}

ParamSettings::AdminCodeChange ParamSettings::ChangeAdminCode(Database& db, const QString& current,
                                                             const QString& next, const QString& again) {
    // Every code is compared in its login form, the same conversion the new code is stored in.
    const QString newCode = LoginCodeOf(next);
    QString oldStored;
    const QStringList keys{SettingKey(AdminCode), SettingKey(QStringLiteral("SYSTEM"), QStringLiteral("USER"))};
    // Looked up inside the writing transaction: two instances cannot both take one code.
    const SaveOutcome outcome = CommitSettings(db, keys, [&]() -> std::optional<SaveOutcome> {
        // A returned outcome ends the change before either write runs; std::nullopt is returned
        // only after both statements have run.
        const kp::Rows admin = db.query(GetSQL(StmtAdminPassword));
        // In this order, a wrong current code gives 4 whatever the new code is, and the operator
        // clash is looked for only after the new code passes the character check.
        if (admin.empty() || !IsAdministratorCode(admin.text(0, 0), current)) return SaveOutcome{4, {}};
        if (newCode.isEmpty() || newCode == LoginCodeOf(current) || LoginCodeOf(again) != newCode)
            return SaveOutcome{20, {}};
        if (const QString problem = FieldProblem(LabelText(56), newCode, 0); !problem.isEmpty())
            return SaveOutcome::Refused(problem);
        if (!db.query(GetSQL(StmtFindUserCode, Value(newCode))).empty()) return SaveOutcome{11, {}};
        // Read inside the transaction, so the operator row renamed next is the one holding the
        // code that is replaced.
        oldStored = admin.text(0, 0);
        db.execute(GetSQL(StmtSetAdminPassword, Value(newCode)));
        db.execute(GetSQL(StmtRenameUserCode, Value(oldStored), Value(newCode)));
        return std::nullopt;
    });
    // On failure `from` and `to` stay empty, so codeAfter returns every login unchanged.
    if (!outcome.saved()) return {outcome, {}, {}};
    return {outcome, LoginCodeOf(oldStored), newCode};
}

}  // namespace kp
