// Planted: a rules library that compiles the program's state into itself, as a source of its
// own (see CMakeLists.txt) and included as a header.
#include "main/data/ProgramState.cpp"
