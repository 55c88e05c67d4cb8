/*
 * Program folder and file name come from the running application unless a non-empty override is
 * set.
 */
#include "barcode/components/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kd {
namespace {
QString& folderOverride() {
    static QString v;
    return v;
}
QString& nameOverride() {
    static QString v;
    return v;
}
}  // namespace

// An empty override falls back to the application's folder.
QString ProgramFolder() {
    if (!folderOverride().isEmpty()) return folderOverride();
    return QCoreApplication::applicationDirPath();
}

QString ProgramFileName() {
    if (!nameOverride().isEmpty()) return nameOverride();
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// Joins folder and file name, each possibly overridden.
QString ProgramFilePath() { return QDir(ProgramFolder()).filePath(ProgramFileName()); }

void SetProgramFolder(const QString& folder) { folderOverride() = folder; }
void SetProgramFileName(const QString& name) { nameOverride() = name; }

}  // namespace kd
