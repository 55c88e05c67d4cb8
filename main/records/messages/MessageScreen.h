#pragma once
// Registration of the personal messages screen with the main window.
namespace kp {

// Toolbar button 20 opens FormMsg.
void RegisterMessages();

}  // namespace kp
