#pragma once
// How a settings screen ends the save of one of its frames (a section, a frame, the whole
// screen). The frame keeps the rows it was last loaded from, and its save writes only what
// differs from them, and only while the table still holds them (ChangedRows). After a save, and
// after a refusal for another program's change, the frame shows what is stored now, and the
// refusal says so.
#include <functional>

#include "main/data/SettingsWriter.h"

class QWidget;

namespace kp {

// Shows how the save ended in a box on `screen`, after `reload` (which loads the frame again and
// shows it) where it applies; a failure of the reload is shown too. True when it was saved.
bool ShowFrameSave(SaveOutcome outcome, QWidget* screen, const std::function<void()>& reload);

}  // namespace kp
