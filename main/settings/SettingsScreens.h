#pragma once
// Registration of the settings screens with the main window.
namespace kp {

// Toolbar buttons 14 (FormParam), 15 (FormLabel), 18 (FormTarget) and 19 (FormEnhance).
void RegisterSettings();

}  // namespace kp
