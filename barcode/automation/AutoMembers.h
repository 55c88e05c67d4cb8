#pragma once
// The members of the automation interface IAuto, acting on the one main window. Every member
// reads or sets a control of the window; out-of-range writes are ignored and still succeed.
// Kept apart from the bus so that tests can drive them on a window without a bus.
#include <QString>
#include <QVariant>
#include <vector>

class TKodCode;

namespace kd::automation {

struct AutoProperty {
    const char* name;
    bool text;  // a string; otherwise a signed 32-bit integer
};
// Every property of IAuto, in the order of the interface.
const std::vector<AutoProperty>& AutoProperties();
const AutoProperty* FindAutoProperty(const QString& name);

// The value of a property (an int or a QString); invalid for an unknown name.
QVariant GetAutoProperty(TKodCode& w, const QString& name);
// Sets a property. False for an unknown name or a value of the wrong type, and for a code or
// comment longer than its box holds (`refusal` then says so with its length: the box would cut
// it without a word); any other value outside the member's range is ignored and counts as success.
bool SetAutoProperty(TKodCode& w, const QString& name, const QVariant& value, QString* refusal = nullptr);

// Show: nonzero shows the window and sets the show-main-window flag, 0 hides and clears it.
void AutoShow(TKodCode& w, int mode);
// Execute: automatic copy on, then draw. True when a symbol was drawn and is on the
// clipboard; otherwise the clipboard is emptied (a picture from an earlier call must not be
// taken for this one) and `error` says why.
bool AutoExecute(TKodCode& w, QString* error = nullptr);
// SaveFile: 1 when the file was written, 0 when not.
int AutoSaveFile(TKodCode& w, const QString& fileName);

}  // namespace kd::automation
