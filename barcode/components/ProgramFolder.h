#pragma once
// Where the barcode maker's program file lives. The settings file and Address.txt sit beside
// it. Tests point this at a temporary folder so that nothing is written into the build tree.
#include <QString>

namespace kd {

// Folder of the running program (no trailing slash) unless overridden.
QString ProgramFolder();
// File name of the running program without its folder ("Kodrixcd") unless overridden.
QString ProgramFileName();
// Full path of the program file.
QString ProgramFilePath();
// Overrides for tests; an empty value restores the real one.
void SetProgramFolder(const QString& folder);
void SetProgramFileName(const QString& name);

}  // namespace kd
