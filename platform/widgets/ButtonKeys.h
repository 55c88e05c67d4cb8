#pragma once
// Buttons by keyboard as a clerk expects them in every window of the three programs:
// - Return and keypad Enter press a focused push or tool button, as Space does (Qt does it only
//   for the push buttons of a dialog that take Return themselves);
// - Tab into a group of radio buttons stops on the checked one, and the arrow keys move within
//   the group (Qt stopped on each button, beginning with the first).
namespace kv {

// Installs both for the whole application, once; each program's main window calls it as it is
// made.
void UseButtonKeysEverywhere();

}  // namespace kv
