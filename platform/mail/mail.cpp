/*
 * Sends mail over SMTP and runs single POP commands through libcurl easy handles. A send first
 * goes through prepare, which checks the server, sender, login and recipients and builds the
 * encoded message into an Outgoing. SendMailReport then transmits it on the calling thread, while
 * SendMailEx queues it for the one Worker thread. The worker sends mails in call order, writes
 * each outcome to its result file and calls the callback only when there is something to report.
 * transmit follows the SMTP dialogue through curl's debug callback to name refused recipients and
 * the server's last refusal. The time-outs are shared atomics read when each handle is set up.
 */
#include "platform/mail/mail.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <atomic>
#include <functional>
#include <thread>

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>
#include <QUuid>

#include "platform/mail/mime.h"
#include "platform/file/wholefile.h"
#include "platform/text/cp932.h"

namespace kv::mail {
namespace {

// Milliseconds, atomic so that SetTimeouts on one thread and commonOptions on the worker need no
// lock; the defaults are 10 s to connect and 60 s for the whole exchange.
std::atomic<long> g_connectTimeoutMs{10000};
std::atomic<long> g_totalTimeoutMs{60000};
const QChar kTab = QLatin1Char('\t');

struct Endpoint {
    QByteArray hostForUrl;  // IPv6 literals in brackets
    // Once parseServer returns, this is 1..65535 or the caller's default port.
    int port = 0;
};

// One mail, fully checked and encoded, ready for the wire (or for the worker's queue).
struct Outgoing {
    // Scheme, host, port and the EHLO name as the path, built in prepare.
    QByteArray url;
    QByteArray mailFrom;
    // Each recipient wrapped in angle brackets, as curl expects for RCPT TO.
    QList<QByteArray> rcpts;
    // True whenever the sender text has a second tab field, even an empty one.
    bool authenticate = false;
    bool cramMd5 = false;
    QByteArray user;
    QByteArray password;
    QByteArray message;
    // Empty means no result file is written (writeResultFile returns early).
    QString resultFile;
    // Run on the worker thread, only when the outcome's text is non-empty.
    std::function<void(const SendReport&)> onOutcome;
};

void initCurlOnce() {
    static std::once_flag once;
    // call_once runs curl_global_init a single time, whichever of transmit or RcvMail, on
    // whichever thread, comes first.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Host names reach a URL: only characters that cannot change what the URL means.
bool hostCharAllowed(QChar c) {
    // isLetterOrNumber also admits non-ASCII letters; ':' and the brackets admit IPv6 literals.
    if (c.isLetterOrNumber()) return true;
    return c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') ||
           c == QLatin1Char(':') || c == QLatin1Char('[') || c == QLatin1Char(']');
}

// "host" TAB "port" -> endpoint, or the reason it is unusable in *error.
std::optional<Endpoint> parseServer(const QString& text, int defaultPort, const QString& what,
                                    QString* error) {
    // Example: "smtp.host\t587" gives host "smtp.host" and port 587, while "smtp.host" alone gives
    // the default port.
    const QStringList parts = text.split(kTab);
    const QString host = parts.value(0).trimmed();
    const QString portText = parts.value(1).trimmed();
    // More than one tab is reported as a control character, since the extra tab is one. The
    // untrimmed host field is checked because trimmed() would strip a leading or trailing newline
    // and hide it.
    if (parts.size() > 2 || HasControlCharacter(parts.value(0))) {
        *error = what + QStringLiteral("のサーバー名に制御文字が含まれています");
        return std::nullopt;
    }
    if (host.isEmpty()) {
        *error = what + QStringLiteral("のサーバー名がありません");
        return std::nullopt;
    }
    for (const QChar c : host) {
        if (!hostCharAllowed(c)) {
            *error = what + QStringLiteral("のサーバー名が正しくありません");
            return std::nullopt;
        }
    }
    Endpoint ep;
    QString h = host;
    // "::1" becomes "[::1]" so its colons are not taken as the port separator; a host already in
    // brackets is kept as it is.
    if (h.contains(QLatin1Char(':')) && !h.startsWith(QLatin1Char('['))) h = u'[' + h + u']';
    ep.hostForUrl = h.toUtf8();
    // The untrimmed field is passed so control characters are refused. The shown text has each of
    // them replaced by '?', so the message holds no line break.
    if (!PortTextUsable(parts.value(1))) {
        QString shown = portText;
        for (QChar& c : shown)
            if (HasControlCharacter(QString(c))) c = QLatin1Char('?');
        *error = what + QStringLiteral("のポート番号が正しくありません: ") + shown;
        return std::nullopt;
    }
    // toInt cannot fail here: PortTextUsable allowed only one to five digits in range, or nothing.
    ep.port = portText.isEmpty() ? defaultPort : portText.toInt();
    return ep;
}

// The reason a login value cannot go to a server, or empty. The value itself is never shown:
// it may be a password.
QString loginProblem(const QString& value, const QString& what) {
    return HasControlCharacter(value) ? what + QStringLiteral("に改行や制御文字が含まれています") : QString();
}

// The name we greet the server with (EHLO); it sits in the URL's path.
QByteArray ehloName() {
    // Keeps only ASCII letters, digits, '.' and '-', so "My PC_01" gives "MyPC01" and nothing in
    // the name can alter the URL; a name with none of these gives "localhost".
    QByteArray name;
    for (const QChar c : QSysInfo::machineHostName()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
            c == u'.' || c == u'-')
            name += char(c.unicode());
    }
    return name.isEmpty() ? QByteArray("localhost") : name;
}

QString hidePassword(QString text, const QByteArray& password) {
    // Shorter passwords are left alone, so that a one-letter password does not star out every
    // occurrence of that letter in the text.
    if (password.size() >= 3) text.replace(QString::fromUtf8(password), QStringLiteral("****"));
    return text;
}

// Checks and encodes the six arguments; on failure returns nullopt and the refusal text.
std::optional<Outgoing> prepare(const QString& server, const QString& recipients,
                                const QString& sender, const QString& subject,
                                const QString& body, const QString& files, QString* error) {
    // Any non-blank attachment list refuses the whole mail before the other checks.
    if (!files.trimmed().isEmpty()) {
        *error = QStringLiteral("添付ファイルの送信には対応していません");
        return std::nullopt;
    }
    const auto ep = parseServer(server, 25, QStringLiteral("SMTP"), error);
    if (!ep) return std::nullopt;

    Outgoing out;
    // Port 465 speaks TLS from the first byte; elsewhere STARTTLS is used when offered.
    out.url = (ep->port == 465 ? "smtps://" : "smtp://") + ep->hostForUrl + ':' +
              QByteArray::number(ep->port) + '/' + ehloName();

    // Sender: address [TAB user:password [TAB CRAM-MD5]]
    const QStringList senderParts = sender.split(kTab);
    const QString from = senderParts.value(0).trimmed();
    if (from.isEmpty()) {
        *error = QStringLiteral("差出人のメールアドレスがありません");
        return std::nullopt;
    }
    if (QString p = detail::addressProblem(from); !p.isEmpty()) {
        *error = QStringLiteral("差出人の") + p;
        return std::nullopt;
    }
    out.mailFrom = '<' + from.toUtf8() + '>';
    if (senderParts.size() > 1) {
        out.authenticate = true;
        QString mechanism;
        if (senderParts.size() >= 4) {
            // User and password in fields of their own: either may hold ":".
            out.user = senderParts.at(1).toUtf8();
            out.password = senderParts.at(2).toUtf8();
            mechanism = senderParts.at(3);
        } else {
            // Split at the first colon, so the user cannot hold ':' but the password can:
            // "me:pa:ss" gives user "me" and password "pa:ss"; with no colon the password is
            // empty.
            const QString login = senderParts.at(1);
            const qsizetype colon = login.indexOf(QLatin1Char(':'));
            out.user = (colon < 0 ? login : login.left(colon)).toUtf8();
            out.password = colon < 0 ? QByteArray() : login.mid(colon + 1).toUtf8();
            mechanism = senderParts.value(2);
        }
        // Only "CRAM-MD5", in any case, selects it; any other text, the empty one included, makes
        // transmit use PLAIN or LOGIN.
        out.cramMd5 = mechanism.trimmed().compare(QStringLiteral("CRAM-MD5"), Qt::CaseInsensitive) == 0;
        const QString user = QString::fromUtf8(out.user), password = QString::fromUtf8(out.password);
        for (const QString& p : {loginProblem(user, QStringLiteral("SMTP 認証のユーザー名")),
                                 loginProblem(password, QStringLiteral("SMTP 認証のパスワード"))}) {
            if (!p.isEmpty()) {
                *error = p;
                return std::nullopt;
            }
        }
    }

    // Recipients: "bcc" TAB address TAB address ...
    QStringList list = recipients.split(kTab);
    // A leading "bcc" field, in any case, is only a marker and is not taken as an address.
    if (!list.isEmpty() && list.first().trimmed().compare(QStringLiteral("bcc"),
                                                          Qt::CaseInsensitive) == 0)
        list.removeFirst();
    for (const QString& entry : list) {
        const QString address = entry.trimmed();
        // Empty fields, as from two tabs in a row, are skipped.
        if (address.isEmpty()) continue;
        // The first bad address refuses the whole mail; unlike the sender's, its message has no
        // prefix.
        if (QString p = detail::addressProblem(address); !p.isEmpty()) {
            *error = p;
            return std::nullopt;
        }
        out.rcpts.append('<' + address.toUtf8() + '>');
    }
    if (out.rcpts.isEmpty()) {
        *error = QStringLiteral("宛先のメールアドレスがありません");
        return std::nullopt;
    }

    QByteArray domain = from.mid(from.lastIndexOf(QLatin1Char('@')) + 1).toUtf8();
    for (char c : domain) {
        const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!ascii) {
            domain = "localhost";
            break;
        }
    }
    if (domain.isEmpty() || !from.contains(QLatin1Char('@'))) domain = "localhost";
    // A random UUID without braces, then '@' and the domain.
    const QByteArray messageId =
        QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain;
    out.message = detail::buildMessage(from, subject, body, QDateTime::currentDateTime(),
                                       messageId);
    return out;
}

// Points at a message it does not own, which must outlive the transfer; pos counts the bytes
// already handed to curl.
struct Upload {
    const QByteArray* data;
    qsizetype pos = 0;
};

// Copies at most size*count bytes from pos. Returning 0 once every byte is sent tells curl the
// upload has ended.
size_t readUpload(char* buffer, size_t size, size_t count, void* userp) {
    auto* up = static_cast<Upload*>(userp);
    const qsizetype room = qsizetype(size * count);
    const qsizetype n = std::min(room, up->data->size() - up->pos);
    if (n <= 0) return 0;
    memcpy(buffer, up->data->constData() + up->pos, size_t(n));
    up->pos += n;
    return size_t(n);
}

// Appends everything and returns the full count; a smaller return would make curl abort the
// transfer.
size_t collect(char* data, size_t size, size_t count, void* userp) {
    static_cast<QByteArray*>(userp)->append(data, qsizetype(size * count));
    return size * count;
}

// What the server answered: its last refusal (a reply of class 4 or 5), kept to name its reason
// beside curl's summary, which gives only the code, and the recipients it refused. Of what we
// send only the recipient of each RCPT command is looked at, never a login.
struct Dialogue {
    QString refusal;
    QString pendingRcpt;  // the recipient whose answer is awaited
    QList<RefusedRecipient> refused;
};

// Each outgoing command clears the pending recipient. For "RCPT TO:<a@b>" the text from index 9
// (just past "<") to the first '>' gives "a@b". Incoming replies of class 4 or 5 are kept as the
// refusal, cut to 200 bytes with control characters turned into spaces. Returns 0 always, as curl
// requires of a debug callback.
int followDialogue(CURL*, curl_infotype type, char* data, size_t size, void* userp) {
    auto* d = static_cast<Dialogue*>(userp);
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    if (type == CURLINFO_HEADER_OUT) {
        d->pendingRcpt.clear();
        if (line.startsWith("RCPT TO:<")) {
            const qsizetype end = line.indexOf('>');
            d->pendingRcpt = QString::fromUtf8(line.mid(9, end < 0 ? -1 : end - 9));
        }
        return 0;
    }
    if (type != CURLINFO_HEADER_IN || line.size() < 3) return 0;
    // "550-first line" does not end the answer, "550 User unknown" does; a recipient is recorded
    // as refused only on the final line.
    const bool last = line.size() == 3 || line[3] == ' ';  // "550-" lines continue the answer
    if (line[0] == '4' || line[0] == '5') {
        QString text = QString::fromLatin1(line.left(200));
        for (QChar& c : text)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = u' ';
        d->refusal = text;
        if (last && !d->pendingRcpt.isEmpty()) d->refused.append({d->pendingRcpt, text});
    }
    if (last) d->pendingRcpt.clear();
    return 0;
}

// NOSIGNAL keeps curl from using signals for its time-outs, which matters on the worker thread.
// The response time-out is in whole seconds, rounded up: 60000 ms gives 60 and 1500 ms gives 2,
// and it is never below 1. CURLUSESSL_TRY uses TLS where the server offers it and plain text
// otherwise. The peer certificate and its host name are always verified.
void commonOptions(CURL* h, char* errbuf) {
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, g_connectTimeoutMs.load());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, g_totalTimeoutMs.load());
    // The answer to the end of the message is awaited after the transfer proper, where only the
    // server response time-out (120 s by default) applies: bound it by the whole exchange's.
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, (g_totalTimeoutMs.load() + 999) / 1000));
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
}

