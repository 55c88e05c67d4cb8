#pragma once
// Registration of the station screen with the main window.
namespace kp {

// Toolbar button 6 (and the automatic start after login) opens FormInOut.
void RegisterStation();

}  // namespace kp
