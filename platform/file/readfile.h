#pragma once
// One way to read a file: every file the programs read whole goes through ReadWhole, and what
// reads only a part or a piece at a time opens it through FileToRead.
// The name is taken only when it is (or leads to) a regular file, and the file is refused above
// the limit of its kind before a byte of it is read, naming the limit and its size. It is opened
// without blocking (a named pipe in its place is refused at once, never waited on) and read
// within the limit, so a file that grows while it is read still costs no more than the limit.
// A device (a link to /dev/zero), a named pipe or a folder in its place is refused with the
// reason. Reasons are Japanese, for the message that names the file.
#include <QByteArray>
#include <QString>

#include <limits>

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

// A file opened to be read the way ReadWhole opens one (only a regular file or a link to one,
// no larger than `limit`, looked at before and after it is opened, never waited on), for a
// reader that needs only its start (a database's header, a version block) or passes it on a
// piece at a time (a copy): what it holds in memory is what it asks for.
class FileToRead {
public:
    static constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max();
    explicit FileToRead(const QString& path, qint64 limit = kNoLimit);
    ~FileToRead();
    FileToRead(const FileToRead&) = delete;
    FileToRead& operator=(const FileToRead&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Read while all is well; otherwise why it was not opened (Missing or Refused, as ReadWhole
    // says it) or why a read failed (Refused).
    const ReadResult& result() const { return result_; }
    qint64 size() const { return size_; }  // as it was when opened
    // At most `max` bytes into `into` from where the last read ended: the count, 0 at the end,
    // -1 when the read failed.
    qint64 read(char* into, qint64 max);
    // At most `max` bytes, fewer only at the end; empty at the end or when the read failed.
    QByteArray read(qint64 max);

private:
    friend ReadResult ReadWhole(const QString& path, qint64 limit);
    int fd_ = -1;
    qint64 size_ = 0;
    ReadResult result_;
};

// Why what is at `path` would be refused as no regular file (a folder, a device, a named pipe,
// a socket), looked at without opening it; empty for a regular file (or a link to one) and for
// a name that leads nowhere.
QString NotARegularFile(const QString& path);

// The refusal as a person is told it: 「エラーが発生しました。」, the file, the reason, and that
// the file is left as it is.
QString UnreadableFileText(const QString& path, const QString& reason);

}  // namespace kv::file
