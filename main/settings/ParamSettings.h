#pragma once
// The rules of the settings screen: what its controls show after the load, which rows each
// section writes, the checks before a write, and the change of the administrator code.
#include <QString>
#include <optional>
#include <vector>

#include "main/settings/SettingsWriter.h"

namespace kp {

class Settings;

// The sections, each with its own update button.
enum class ParamSection {
    Password,    // Frame1, Command2
    Mail,        // Frame2, Command4
    DataRange,   // Frame3, Command5
    InputMode,   // Frame4, Command6
    TimeUnit,    // Frame5, Command7
    Notice,      // Frame6, Command8
    ReportSpan,  // Frame7 (hidden), Command9
    Sounds,      // Frame9, Command3
    Interval,    // Frame10, Command14
    StartUp,     // Frame11, Command15
    CardNames,   // Frame12, Command1
    Colours,     // Frame13, Command16
    DigitChk,    // Frame14, Command17
    Messages,    // Frame15, Command18
    Points,      // Frame16, Command19
    History,     // Frame17, Command20
};
inline constexpr int kParamSections = 16;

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
};

class ParamSettings {
public:
    // What the load shows from the settings rows (a later row of a pair wins; keys compare
    // exactly). A missing row or a value that fits no choice leaves the input empty, unticked
    // or without a selected option.
    static ParamState FromSettings(const Settings& settings);
    // The rows a section's save writes, in order, with the values it writes (the writer fills an
    // empty font size or history). The password section writes through ChangeAdminCode.
    static std::vector<SettingWrite> Rows(ParamSection section, const ParamState& state);
    // The check before the write: MsgText 31 for a point count that is not whole. The writer
    // checks the settings declared with a range (the interval among them) against it.
    static std::optional<int> Refusal(ParamSection section, const ParamState& state);
    // Check, then the one writer. On success the mail section has its background-sending row.
    static SaveOutcome Save(Database& db, ParamSection section, ParamState& state);

    // The stored form of a chosen sound file: "sound\" and its base name, as the station finds it
    // in sound/ of the program folder. A file from elsewhere is copied there when that folder has
    // no file of the name yet. Empty when the file cannot be copied.
    static QString SoundSetting(const QString& chosenPath);

    // The administrator code: MsgText 4 for a wrong current code, 20 when the new code equals the
    // current one, differs from its repeat or is empty, 11 when it is an operator's code already.
    // The new code (upper-cased) goes into SYSTEM/PASSWORD and the administrator's operator row in
    // one transaction of the one writer; a session logged in with the old code continues with the
    // new one.
    static SaveOutcome ChangeAdminCode(Database& db, const QString& current, const QString& next,
                                       const QString& again);
};

}  // namespace kp
