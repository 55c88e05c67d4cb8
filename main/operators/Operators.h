#pragma once
// Registration of the operators and rights screen with the main window.
namespace kp {

// Toolbar button 13 opens FormPass.
void RegisterOperators();

}  // namespace kp