// Uses curl's error buffer when it holds text, else the generic text for the code. A response code
// missing from that text is appended: 535 gives "... (535)".
QString failureText(const QString& prefix, CURLcode rc, const char* errbuf, long response,
                    const QString& refusal = {}) {
    QString text = prefix + QStringLiteral(": ") +
                   QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    if (response > 0 && !text.contains(QString::number(response)))
        text += QStringLiteral(" (") + QString::number(response) + u')';
    if (!refusal.isEmpty()) text += QStringLiteral(" サーバーの応答: ") + refusal;
    return text;
}

SendReport transmit(const Outgoing& mail) {
    initCurlOnce();
    CURL* h = curl_easy_init();
    if (!h) return {QStringLiteral("メールを送信できませんでした: 通信を準備できません"), {}};
    // Zeroed so failureText can tell by the first byte whether curl wrote a message.
    char errbuf[CURL_ERROR_SIZE] = {0};
    commonOptions(h, errbuf);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_URL, mail.url.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, mail.mailFrom.constData());
    // Built from the recipient bytes and freed only after curl_easy_perform, which reads them.
    curl_slist* rcpts = nullptr;
    for (const QByteArray& r : mail.rcpts) rcpts = curl_slist_append(rcpts, r.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpts);
    // A refused recipient leaves the others theirs: the mail fails only when none is taken.
    // (The option's name as libcurl 7.88 spells it; later versions keep it as an alias.)
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
    if (mail.authenticate) {
        curl_easy_setopt(h, CURLOPT_USERNAME, mail.user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, mail.password.constData());
        // The setting chooses CRAM-MD5 or not; without it only the plain mechanisms are used.
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS,
                         mail.cramMd5 ? "AUTH=CRAM-MD5" : "AUTH=PLAIN;AUTH=LOGIN");
    }
    // A local that outlives curl_easy_perform, which reads through it.
    Upload upload{&mail.message};
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    Dialogue dialogue;
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, followDialogue);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &dialogue);
    // Set again after commonOptions turned it off.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);  // the debug function is called only when verbose

    const CURLcode rc = curl_easy_perform(h);
    long response = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response);
    curl_slist_free_all(rcpts);
    curl_easy_cleanup(h);
    // A success can still carry refused recipients, which SendReport::text reports. On failure
    // that list is dropped and the server's last refusal is appended instead.
    if (rc == CURLE_OK) return {QString(), dialogue.refused};
    return {hidePassword(failureText(QStringLiteral("メールを送信できませんでした"), rc, errbuf, response,
                                     dialogue.refusal),
                         mail.password),
            {}};
}

