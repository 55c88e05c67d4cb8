#include "main/settings/EnhanceSettings.h"

#include "main/data/Settings.h"

namespace kp {
namespace {
using namespace setting;
SettingWrite write(const SettingDef& d, const QString& v) { return {QLatin1String(d.key1), QLatin1String(d.key2), v}; }
QString state(bool ticked) { return ticked ? QStringLiteral("1") : QStringLiteral("0"); }
}  // namespace

EnhanceState EnhanceSettings::FromSettings(const Settings& s) {
    EnhanceState e;
    e.Text1 = s.has(MaxNum) ? s.text(MaxNum) : QString();
    e.Text2 = s.text(MaxMsg);
    e.Text6 = s.has(WaitSec) ? s.text(WaitSec) : QString();
    e.Text4 = s.text(MsgCIn);
    e.Text5 = s.text(MsgCOut);
    e.Check1 = s.whole(Refused) == 1;
    e.Check6 = s.whole(AnotherWindows) == 1;
    e.Check5 = s.whole(Leaving) == 1;
    e.Check7 = s.whole(CMethod) == 1;
    e.Check4 = s.whole(Log) == 1;
    return e;
}

std::vector<SettingWrite> EnhanceSettings::Rows(EnhanceFrame frame, const EnhanceState& e) {
    switch (frame) {
    case EnhanceFrame::Capacity:
        return {write(MaxNum, e.Text1), write(MaxMsg, e.Text2), write(Refused, state(e.Check1)),
                write(AnotherWindows, state(e.Check6)), write(WaitSec, e.Text6)};
    case EnhanceFrame::Leaving:
        return {write(Leaving, state(e.Check5)), write(MsgCIn, e.Text4), write(MsgCOut, e.Text5),
                write(CMethod, state(e.Check7))};
    case EnhanceFrame::Log:
        return {write(Log, state(e.Check4))};
    }
    return {};
}

std::optional<int> EnhanceSettings::Refusal(EnhanceFrame frame, const EnhanceState& e) {
    if (frame == EnhanceFrame::Capacity && !(IsWholeCount(e.Text1) && IsWholeCount(e.Text6))) return 31;
    return std::nullopt;
}

SaveOutcome EnhanceSettings::Save(Database& db, EnhanceFrame frame, const EnhanceState& e) {
    if (const auto refused = Refusal(frame, e)) return {*refused, {}};
    try {
        WriteSettings(db, Rows(frame, e));
    } catch (const std::exception& ex) {
        return SaveOutcome::Failed(ex);
    }
    return {};
}

}  // namespace kp
