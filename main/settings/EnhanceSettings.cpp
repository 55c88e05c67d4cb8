/*
 * Maps stored settings to the extended screen's state and back. FromSettings reads them, Rows
 * turns one frame's state into its SettingWrite rows, and Changed compares two Rows results. Save
 * writes only the rows ChangedRows keeps against what was loaded.
 */
#include "main/settings/EnhanceSettings.h"

#include <algorithm>

#include "main/data/Settings.h"
#include "main/data/TextTables.h"

namespace kp {
namespace {
using namespace setting;
}  // namespace

EnhanceState EnhanceSettings::FromSettings(const Settings& s) {
    EnhanceState e;
    // A missing MaxNum or WaitSec row shows an empty box.
    e.Text1 = s.has(MaxNum) ? s.text(MaxNum) : QString();
    e.Text2 = s.text(MaxMsg);
    e.Text6 = s.has(WaitSec) ? s.text(WaitSec) : QString();
    e.Text4 = s.text(MsgCIn);
    e.Text5 = s.text(MsgCOut);
    // Ticked only for 1: a stored 2 shows unticked, and a save then writes the unticked state.
    e.Check1 = s.whole(Refused) == 1;
    e.Check6 = s.whole(AnotherWindows) == 1;
    e.Check5 = s.whole(Leaving) == 1;
    e.Check7 = s.whole(CMethod) == 1;
    e.Check4 = s.whole(Log) == 1;
    return e;
}

// Compared as the rows they write: a box holds what the frame shows when it would write the same.
bool EnhanceSettings::Changed(EnhanceFrame frame, const EnhanceState& state, const Settings& loaded) {
    const std::vector<SettingWrite> now = Rows(frame, state);
    const std::vector<SettingWrite> shown = Rows(frame, FromSettings(loaded));
    // Values are compared pairwise in order. A stored 2 and an unticked box write the same row, so
    // they count as unchanged.
    return !std::equal(now.begin(), now.end(), shown.begin(), shown.end(),
                       [](const SettingWrite& a, const SettingWrite& b) { return a.value == b.value; });
}

std::vector<SettingWrite> EnhanceSettings::Rows(EnhanceFrame frame, const EnhanceState& e) {
    switch (frame) {
    case EnhanceFrame::Capacity:
        return {WriteOf(MaxNum, e.Text1, LabelText(236)), WriteOf(MaxMsg, e.Text2, LabelText(237)),
                WriteOf(Refused, BoxState(e.Check1), LabelText(238)),
                WriteOf(AnotherWindows, BoxState(e.Check6), LabelText(250)), WriteOf(WaitSec, e.Text6, LabelText(251))};
    case EnhanceFrame::Leaving:
        return {WriteOf(Leaving, BoxState(e.Check5), LabelText(244)), WriteOf(MsgCIn, e.Text4, LabelText(245)),
                WriteOf(MsgCOut, e.Text5, LabelText(246)), WriteOf(CMethod, BoxState(e.Check7), LabelText(252))};
    case EnhanceFrame::Log:
        return {WriteOf(Log, BoxState(e.Check4), LabelText(248))};
    }
    // Reached only for a value outside the three frames, which gets no rows.
    return {};
}

SaveOutcome EnhanceSettings::Save(Database& db, EnhanceFrame frame, const EnhanceState& e, const Settings& loaded) {
    return SaveSettings(db, ChangedRows(Rows(frame, e), loaded));
}

}  // namespace kp
