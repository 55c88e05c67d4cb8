#include "barcode/app/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QtEndian>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "barcode/app/KodOptions.h"
#include "platform/file/runtimedir.h"

namespace kd::app {
namespace {

const QString kName = QStringLiteral("Kodrixcode");

QByteArray frame(const QByteArray& body) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    return out + body;
}

// One connection of a second start: collects its frame, then hands it on once. The handler
// runs from the event loop, not inside the socket's own signal, and may open a modal box whose
// loop runs on while the sender is killed: the connection lives until the handler has
// returned, and an answer to a sender that went away is dropped.
class Conversation : public QObject {
public:
    Conversation(QLocalSocket* socket, const InstanceServer::Handler& handler, QObject* parent)
        : QObject(parent), socket_(socket), handler_(handler) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, &Conversation::read);
        connect(socket, &QLocalSocket::disconnected, this, [this] {
            senderGone_ = true;
            endWhenDone();
        });
        read();
    }

private:
    void read() {
        if (started_) return;
        buffer_ += socket_->readAll();
        if (buffer_.size() < 4) return;
        const quint32 size = qFromBigEndian<quint32>(buffer_.constData());
        if (quint32(buffer_.size() - 4) < size) return;
        started_ = true;
        const QString text = QString::fromUtf8(buffer_.mid(4, size));
        QMetaObject::invokeMethod(this, [this, text] { handOver(text); }, Qt::QueuedConnection);
    }

    void handOver(const QString& text) {
        QPointer<Conversation> self = this;
        auto reply = [self](int status, const QString& reason) {
            if (!self || self->answered_) return;
            self->answered_ = true;
            if (self->socket_->state() == QLocalSocket::ConnectedState) {
                self->socket_->write(frame(QByteArray(1, char(status & 0xFF)) + reason.toUtf8()));
                // The instance may end right after answering (/EXIT): the answer goes out first.
                self->socket_->waitForBytesWritten(2000);
            }
            self->endWhenDone();
        };
        inHandler_ = true;
        handler_(text.isEmpty() ? QStringList() : HandOverLines(text), reply);
        inHandler_ = false;
        endWhenDone();
    }

    void endWhenDone() {
        if (ending_ || inHandler_ || !(answered_ || senderGone_)) return;
        ending_ = true;
        socket_->disconnectFromServer();
        deleteLater();
    }

    QLocalSocket* socket_;
    InstanceServer::Handler handler_;
    QByteArray buffer_;
    bool started_ = false;
    bool inHandler_ = false;
    bool answered_ = false;
    bool senderGone_ = false;
    bool ending_ = false;
};

}  // namespace

QString InstanceFolder() {
    // The runtime folder when it is the user's alone; otherwise a private folder in the user's
    // cache: a folder others may write could hold another user's lock or socket.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (kv::file::IsPrivateFolder(runtime)) return runtime;
    const QString dir = kv::file::RuntimeBase() + QStringLiteral("/kodrixcd");
    return kv::file::MakePrivateFolder(dir) ? dir : QString();
}

QString InstanceSocketPath() {
    const QString dir = InstanceFolder();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(kName);
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
}

InstanceServer::~InstanceServer() {
    server_.close();
    if (lockFd_ >= 0) ::close(lockFd_);
}

QString InstanceServer::SocketPath() const { return InstanceSocketPath(); }

bool InstanceServer::Claim() {
    const QString dir = InstanceFolder();
    if (dir.isEmpty()) return true;  // nowhere to meet: run alone
    // A lock the kernel holds for the process (gone with it, however it ends), so a crashed
    // instance leaves nothing stale, and taking it writes nothing that must reach the disk.
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(kName + QStringLiteral(".lock")));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;  // no lock to take: run alone rather than not at all
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The holder's process number, only for the starts that wait for it.
        const QByteArray pid = QByteArray::number(qint64(::getpid()));
        [[maybe_unused]] const bool noted =
            ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) == pid.size();
        if (lockFd_ >= 0) ::close(lockFd_);
        lockFd_ = fd;
        return true;
    }
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    holderPid_ = n > 0 ? QByteArray(buf, int(n)).trimmed().toLongLong() : 0;
    ::close(fd);
    return false;
}

qint64 InstanceServer::HolderPid() const { return holderPid_; }

bool InstanceServer::Listen(Handler handler) {
    handler_ = std::move(handler);
    const QString path = SocketPath();
    if (path.isEmpty()) return false;
    QLocalServer::removeServer(path);  // we hold the lock: any socket file left is stale
    if (!server_.listen(path)) return false;
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::accept);
    return true;
}

bool PeerIsOwner(const QLocalSocket* socket) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    const auto fd = socket->socketDescriptor();
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

void InstanceServer::accept() {
    while (QLocalSocket* s = server_.nextPendingConnection()) {
        // Only the same user may drive the running instance, whatever the folder allows.
        if (!PeerIsOwner(s)) {
            s->abort();
            s->deleteLater();
            continue;
        }
        new Conversation(s, handler_, this);
    }
}

HandOverReply SendHandOver(const QStringList& arguments, int timeoutMs) {
    HandOverReply out;
    const QString path = InstanceSocketPath();
    if (path.isEmpty()) return out;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000)) return out;
    socket.write(frame(HandOverText(arguments).toUtf8()));
    QByteArray reply;
    QDeadlineTimer answerBy(timeoutMs);
    const auto complete = [&] {
        return reply.size() >= 5 && quint32(reply.size() - 4) >= qFromBigEndian<quint32>(reply.constData());
    };
    while (!complete()) {
        if (answerBy.hasExpired()) {
            out.status = HandOverReply::NoAnswer;
            return out;
        }
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(int(std::max<qint64>(1, answerBy.remainingTime())))) {
            // Closed without an answer: the instance ended before it took the text up.
            if (socket.state() != QLocalSocket::ConnectedState) return out;
            continue;
        }
        reply += socket.readAll();
    }
    const quint32 size = qFromBigEndian<quint32>(reply.constData());
    out.status = static_cast<unsigned char>(reply.at(4));
    out.reason = QString::fromUtf8(reply.mid(5, size - 1));
    return out;
}

}  // namespace kd::app