// A result names the recipients and the server's answer: its owner alone reads it.
void writeResultFile(const QString& path, const QString& text) {
    // Stored as CP932; characters it cannot hold are lost.
    if (path.isEmpty()) return;
    kv::file::WriteWhole(path, kv::text::toCp932Lossy(text), nullptr, kv::file::Access::OwnerOnly);
}

// The single background sender. Mails are sent in call order; the queue is finished before
// the program ends, each send being bounded by the time-outs.
class Worker {
public:
    // stopping_ is set under the lock before the wake-up, so run cannot miss it. run returns only
    // once the queue is empty, so the join waits for every queued mail. As a function-local
    // static, this runs at program exit.
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void enqueue(Outgoing mail) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(mail));
        // The thread starts on the first enqueue, under the lock, so two enqueues cannot start two
        // threads.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        wake_.notify_one();
    }

    // True once the queue is empty and no send is in progress, false if timeoutMs passes first.
    bool waitIdle(int timeoutMs) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return queue_.empty() && !busy_; });
    }

private:
    void run() {
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing left to send
            Outgoing mail = std::move(queue_.front());
            queue_.pop_front();
            // Set before unlocking, so waitIdle never sees the worker idle between taking a mail
            // and sending it.
            busy_ = true;
            lock.unlock();
            // Sent without the lock held, so enqueue and waitIdle do not block for the length of a
            // send.
            const SendReport outcome = transmit(mail);
            writeResultFile(mail.resultFile, outcome.text());
            // The callback runs on this thread, only for a failure or refused recipients.
            if (!outcome.text().isEmpty() && mail.onOutcome) mail.onOutcome(outcome);
            lock.lock();
            busy_ = false;
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Outgoing> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

Worker& worker() {
    // Built on first use; the language makes that initialisation thread-safe.
    static Worker w;
    return w;
}

// POP commands whose answer runs over several lines, ended by a "." line.
bool multiLineCommand(const QString& verb) {
    // Every other command gets NOBODY in RcvMail, so curl awaits a single-line answer.
    static const QStringList verbs = {QStringLiteral("LIST"), QStringLiteral("RETR"),
                                      QStringLiteral("UIDL"), QStringLiteral("TOP")};
    return verbs.contains(verb, Qt::CaseInsensitive);
}

}  // namespace

