#pragma once
// Every screen area joins the main window: the program and the tests that drive the whole of it
// register the same screens.
namespace kp {

void RegisterAllScreens();

}  // namespace kp
