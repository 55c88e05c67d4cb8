#pragma once
// One way to write a file whole. The bytes go to a new file beside the chosen one, are flushed
// to the disk (fsync) and checked, and only then does the new file take the chosen name (rename,
// then the folder is synced). On any failure the new file is removed and the chosen name keeps
// what it held before (or stays absent): never an empty or cut file, and the caller always
// learns of the failure.
//
// A chosen name that is a symbolic link is written where it leads, so the link stays a link. A
// name that is or leads to something other than a regular file (a device such as /dev/full, a
// pipe, a folder) is refused: the file could not be replaced whole there.
//
// A file for others (exports are handed on) takes the user's umask when new and keeps its
// permissions when replaced; a file of the owner's alone is 0600, also when an older one was not.
#include <QByteArray>
#include <QString>

namespace kv::file {

enum class Access { Shared, OwnerOnly };
// Whether the file may take the place of one already there. A new name only fails the commit
// with EEXIST when the name is taken, also when it is taken between open() and commit().
enum class Existing { Replace, NewNameOnly };

class WholeFile {
public:
    explicit WholeFile(const QString& path, Access access = Access::Shared, Existing existing = Existing::Replace);
    ~WholeFile();  // a file never committed is removed
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Makes the new file beside the chosen one.
    bool open();
    bool write(const QByteArray& bytes);
    // Flushes to the disk and puts the file in place. False when anything failed on the way;
    // the chosen name is then as it was.
    bool commit();
    // Drops what was written; the chosen name stays as it was.
    void discard();

    // For a writer that makes the file itself by name (a library taking a file name): it writes
    // to tempPath() after open(), and commitWritten() then checks and places what it wrote.
    QString tempPath() const { return temp_; }
    bool commitWritten();

    // Plain text naming the file and the cause; errorNumber() is the errno (ENOSPC: disk full).
    QString errorString() const { return error_; }
    int errorNumber() const { return errno_; }
    bool diskFull() const;

private:
    bool fail(const QString& what, int number);
    bool place(int fd);

    QString path_;    // as the caller named it
    QString target_;  // where it leads (a link's target)
    QString temp_;
    Access access_;
    Existing existing_;
    int fd_ = -1;
    int errno_ = 0;
    QString error_;
};

// The whole file in one call.
bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr, Access access = Access::Shared);

}  // namespace kv::file
