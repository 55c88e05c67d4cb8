#pragma once
// One barcode maker per user. The running instance holds a lock on a file and listens on a local
// socket named "Kodrixcode" in $XDG_RUNTIME_DIR (when it is the user's alone, 0700; otherwise a
// private folder in the user's cache), reachable by its owner only. A later start sends its arguments there and waits
// until the running instance has applied them, drawn and copied, then ends.
//
// Wire format, both ways: a 4-byte big-endian length and that many bytes. Request: the
// hand-over text (UTF-8; an empty text for a start without arguments). Reply: one status byte
// (0 = drawn and, when asked, saved), then the reason of a failure as UTF-8 text.
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace kd::app {

// The folder of the lock and the socket: $XDG_RUNTIME_DIR when it is the user's alone, else
// <cache>/kodrixcd made owner-only (kv::file::RuntimeBase). Empty when neither is usable.
QString InstanceFolder();
QString InstanceSocketPath();

class InstanceServer : public QObject {
    Q_OBJECT
public:
    // Handles the lines of one hand-over and calls `reply` with its status when done (maybe
    // later). A start without arguments passes no lines.
    using Reply = std::function<void(int status, const QString& reason)>;
    using Handler = std::function<void(const QStringList& lines, Reply reply)>;

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Takes the lock: true when this process is the running instance.
    bool Claim();
    // The process that holds the lock after a failed Claim (0 when unknown).
    qint64 HolderPid() const;
    // Starts listening; false when the socket cannot be made.
    bool Listen(Handler handler);
    QString SocketPath() const;

private:
    void accept();

    int lockFd_ = -1;
    qint64 holderPid_ = 0;
    QLocalServer server_;
    Handler handler_;
};

// The connecting process runs as the same user as this one.
bool PeerIsOwner(const QLocalSocket* socket);

// The second start's side: one attempt at handing the arguments over.
struct HandOverReply {
    enum { NotReached = -1, NoAnswer = -2 };
    // The running instance's status, NotReached when none listens or it ended before it
    // answered (the caller may try again, or become the running instance itself), NoAnswer
    // when it took longer than the time-out.
    int status = NotReached;
    QString reason;
};
HandOverReply SendHandOver(const QStringList& arguments, int timeoutMs = 120000);

}  // namespace kd::app
