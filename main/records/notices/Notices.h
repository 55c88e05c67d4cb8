#pragma once
// Registration of the notice screen with the main window.
namespace kp {

// Toolbar button 9 opens FormInfo.
void RegisterNotices();

}  // namespace kp
