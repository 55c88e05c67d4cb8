#pragma once
// The rules of the settings screen: what its controls show after the load, which rows each
// section writes, the checks before a write, and the change of the administrator code.
#include <QString>
#include <optional>
#include <vector>

#include "main/data/ListedEnum.h"
#include "main/data/SettingsWriter.h"
#include "main/settings/ParamSectionList.h"

namespace kp {

class Settings;

// The sections, each with its own update button. Adding one takes its line in the list
// (ParamSectionList.h), its frame in FormParam's table of sections and its rows in ParamSettings'
// table of fields; the build refuses a section missing from either.
KELVARA_LISTED_ENUM(ParamSection, kParamSections, KELVARA_PARAM_SECTIONS);

// The stored values of the option groups, in the order of their options.
struct OptionValues {
    static const std::vector<QString>& DataRange();   // DR1..DR6
    static const std::vector<QString>& InputMode();   // IM1, IM2
    static const std::vector<QString>& TimeUnit();    // TU1..TU3
    static const std::vector<QString>& ReportSpan();  // RS1..RS3
};

// Everything the screen's inputs hold; an option group as the index of its selected option,
// -1 for none; a colour as its stored number, unset when none is known.
struct ParamState {
    // Mail
    QString ML1, ML2, ML3, ML4, ML5, ML6, ML7, ML8, AuthUser, AuthPassword;
    bool ML9 = false, Auth = false, AuthMd5 = false, Hidouki = false;
    bool Hidouki_Found = false;
    // Single sections
    int DataRange = -1, InputMode = -1, TimeUnit = -1, ReportSpan = -1;
    bool MailNotices = false, AutoRead = false, IoStart = false, DigitChk = false;
    QString Logo, InSound, OutSound, Interval, Name1, Name2, MsgIn, MsgOut, Font;
    QString StampTime, StampInterval, History;
    std::optional<long long> Colour1, Colour2;

    bool operator==(const ParamState&) const = default;
};

class ParamSettings {
public:
    // What the load shows from the settings rows (a later row of a pair wins; keys compare
    // exactly). A missing row or a value that fits no choice leaves the input empty, unticked
    // or without a selected option.
    static ParamState FromSettings(const Settings& settings);
    // The rows a section's save writes, in order, with the values it writes and the names of
    // their boxes (the writer fills an empty font size or history, and checks the settings
    // declared with a range, the interval among them). The password section writes through
    // ChangeAdminCode.
    static std::vector<SettingWrite> Rows(ParamSection section, const ParamState& state);
    // The check before the write, as the reason shown below MsgText 31 (which box, what it
    // takes); empty when the section may be written. Mail: ports
    // that the mail layer takes, no control character in a value sent to a server. Sounds: each
    // box names a WAV sound the station can play, or is empty.
    static QString Refusal(ParamSection section, const ParamState& state);
    // Check, then the one writer. What the save stores in place of what was typed is left in
    // the state for the screen to show: an empty point box takes the default its hint names
    // (the minutes of the time unit chosen for 1スタンプ, 0 for 判定幅); a sound file chosen
    // from elsewhere is copied into sound/ (PlaceInFolder: under a name no other sound has) and
    // stored as "sound\" and that name. A failed write removes the copies it made. On success
    // the mail section has its background-sending row.
    // Only the rows whose value differs from what `loaded` (the rows the screen loaded the
    // section from) holds are written, and each only while the table still holds what was
    // loaded: another program's change since refuses the save, naming the box and what it holds.
    static SaveOutcome Save(Database& db, ParamSection section, ParamState& state, const Settings& loaded);
    // Copies the inputs of one section from `from` into `into`.
    static void TakeSection(ParamSection section, ParamState& into, const ParamState& from);
    // Whether the section's inputs in `state` differ from what the section shows after loading
    // `loaded`: what a close asks about (the password section keeps no rows to compare).
    static bool SectionChanged(ParamSection section, const ParamState& state, const Settings& loaded);

    // The two sound boxes; why the text of one cannot be saved (empty: it can). A path of an
    // existing file is the file itself, anything else names the file of its base name in sound/,
    // which the station plays.
    enum class SoundBox { In, Out };
    static QString SoundRefusal(SoundBox box, const QString& text);

    // The administrator code: MsgText 4 for a wrong current code (`IsAdministratorCode`), 20 when
    // the new code equals the current one, differs from its repeat or is blank, 31 with the reason
    // when it holds a character no code takes, 11 when it is an operator's code already; each code
    // read as a login code (`LoginCodeOf`). The checks and the writes of the new code into
    // SYSTEM/PASSWORD and the administrator's operator row are one transaction of the one writer. The change says which code became which, for the
    // screen to carry a session logged in with the old code over to the new one.
    struct AdminCodeChange {
        SaveOutcome outcome;
        QString from, to;  // upper-cased; empty unless saved
        // The login code a session with `login` continues with.
        QString codeAfter(const QString& login) const {
            return outcome.saved() && login.compare(from, Qt::CaseInsensitive) == 0 ? to : login;
        }
    };
    static AdminCodeChange ChangeAdminCode(Database& db, const QString& current, const QString& next,
                                           const QString& again);
};

}  // namespace kp
