#pragma once
// Every write and delete of the installer passes this guard. It refuses the file-system root,
// the home folder, the XDG folders themselves, mount points, and any ancestor of these; in test
// mode (a sandbox root) it also refuses everything that is not inside the sandbox.
#include <QString>
#include <QStringList>

#include "installer/core/Folders.h"

namespace kv::setup {

class Guard {
public:
    enum class Op {
        Create,  // make a folder or a new file: never destroys anything
        Write,   // replace a file
        Delete,  // remove a file or a folder
    };
    explicit Guard(const Folders& folders);

    // 0 when the operation may go ahead, else kAccessDenied.
    int check(const QString& path, Op op) const;
    bool allows(const QString& path, Op op) const { return check(path, op) == 0; }

    const QStringList& protectedPaths() const { return protected_; }

    // The path as the file system resolves it: its parent folder with symbolic links resolved
    // (as far as it exists) and its own name unresolved.
    static QString resolveParent(const QString& path);

private:
    bool isProtected(const QString& path) const;
    QStringList protected_;
    QString sandbox_;  // resolved, empty outside test mode
};

}  // namespace kv::setup
