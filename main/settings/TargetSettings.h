#pragma once
// The rules of the visit purposes: forty names, codes 00001 to 00040, and how the station asks
// for one (a typed code or the purpose buttons).
#include <QString>
#include <array>

#include "main/data/SettingsWriter.h"
#include "main/data/VisitPurpose.h"

namespace kp {

class Settings;

struct TargetState {
    std::array<QString, kPurposes> names;  // index 0 is code 00001
    int style = -1;                        // 0 "TEXT", 1 "BUTTON", -1 none selected
    bool operator==(const TargetState&) const = default;
};

class TargetSettings {
public:
    // Characters a purpose name may hold.
    static constexpr int kNameLength = 100;
    // The five-digit code of a name index ("00001" for 0).
    static QString Code(int index);
    // What the screen shows: the purpose rows (PurposeRows) fill the names of their codes; other
    // keys are passed over, as the station passes them; STYLE "TEXT" selects the typed code, any
    // other value the buttons.
    static TargetState FromSettings(const Settings& settings);
    // Whether the screen holds other than it shows after loading `loaded`: what a close asks about.
    static bool Changed(const TargetState& state, const Settings& loaded);
    // MsgText 34 when code 00001 has no name, MsgText 31 naming a name longer than kNameLength
    // (nothing is written then). Otherwise of the forty rows and the style row
    // (each inserted when missing) those that differ from what `loaded` (the rows the screen was
    // loaded from) holds, each while the table still holds what was loaded (ChangedRows), in one
    // transaction.
    static SaveOutcome Save(Database& db, const TargetState& state, const Settings& loaded);
};

}  // namespace kp