bool HasControlCharacter(const QString& value) {
    // C0 controls (tab included), DEL and the C1 range.
    return std::any_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
    });
}

// Empty is usable and means the default port. "0", "65536", "+25" and six or more digits are
// refused.
bool PortTextUsable(const QString& port) {
    if (HasControlCharacter(port)) return false;
    const QString digits = port.trimmed();
    if (digits.isEmpty()) return true;
    if (digits.size() > 5) return false;
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return false;
    const int n = digits.toInt();
    return n >= 1 && n <= 65535;
}

QString AddressProblem(const QString& address) { return detail::addressProblem(address); }

// "a@x; ,b@y" gives "a@x" and "b@y": the empty piece is dropped.
QStringList SplitAddresses(const QString& list) {
    QStringList out;
    for (const QString& part : list.split(QRegularExpression(QStringLiteral("[;,]"))))
        if (const QString a = part.trimmed(); !a.isEmpty()) out << a;
    return out;
}

// The first address's problem, or empty when all pass or the list is empty.
QString AddressListProblem(const QString& list) {
    for (const QString& address : SplitAddresses(list))
        if (const QString problem = AddressProblem(address); !problem.isEmpty()) return problem;
    return {};
}

QString SendReport::text() const {
    // A failure is returned as it is. An empty failure with no refused recipient is the empty text
    // of a full success.
    if (!failure.isEmpty() || refused.isEmpty()) return failure;
    QStringList each;
    for (const RefusedRecipient& r : refused) each << r.address + QLatin1Char(' ') + r.reply;
    return QStringLiteral("次の宛先はサーバーに受け付けられませんでした（ほかの宛先には送信しました）: ") +
           each.join(QStringLiteral(", "));
}

