#pragma once
// The station's mail library: SMTP sending with optional SMTP authentication and a POP login
// before the send, over libcurl. The three functions keep the argument forms the rest of the
// program builds (TAB-separated texts) and answer with a text: empty = success, anything else
// = why the mail was refused. Passwords never appear in a returned text or a result file.
//
// Argument forms (TAB = the tab character, code 9):
//   server      "host" TAB "port"                  (port empty = 25; 465 means SMTP over TLS)
//   popServer   "host" TAB "port"                  (port empty = 110; 995 means POP3 over TLS)
//               a port is a whole number from 1 to 65535 (PortTextUsable)
//   recipients  "bcc" TAB addr TAB addr ...         every address goes into the envelope only,
//               never into a header (the leading "bcc", any case, may be left out). Blanks
//               around an address are dropped, empty entries are skipped; no address at all,
//               or one holding CR, LF, another control character, "<" or ">", refuses the
//               whole mail and nothing is sent. A recipient the server refuses is left out and
//               the mail goes to the others; it fails only when the server takes none of them.
//   sender      "addr"                              no authentication
//               "addr" TAB "user:password"          SMTP AUTH PLAIN or LOGIN
//               "addr" TAB "user:password" TAB "CRAM-MD5"   SMTP AUTH CRAM-MD5 only
//               (the user ends at the first ":"; the password is the rest and may hold ":")
//               "addr" TAB "user" TAB "password" TAB mechanism   the same with user and password
//               as fields of their own (either may hold ":"); mechanism "CRAM-MD5" or empty
//   Every value that reaches a server (host, port, addresses, users, passwords, the POP command)
//   is refused when it holds a control character (CR, LF, TAB inside a field, ...): it could
//   end a command and start another. Nothing is sent then.
//   subject     any text; sent as RFC 2047 encoded words, so it can never start a header
//   body        any text; sent as UTF-8, base64, CRLF line ends
//   files       attachment list; must be empty (nothing in the program attaches files)
//
// STARTTLS is used whenever the server offers it, and server certificates are verified.
// A dead server is given up after 10 s to connect (greeting, STARTTLS and login included)
// and 60 s for the whole exchange.
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

namespace kv::mail {

// The checks the functions make of their arguments, for callers that check a value when it is
// typed rather than when the first mail goes out. A port text is usable when it is empty (the
// protocol's usual port) or a whole number from 1 to 65535 in ASCII digits, blanks around it
// allowed. A control character is one of U+0000 to U+001F, U+007F to U+009F.
bool PortTextUsable(const QString& port);
bool HasControlCharacter(const QString& value);

// A recipient's address is usable when AddressProblem gives empty; else it says why not (CR,
// LF, another control character, "<" or ">"), the address shown with "?" for control characters.
QString AddressProblem(const QString& address);
// The addresses of a stored list such as "a@x.test; b@y.test, c@z.test": split at ";" and ",",
// blanks around each dropped, empty entries skipped.
QStringList SplitAddresses(const QString& list);
// Why such a list cannot be mailed: AddressProblem of its first unusable address; empty when
// every one can (an empty list too).
QString AddressListProblem(const QString& list);

// What became of one mail: `failure` is empty when the server took it; `refused` lists the
// recipients it refused while taking the mail for the others, each with the server's answer.
struct RefusedRecipient {
    QString address;
    QString reply;
};
struct SendReport {
    QString failure;
    QList<RefusedRecipient> refused;
    // The outcome as one text: empty when every recipient was taken, else the failure, or the
    // refused recipients with the answers.
    QString text() const;
};

// Sends one mail and waits for the outcome.
SendReport SendMailReport(const QString& server, const QString& recipients, const QString& sender,
                          const QString& subject, const QString& body, const QString& files);
// The same, the outcome as SendReport::text().
QString SendMail(const QString& server, const QString& recipients, const QString& sender,
                 const QString& subject, const QString& body, const QString& files);

// Background mode: checks the arguments, queues the mail for the layer's single worker
// thread and returns at once. The result is a refusal text only when the arguments themselves
// are unusable (then nothing is queued); otherwise it is empty and the outcome of the send is
// written later to resultFile. Queued mails go out one after another, in call order.
//
// resultFile afterwards holds the outcome text of the latest finished call, in CP932:
// empty (a file of 0 bytes) = sent, otherwise the refusal text. An empty resultFile path
// sends without writing a file. The path is used as given (a native path).
QString SendMailEx(const QString& resultFile, const QString& server, const QString& recipients,
                   const QString& sender, const QString& subject, const QString& body,
                   const QString& files);

// As above; onFailure (when set) is called on the worker thread with this mail's refusal text
// once its send has failed.
QString SendMailEx(const QString& resultFile, const QString& server, const QString& recipients,
                   const QString& sender, const QString& subject, const QString& body,
                   const QString& files, std::function<void(const QString&)> onFailure);

// As above; onOutcome (when set) is called on the worker thread with this mail's report once
// it was refused, or sent with recipients refused.
QString SendMailExReport(const QString& resultFile, const QString& server, const QString& recipients,
                         const QString& sender, const QString& subject, const QString& body,
                         const QString& files, std::function<void(const SendReport&)> onOutcome);

// POP login for "POP before SMTP": logs in with USER/PASS (or APOP/SASL where the server
// offers them), sends one command (the program uses "STAT") and logs out. Returns empty on
// success, else the refusal text. resultFile (when not empty) receives, in CP932, the server's
// answer to the command on success or the refusal text on failure.
QString RcvMail(const QString& popServer, const QString& user, const QString& password,
                const QString& command, const QString& resultFile);

// Waits until every mail queued by SendMailEx has been sent and its result file written.
// Returns false if that took longer than timeoutMs. For an orderly shutdown and for tests;
// the layer also finishes its queue by itself when the program ends.
bool WaitForBackgroundMail(int timeoutMs);

// The time-outs of every later send and POP login: 10 s to connect and 60 s in all unless
// changed here (tests shorten them so a silent server costs them less).
void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

}  // namespace kv::mail
