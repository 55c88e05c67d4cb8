#pragma once
// One way to read a file whole: every file the programs open to read goes through ReadWhole.
// The name is taken only when it is (or leads to) a regular file, and the file is refused above
// the limit of its kind before a byte of it is read, naming the limit and its size. It is opened
// without blocking (a named pipe in its place is refused at once, never waited on) and read
// within the limit, so a file that grows while it is read still costs no more than the limit.
// A device (a link to /dev/zero), a named pipe or a folder in its place is refused with the
// reason. Reasons are Japanese, for the message that names the file.
#include <QByteArray>
#include <QString>

namespace kv::file {

// The limits of the files the programs read, by kind (README names each).
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kIniLimit = 8 * kMiB;      // INI and conf files, Label.ini, installer descriptions and records
constexpr qint64 kImportLimit = 64 * kMiB;  // CSV imports (people, stays)
constexpr qint64 kListLimit = 8 * kMiB;     // ID lists, address lists, an installer's readme and licence

struct ReadResult {
    enum class Outcome { Read, Missing, Refused };
    Outcome outcome = Outcome::Refused;
    QByteArray bytes;  // the whole file when read
    QString reason;    // why it was not read, such as 「ファイルの代わりにフォルダがあります」
    int errorNumber = 0;

    bool ok() const { return outcome == Outcome::Read; }
    bool missing() const { return outcome == Outcome::Missing; }
};

// Reads `path` whole, at most `limit` bytes. A name that leads nowhere (no such file, or a file
// where a folder on its way should be) is Missing (with its reason); anything else not read is
// Refused.
ReadResult ReadWhole(const QString& path, qint64 limit);
// The same for a file the caller opened itself (with O_NONBLOCK, and O_NOFOLLOW where a link
// must not lead elsewhere), after any checks of its own on the handle. The caller closes fd.
ReadResult ReadOpened(int fd, qint64 limit);

// The refusal as a person is told it: 「エラーが発生しました。」, the file, the reason, and that
// the file is left as it is.
QString UnreadableFileText(const QString& path, const QString& reason);

}  // namespace kv::file