// Blocks the caller until the send ends or a time-out is reached.
SendReport SendMailReport(const QString& server, const QString& recipients, const QString& sender,
                          const QString& subject, const QString& body, const QString& files) {
    QString error;
    const auto mail = prepare(server, recipients, sender, subject, body, files, &error);
    if (!mail) return {error, {}};
    return transmit(*mail);
}

QString SendMail(const QString& server, const QString& recipients, const QString& sender,
                 const QString& subject, const QString& body, const QString& files) {
    return SendMailReport(server, recipients, sender, subject, body, files).text();
}

QString SendMailEx(const QString& resultFile, const QString& server, const QString& recipients,
                   const QString& sender, const QString& subject, const QString& body,
                   const QString& files) {
    return SendMailEx(resultFile, server, recipients, sender, subject, body, files, {});
}

QString SendMailEx(const QString& resultFile, const QString& server, const QString& recipients,
                   const QString& sender, const QString& subject, const QString& body,
                   const QString& files, std::function<void(const QString&)> onFailure) {
    std::function<void(const SendReport&)> onOutcome;
    // Wraps the text callback so it receives SendReport::text of the outcome.
    if (onFailure) onOutcome = [onFailure = std::move(onFailure)](const SendReport& r) { onFailure(r.text()); };
    return SendMailExReport(resultFile, server, recipients, sender, subject, body, files, std::move(onOutcome));
}

