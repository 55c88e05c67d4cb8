#pragma once
// A box of several lines is no trap for the keyboard: Tab and Shift+Tab move to the next and the
// previous control, as in every other box; where the text may hold tabs, Ctrl+Tab types one.
class QPlainTextEdit;

namespace kv {

void TabLeavesBox(QPlainTextEdit* box, bool ctrlTabTypesTab);

}  // namespace kv
