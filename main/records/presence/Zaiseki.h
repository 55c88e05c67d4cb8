#pragma once
// Registration of the presence list with the main window.
namespace kp {

// Toolbar button 7 opens FormZaiseki.
void RegisterPresence();

}  // namespace kp
