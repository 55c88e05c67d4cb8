#pragma once
// A scripted run whose window would never be shown: the option list applied to the stored
// values, one drawing, one copy, the save, and the settings and input history written, all
// without building the window (whose text fields alone would load every system font).
#include <QStringList>
#include <optional>

#include "barcode/app/TKodCode.h"

namespace kd::app {

// Nothing (and nothing done) when the run needs the window: a line that acts on the window
// or the notification area, a list without /EXIT, or settings without a window placement to
// keep (the window's size is then measured by building it).
std::optional<TKodCode::OptionResult> RunScriptedWithoutWindow(const QStringList& arguments);

}  // namespace kd::app