QString SendMailExReport(const QString& resultFile, const QString& server, const QString& recipients,
                         const QString& sender, const QString& subject, const QString& body,
                         const QString& files, std::function<void(const SendReport&)> onOutcome) {
    // Only problems found by prepare are returned. The send's own outcome goes later to the result
    // file and onOutcome, so an empty return means the mail was queued, not that it was sent.
    QString error;
    auto mail = prepare(server, recipients, sender, subject, body, files, &error);
    if (!mail) {
        writeResultFile(resultFile, error);
        return error;
    }
    mail->resultFile = resultFile;
    mail->onOutcome = std::move(onOutcome);
    worker().enqueue(std::move(*mail));
    return {};
}

QString RcvMail(const QString& popServer, const QString& user, const QString& password,
                const QString& command, const QString& resultFile) {
    // Kept as bytes so hidePassword can mask the password in the failure text and in the result.
    const QByteArray secret = password.toUtf8();
    QString error;
    const auto ep = parseServer(popServer, 110, QStringLiteral("POP"), &error);
    const QString cmd = command.trimmed();
    // ep is tested so a server error already in `error` is not overwritten.
    if (ep && cmd.isEmpty()) error = QStringLiteral("POP のコマンドがありません");
    if (error.isEmpty()) error = loginProblem(user, QStringLiteral("POP のユーザー名"));
    if (error.isEmpty()) error = loginProblem(password, QStringLiteral("POP のパスワード"));
    // Only printable ASCII passes, since the command is sent as Latin-1 in a custom request.
    for (const QChar c : cmd) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F) {
            error = QStringLiteral("POP のコマンドが正しくありません");
            break;
        }
    }
    if (!error.isEmpty()) {
        writeResultFile(resultFile, error);
        return error;
    }

    initCurlOnce();
    CURL* h = curl_easy_init();
    if (!h) {
        error = QStringLiteral("POP サーバーに接続できませんでした: 通信を準備できません");
        writeResultFile(resultFile, error);
        return error;
    }
    char errbuf[CURL_ERROR_SIZE] = {0};
    commonOptions(h, errbuf);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
    // Reached only when `error` is empty, so ep holds a value. Port 995 speaks TLS at once; other
    // ports try STARTTLS through commonOptions.
    const QByteArray url = (ep->port == 995 ? "pop3s://" : "pop3://") + ep->hostForUrl + ':' +
                           QByteArray::number(ep->port) + '/';
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    const QByteArray userBytes = user.toUtf8();
    curl_easy_setopt(h, CURLOPT_USERNAME, userBytes.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, secret.constData());
    const QByteArray cmdBytes = cmd.toLatin1();
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, cmdBytes.constData());
    // The verb is the first word: "STAT" gets NOBODY, while "RETR 1" has its listing collected.
    if (!multiLineCommand(cmd.section(QLatin1Char(' '), 0, 0)))
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    QByteArray answer;
    QByteArray listing;
    // The header callback gets the server's replies, the write callback a multi-line command's
    // listing.
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &listing);

    const CURLcode rc = curl_easy_perform(h);
    curl_easy_cleanup(h);
    if (rc != CURLE_OK) {
        // Every curl failure is reported as a login failure, and no response code is passed to
        // failureText.
        error = hidePassword(
            failureText(QStringLiteral("POP サーバーにログインできませんでした"), rc, errbuf, 0),
            secret);
        writeResultFile(resultFile, error);
        return error;
    }
    // The header data holds the whole dialogue (greeting, login); the command's own answer
    // is its last line, followed by the listing of a multi-line command.
    QList<QByteArray> lines = answer.trimmed().split('\n');
    const QByteArray reply = lines.isEmpty() ? QByteArray() : lines.last().trimmed();
    writeResultFile(resultFile,
                    hidePassword(QString::fromUtf8(reply + "\r\n" + listing), secret));
    return {};
}

// Read when a handle is set up, so a send already running keeps its old time-outs.
void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
    g_connectTimeoutMs = long(connect.count());
    g_totalTimeoutMs = long(total.count());
}

bool WaitForBackgroundMail(int timeoutMs) {
    return worker().waitIdle(timeoutMs);
}

}  // namespace kv::mail
