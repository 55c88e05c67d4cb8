#pragma once
// Buttons by keyboard as a clerk expects them on every screen and window of the program:
// - Return and keypad Enter press a focused push button outside a dialog, as Space does (Qt does
//   it only in dialogs);
// - Tab into a group of radio buttons stops on the checked one, and the arrow keys move within
//   the group (Qt stopped on each button, beginning with the first).
namespace kp {

// Installs both for the whole application, once; the main window calls it as it is made.
void UseButtonKeysEverywhere();

}  // namespace kp
