#pragma once
// The rules of the extended settings: room capacity, the step-out mode and the execution log,
// each frame saved on its own with its missing rows inserted.
#include <QString>
#include <optional>
#include <vector>

#include "main/data/SettingsWriter.h"

namespace kp {

class Settings;

enum class EnhanceFrame { Capacity, Leaving, Log };  // Frame1, Frame3, Frame4

struct EnhanceState {
    QString Text1, Text2, Text6;                 // MAXNUM, MAXMSG, WAITSEC
    bool Check1 = false, Check6 = false;         // REFUSED, ANOTHERWINDOWS
    bool Check5 = false, Check7 = false;         // LEAVING, CMETHOD
    QString Text4, Text5;                        // MESSAGE/CIN, MESSAGE/COUT
    bool Check4 = false;                         // LOG
};

class EnhanceSettings {
public:
    // What the screen shows when it opens: texts as stored, a box ticked for the number 1 only.
    static EnhanceState FromSettings(const Settings& settings);
    // The rows of a frame; the writer checks the capacity and the wait by their declarations.
    static std::vector<SettingWrite> Rows(EnhanceFrame frame, const EnhanceState& state);
    // Whether the frame's rows would be written with other values than the frame shows after
    // loading `loaded`: what a close asks about.
    static bool Changed(EnhanceFrame frame, const EnhanceState& state, const Settings& loaded);
    // Of the frame's rows only those that differ from what `loaded` (the rows the frame was
    // loaded from) holds, each while the table still holds what was loaded (ChangedRows).
    static SaveOutcome Save(Database& db, EnhanceFrame frame, const EnhanceState& state, const Settings& loaded);
};

}  // namespace kp
