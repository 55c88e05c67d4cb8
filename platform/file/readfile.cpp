#include "platform/file/readfile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::file {
namespace {

QString Grouped(qint64 n) {
    QString digits = QString::number(n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return digits;
}

QString LimitText(qint64 limit) {
    return limit % kMiB == 0 ? QStringLiteral("%1 MiB").arg(limit / kMiB) : Grouped(limit) + QString::fromUtf8(" バイト");
}

QString ErrnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

ReadResult Refused(const QString& reason, int e = 0) {
    ReadResult r;
    r.outcome = ReadResult::Outcome::Refused;
    r.reason = reason;
    r.errorNumber = e;
    return r;
}

ReadResult TooLarge(qint64 size, qint64 limit) {
    return Refused(QString::fromUtf8("ファイルが大きすぎます（%1 バイト。読み込めるのは %2 までです）").arg(Grouped(size), LimitText(limit)),
                   EFBIG);
}

// Why anything but a regular file is refused.
QString NotAFile(mode_t mode) {
    if (S_ISDIR(mode)) return QString::fromUtf8("ファイルの代わりにフォルダがあります");
    if (S_ISFIFO(mode)) return QString::fromUtf8("ファイルではなく名前付きパイプです");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QString::fromUtf8("ファイルではなくデバイスです");
    if (S_ISSOCK(mode)) return QString::fromUtf8("ファイルではなくソケットです");
    return QString::fromUtf8("通常のファイルではありません");
}

ReadResult OpenFailure(int e) {
    // A folder on the way that is a file (ENOTDIR) leaves no file by that name either.
    if (e == ENOENT || e == ENOTDIR) {
        ReadResult r = Refused(QString::fromUtf8("ファイルがありません"), e);
        r.outcome = ReadResult::Outcome::Missing;
        return r;
    }
    return Refused(QString::fromUtf8("ファイルを開けません（%1）").arg(ErrnoText(e)), e);
}

}  // namespace

FileToRead::FileToRead(const QString& path, qint64 limit) {
    if (path.isEmpty()) {
        result_ = OpenFailure(ENOENT);
        return;
    }
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device may already do something.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        result_ = OpenFailure(errno);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        result_ = Refused(NotAFile(st.st_mode));
        return;
    }
    if (st.st_size > limit) {
        result_ = TooLarge(st.st_size, limit);
        return;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result_ = OpenFailure(errno);
        return;
    }
    // And again once open: the name may have been given to something else in between.
    if (::fstat(fd, &st) != 0) result_ = Refused(QString::fromUtf8("ファイルを読めません（%1）").arg(ErrnoText(errno)), errno);
    else if (!S_ISREG(st.st_mode)) result_ = Refused(NotAFile(st.st_mode));
    else if (st.st_size > limit) result_ = TooLarge(st.st_size, limit);
    else {
        fd_ = fd;
        size_ = st.st_size;
        result_.outcome = ReadResult::Outcome::Read;
        return;
    }
    ::close(fd);
}

FileToRead::~FileToRead() {
    if (fd_ >= 0) ::close(fd_);
}

qint64 FileToRead::read(char* into, qint64 max) {
    if (fd_ < 0) return -1;
    for (;;) {
        const ssize_t n = ::read(fd_, into, size_t(max));
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        result_ = Refused(QString::fromUtf8("ファイルを読めません（%1）").arg(ErrnoText(errno)), errno);
        return -1;
    }
}

QByteArray FileToRead::read(qint64 max) {
    QByteArray bytes(qsizetype(std::min<qint64>(max, 1 << 16)), Qt::Uninitialized);
    qint64 got = 0;
    while (got < max) {
        if (got == bytes.size()) bytes.resize(qsizetype(std::min(max, got * 2)));
        const qint64 n = read(bytes.data() + got, bytes.size() - got);
        if (n < 0) return {};
        if (n == 0) break;
        got += n;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

ReadResult ReadWhole(const QString& path, qint64 limit) {
    const FileToRead file(path, limit);
    return file.isOpen() ? ReadOpened(file.fd_, limit) : file.result();
}

ReadResult ReadOpened(int fd, qint64 limit) {
    struct stat st {};
    ReadResult r;
    if (::fstat(fd, &st) != 0) {
        r = Refused(QString::fromUtf8("ファイルを読めません（%1）").arg(ErrnoText(errno)), errno);
    } else if (!S_ISREG(st.st_mode)) {
        r = Refused(NotAFile(st.st_mode));
    } else if (st.st_size > limit) {
        r = TooLarge(st.st_size, limit);
    } else {
        // One byte beyond the limit tells a file that grew while it was read.
        QByteArray bytes(qsizetype(std::min<qint64>(st.st_size, limit) + 1), Qt::Uninitialized);
        qint64 got = 0;
        for (;;) {
            if (got == bytes.size()) {
                if (got > limit) break;
                bytes.resize(qsizetype(std::min<qint64>(limit + 1, std::max<qint64>(got * 2, 1 << 16))));
            }
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r = Refused(QString::fromUtf8("ファイルを読めません（%1）").arg(ErrnoText(errno)), errno);
                break;
            }
            if (n == 0) break;
            got += n;
        }
        if (r.reason.isEmpty()) {
            if (got > limit) {
                r = Refused(QString::fromUtf8("ファイルが大きすぎます（読み込む間に %1 を超えました）").arg(LimitText(limit)), EFBIG);
            } else {
                bytes.truncate(qsizetype(got));
                r.outcome = ReadResult::Outcome::Read;
                r.bytes = std::move(bytes);
            }
        }
    }
    return r;
}

QString NotARegularFile(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    return NotAFile(st.st_mode);
}

QString UnreadableFileText(const QString& path, const QString& reason) {
    return QString::fromUtf8("エラーが発生しました。\r\nファイル「%1」を読み込めません: %2。このファイルは書き換えていません。")
        .arg(QDir::toNativeSeparators(path), reason);
}

}  // namespace kv::file
