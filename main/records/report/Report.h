#pragma once
// Registration of the stay report with the main window.
namespace kp {

// Toolbar button 8 opens FormReport.
void RegisterReport();

}  // namespace kp
