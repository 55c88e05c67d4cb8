#pragma once
// Registration of the people register and departments screens with the main window.
namespace kp {

// Toolbar button 11 opens FormPersonal, button 12 FormDept.
void RegisterPeople();

}  // namespace kp
