// The mail layer against a real SMTP server (aiosmtpd) and our POP3 responder on loopback.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

#include "platform/mail/mail.h"
#include "platform/text/cp932.h"
#include "tests/platform/mail/mail_peer.h"
#include "tests/support/MailText.h"

using namespace kv::mail;

namespace {

const QString kFrom = QStringLiteral("station@kelvara.test");
// Sender text is the address, then a tab, the login as user:password and optionally a tab and the
// mechanism to insist on.
const QString kCramSender = kFrom + QStringLiteral("\tkelvara:s3cr:et-Pw\tCRAM-MD5");
const QString kPlainSender = kFrom + QStringLiteral("\tkelvara:s3cr:et-Pw");
// Used only to check that no returned text, raw message or result file ever carries the password.
const QString kPassword = QStringLiteral("s3cr:et-Pw");

// A raw message split for checks: head is everything before the first blank line, body the rest,
// headers the head's lines with folded continuations joined.
struct Parsed {
    QList<QPair<QByteArray, QByteArray>> headers;  // unfolded
    QByteArray head;
    QByteArray body;

    // Case-insensitive and first match wins; an absent header gives an empty array, which the
    // tests use to assert that a header is missing.
    QByteArray header(const QByteArray& name) const {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
        return {};
    }
};

Parsed parse(const QByteArray& raw) {
    Parsed p;
    const qsizetype split = raw.indexOf("\r\n\r\n");
    p.head = raw.left(split);
    p.body = raw.mid(split + 4);
    for (const QByteArray& line : p.head.split('\n')) {
        // Splitting on LF and dropping a trailing CR reads CRLF and bare-LF lines alike.
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        // A line starting with a blank continues the previous header and keeps its leading blank,
        // so a folded encoded Subject reaches DecodeWords as one value.
        if ((l.startsWith(' ') || l.startsWith('\t')) && !p.headers.isEmpty()) {
            p.headers.last().second += l;
            continue;
        }
        const qsizetype colon = l.indexOf(':');
        p.headers.append({l.left(colon), l.mid(colon + 1).trimmed()});
    }
    return p;
}

// Turns a JSON array from the peer's log, such as rcpt_tos, into a list so envelope recipients
// compare in order.
QStringList strings(const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& x : v.toArray()) out.append(x.toString());
    return out;
}

// The layer writes result and work files in CP932; the marker makes a file that was never written
// fail any equality check against a returned text.
QString readCp932(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    return kv::text::fromCp932(f.readAll());
}

}  // namespace

// The notice as the station sends it: CRAM-MD5, blind copies only, Japanese subject and body.
TEST(MailLayer, SendsWithCramMd5ToEnvelopeRecipientsOnly) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    const QString subject = QStringLiteral("【入室】山田 太郎 様 12/14 09:05");
    const QString body = QStringLiteral("山田 太郎 様が入室しました。\n滞在 25 分\r\nポイント 3");
    // Recipient text is "bcc" followed by tab-separated addresses; blanks around an address and
    // empty entries between tabs are dropped, so the envelope ends up with exactly two addresses.
    const QString result =
        SendMail(peer.server(), QStringLiteral("bcc\t parent@example.test \t\t\tteacher@example.test "),
                 kCramSender, subject, body, QString());
    // An empty result text means the server took the mail.
    EXPECT_EQ(result, QString());

    const auto auths = peer.events(QStringLiteral("auth"));
    ASSERT_EQ(auths.size(), 1);
    EXPECT_EQ(auths[0].value(QStringLiteral("mechanism")).toString(), QStringLiteral("CRAM-MD5"));
    EXPECT_TRUE(auths[0].value(QStringLiteral("ok")).toBool());

    const auto msgs = peer.events(QStringLiteral("message"));
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_EQ(msgs[0].value(QStringLiteral("mail_from")).toString(), kFrom);
    EXPECT_EQ(strings(msgs[0].value(QStringLiteral("rcpt_tos"))),
              (QStringList{QStringLiteral("parent@example.test"), QStringLiteral("teacher@example.test")}));

    const QByteArray raw = peer.messages().value(0);
    const Parsed p = parse(raw);
    // Blind copies: the addresses may appear only in RCPT TO, never anywhere in the head, and no
    // Cc or Bcc header is written.
    EXPECT_FALSE(p.head.contains("parent@")) << p.head.constData();
    EXPECT_FALSE(p.head.contains("teacher@")) << p.head.constData();
    EXPECT_TRUE(p.header("Cc").isEmpty());
    EXPECT_TRUE(p.header("Bcc").isEmpty());
    EXPECT_EQ(kptest::DecodeWords(p.header("Subject")), subject);
    EXPECT_EQ(p.header("From"), kFrom.toUtf8());
    EXPECT_FALSE(p.header("Date").isEmpty());
    // The asserted Message-ID suffix is the domain of the sender address.
    EXPECT_TRUE(p.header("Message-ID").endsWith("@kelvara.test>"));
    EXPECT_EQ(p.header("MIME-Version"), QByteArray("1.0"));
    // The body arrives base64 as UTF-8; the bare LF after the first line comes back as CRLF while
    // the existing CRLF stays single, so line ends are normalised rather than doubled.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(p.body)),
              QStringLiteral("山田 太郎 様が入室しました。\r\n滞在 25 分\r\nポイント 3"));
    // Checked over the whole raw message, so neither header nor body may hold the password.
    EXPECT_FALSE(raw.contains(kPassword.toUtf8()));
}

TEST(MailLayer, PlainAuthenticationWhenCramMd5IsNotAsked) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    // With no third field in the sender text, any mechanism the server offers may be used.
    EXPECT_EQ(SendMail(peer.server(), QStringLiteral("bcc\ta@example.test"), kPlainSender,
                       QStringLiteral("s"), QStringLiteral("b"), QString()),
              QString());
    const auto auths = peer.events(QStringLiteral("auth"));
    ASSERT_EQ(auths.size(), 1);
    // The server offers CRAM-MD5 too; the sender text did not ask for it.
    EXPECT_TRUE(QStringList({QStringLiteral("PLAIN"), QStringLiteral("LOGIN")})
                    .contains(auths[0].value(QStringLiteral("mechanism")).toString()));
    EXPECT_TRUE(auths[0].value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(peer.events(QStringLiteral("message")).size(), 1);
}

TEST(MailLayer, NoAuthenticationWithTheAddressAlone) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    EXPECT_EQ(SendMail(peer.server(), QStringLiteral("bcc\ta@example.test"), kFrom,
                       QStringLiteral("s"), QStringLiteral("b"), QString()),
              QString());
    // An address alone in the sender text means no AUTH command at all, and the peer still takes
    // the mail without a login.
    EXPECT_TRUE(peer.events(QStringLiteral("auth")).isEmpty());
    EXPECT_EQ(peer.events(QStringLiteral("message")).size(), 1);
}

// A name with a line break cannot add a header.
TEST(MailLayer, LineBreakInSubjectStaysInsideTheSubject) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    // A CRLF and a bare LF, each followed by header-like text: both must be encoded inside the
    // Subject, so decoding it gives back the exact original string.
    const QString subject = QStringLiteral("山田\r\nBcc: evil@example.test\nX-Evil: 1");
    EXPECT_EQ(SendMail(peer.server(), QStringLiteral("bcc\ta@example.test"), kFrom, subject,
                       QStringLiteral("b"), QString()),
              QString());
    const Parsed p = parse(peer.messages().value(0));
    EXPECT_TRUE(p.header("Bcc").isEmpty());
    EXPECT_TRUE(p.header("X-Evil").isEmpty());
    EXPECT_EQ(kptest::DecodeWords(p.header("Subject")), subject);
    // The injected Bcc line also adds no envelope recipient.
    EXPECT_EQ(strings(peer.events(QStringLiteral("message"))[0].value(QStringLiteral("rcpt_tos"))),
              QStringList{QStringLiteral("a@example.test")});
}

// What the server refuses comes back as a text; the password never appears in it.
TEST(MailLayer, ServerRefusalsAreReturned) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    struct Case { const char* name; QString recipients; QString sender; QString mustContain; };
    const Case cases[] = {
        {"wrong CRAM-MD5 password", QStringLiteral("bcc\tok@example.test"),
         kFrom + QStringLiteral("\tkelvara:wrong-password\tCRAM-MD5"), QStringLiteral("535")},
        {"wrong plain password", QStringLiteral("bcc\tok@example.test"),
         kFrom + QStringLiteral("\tkelvara:wrong-password"), QStringLiteral("535")},
        {"unknown user", QStringLiteral("bcc\tok@example.test"),
         kFrom + QStringLiteral("\tnobody:s3cr:et-Pw\tCRAM-MD5"), QStringLiteral("535")},
    };
    // All cases share one peer; the message check after the loop covers every one of them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString r = SendMail(peer.server(), c.recipients, c.sender, QStringLiteral("s"),
                                   QStringLiteral("b"), QString());
        EXPECT_FALSE(r.isEmpty());
        // 535 is the SMTP reply for failed authentication; the returned text must carry the
        // server's own code.
        EXPECT_TRUE(r.contains(c.mustContain)) << r.toStdString();
        // Neither the wrong password that was tried nor the real one may be echoed into the text.
        EXPECT_FALSE(r.contains(QStringLiteral("wrong-password")));
        EXPECT_FALSE(r.contains(kPassword));
    }
    EXPECT_TRUE(peer.events(QStringLiteral("message")).isEmpty())
        << "a refused login sends nothing";
}

// The server refusing some recipients takes the mail for the others; the report names the
// refused ones with its answer. Refusing every one refuses the mail.
TEST(MailLayer, RefusedRecipientsLeaveTheOthersTheirMail) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    // Of three recipients the server refuses only reject1; the send still counts as done, with
    // failure empty and the refusal listed separately.
    const SendReport some =
        SendMailReport(peer.server(), QStringLiteral("bcc\tok@example.test\treject1@example.test\tfine@example.test"),
                       kCramSender, QStringLiteral("s"), QStringLiteral("b"), QString());
    EXPECT_EQ(some.failure, QString());
    ASSERT_EQ(some.refused.size(), 1);
    EXPECT_EQ(some.refused[0].address, QStringLiteral("reject1@example.test"));
    EXPECT_EQ(some.refused[0].reply, QStringLiteral("550 5.1.1 No such user here"));
    // text() puts address and reply together with one space, so the report reads as the address
    // followed by the server's full answer.
    EXPECT_TRUE(some.text().contains(QStringLiteral("reject1@example.test 550 5.1.1 No such user here")))
        << some.text().toStdString();
    const auto messages = peer.events(QStringLiteral("message"));
    ASSERT_EQ(messages.size(), 1);
    // The accepted recipients keep their original order, with the refused one taken out.
    EXPECT_EQ(strings(messages[0].value(QStringLiteral("rcpt_tos"))),
              (QStringList{QStringLiteral("ok@example.test"), QStringLiteral("fine@example.test")}));

    // Here every recipient is refused, so the whole send fails with the server's 550 and no DATA
    // follows.
    const SendReport none =
        SendMailReport(peer.server(), QStringLiteral("bcc\treject1@example.test\treject2@example.test"), kCramSender,
                       QStringLiteral("s"), QStringLiteral("b"), QString());
    EXPECT_TRUE(none.failure.contains(QStringLiteral("550"))) << none.failure.toStdString();
    EXPECT_FALSE(none.failure.contains(kPassword));
    // Still one message, the one from the first send above.
    EXPECT_EQ(peer.events(QStringLiteral("message")).size(), 1);
}

// User and password as fields of their own: a user holding ":" logs in as typed.
TEST(MailLayer, AUserNameWithAColonLogsIn) {
    // With this option the peer expects a login user that holds a colon.
    MailPeer peer({QStringLiteral("--user"), QStringLiteral("us:er")});
    ASSERT_TRUE(peer.ready());
    // An empty mechanism field asks for no particular one, so the loop logs in once each way, both
    // times with the four-field form.
    for (const char* mechanism : {"", "CRAM-MD5"}) {
        SCOPED_TRACE(mechanism);
        // Four tab-separated fields: address, user, password, mechanism; a colon in the user
        // cannot be taken for the user:password separator.
        const QString sender = kFrom + QStringLiteral("\tus:er\t") + kPassword + QLatin1Char('\t') + mechanism;
        EXPECT_EQ(SendMail(peer.server(), QStringLiteral("bcc\ta@example.test"), sender, QStringLiteral("s"),
                           QStringLiteral("b"), QString()),
                  QString());
    }
    const auto auths = peer.events(QStringLiteral("auth"));
    // One auth event per send, each with the user exactly as typed.
    ASSERT_EQ(auths.size(), 2);
    for (const QJsonObject& a : auths) {
        EXPECT_EQ(a.value(QStringLiteral("user")).toString(), QStringLiteral("us:er"));
        EXPECT_TRUE(a.value(QStringLiteral("ok")).toBool());
    }
    EXPECT_EQ(peer.events(QStringLiteral("message")).size(), 2);
}

// Asked for CRAM-MD5, a server without it gets no password in another form.
TEST(MailLayer, CramMd5WantedButNotOfferedIsRefused) {
    // With this option the peer offers no CRAM-MD5.
    MailPeer peer({QStringLiteral("--no-cram")});
    ASSERT_TRUE(peer.ready());
    const QString r = SendMail(peer.server(), QStringLiteral("bcc\ta@example.test"), kCramSender,
                               QStringLiteral("s"), QStringLiteral("b"), QString());
    EXPECT_FALSE(r.isEmpty());
    // No auth event at all: the layer stops before AUTH rather than falling back to PLAIN or LOGIN
    // with the password.
    EXPECT_TRUE(peer.events(QStringLiteral("auth")).isEmpty());
    EXPECT_TRUE(peer.events(QStringLiteral("message")).isEmpty());
}

// Arguments that cannot make a mail are refused before any connection.
TEST(MailLayer, UnusableArgumentsAreRefusedWithoutConnecting) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    // A live peer is used so that any case which wrongly passed the checks would show up as
    // events.
    const QString server = peer.server();
    const QString ok = QStringLiteral("bcc\ta@example.test");
    struct Case { const char* name; QString server, recipients, sender, files; };
    // Cases cover empty or blank recipient lists, line breaks and control characters in any field
    // that reaches an SMTP command line, angle brackets or a lone ">" that would close the address
    // path and let ESMTP parameters follow, malformed server texts (signed or out-of-range port,
    // extra tab, URL characters in the host) and an attachment path, which this layer refuses.
    const Case cases[] = {
        {"no recipient text", server, QString(), kFrom, {}},
        {"bcc alone", server, QStringLiteral("bcc"), kFrom, {}},
        {"bcc and a tab (empty Mail)", server, QStringLiteral("bcc\t"), kFrom, {}},
        {"only blanks and empty entries", server, QStringLiteral("bcc\t \t\t  "), kFrom, {}},
        {"CRLF in a recipient", server,
         QStringLiteral("bcc\ta@example.test\r\nRCPT TO:<evil@example.test>"), kFrom, {}},
        {"LF in a recipient", server, QStringLiteral("bcc\tgood@example.test\tb@exa\nmple.test"), kFrom, {}},
        {"control character in a recipient", server, QStringLiteral("bcc\ta\x01@example.test"), kFrom, {}},
        {"angle brackets in a recipient", server, QStringLiteral("bcc\t<a@example.test>"), kFrom, {}},
        {"bracket and ESMTP parameter", server, QStringLiteral("bcc\ta@example.test> NOTIFY=NEVER"), kFrom, {}},
        {"CRLF in the sender", server, ok, QStringLiteral("s@example.test\r\nRSET"), {}},
        {"CRLF in the login user", server, ok, kFrom + QStringLiteral("\tkel\r\nvara:s3cr:et-Pw"), {}},
        {"control character in the password", server, ok, kFrom + QStringLiteral("\tkelvara:s3\x01cr:et-Pw\tCRAM-MD5"), {}},
        {"line break after the host", QStringLiteral("127.0.0.1\r\n\t") + server.section('\t', 1), ok, kFrom, {}},
        {"line break after the port", server + QStringLiteral("\r\n"), ok, kFrom, {}},
        {"a tab inside the server", server + QStringLiteral("\t25"), ok, kFrom, {}},
        {"port with a sign", QStringLiteral("127.0.0.1\t+") + server.section('\t', 1), ok, kFrom, {}},
        {"no sender", server, ok, QString(), {}},
        {"no host", QStringLiteral("\t25"), ok, kFrom, {}},
        {"bad port", QStringLiteral("127.0.0.1\tsmtp"), ok, kFrom, {}},
        {"port out of range", QStringLiteral("127.0.0.1\t70000"), ok, kFrom, {}},
        {"URL text in the host", QStringLiteral("evil.test/x?y@127.0.0.1\t25"), ok, kFrom, {}},
        {"attachment", server, ok, kFrom, QStringLiteral("/etc/hostname")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString r = SendMail(c.server, c.recipients, c.sender, QStringLiteral("s"),
                                   QStringLiteral("b"), c.files);
        // Each refusal must be a non-empty text with no part of the password and no character
        // below 0x20, so the text itself cannot carry a line break into a log or file.
        EXPECT_FALSE(r.isEmpty());
        EXPECT_FALSE(r.contains(QStringLiteral("s3")));
        for (const QChar ch : r) EXPECT_GE(ch.unicode(), 0x20);
    }
    // events() with no name returns every kind of event, so even a bare connection would be
    // caught.
    EXPECT_TRUE(peer.events().isEmpty()) << "nothing may reach the server";
}

// A POP login value with a line break would end the USER or PASS command and start another
// (DELE 1): such a value is refused before any connection, as a command is.
TEST(MailLayer, PopValuesWithControlCharactersNeverReachTheServer) {
    // With this option the peer also serves POP3 and announces its port.
    MailPeer peer({QStringLiteral("--pop")});
    ASSERT_TRUE(peer.ready());
    const QString server = peer.popServer();
    const QString user = QStringLiteral("kelvara");
    struct Case { const char* name; QString server, user, password; };
    const Case cases[] = {
        {"CRLF in the user", server, QStringLiteral("kelvara\r\nDELE 1"), kPassword},
        {"LF in the user", server, QStringLiteral("kelvara\nDELE 1"), kPassword},
        {"tab in the user", server, QStringLiteral("kel\tvara"), kPassword},
        {"CRLF in the password", server, user, kPassword + QStringLiteral("\r\nDELE 1")},
        {"NUL in the password", server, user, QStringLiteral("s3cr") + QChar(0) + QStringLiteral("et-Pw")},
        {"line break after the host", QStringLiteral("127.0.0.1\r\n\t") + server.section('\t', 1), user, kPassword},
    };
    const QString workFile = QDir(peer.dir()).filePath(QStringLiteral("temp.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // RcvMail reports its outcome both as the returned text and in the work file; on refusal
        // the two must be the same.
        const QString r = RcvMail(c.server, c.user, c.password, QStringLiteral("STAT"), workFile);
        EXPECT_FALSE(r.isEmpty());
        EXPECT_FALSE(r.contains(QStringLiteral("s3cr")));
        EXPECT_EQ(readCp932(workFile), r);
    }
    EXPECT_TRUE(peer.events().isEmpty()) << "nothing may reach the server";
    // The same peer then takes a clean login, so the refusals came from the layer's checks and not
    // from a broken server.
    EXPECT_EQ(RcvMail(server, user, kPassword, QStringLiteral("STAT"), workFile), QString());
}

// The checks a caller can make of a value before it is stored are the layer's own.
TEST(MailLayer, PortAndControlCharacterChecks) {
    // An empty text and one padded with blanks pass; 0 and 65536 lie outside 1 to 65535; a sign, a
    // trailing CRLF, fullwidth digits and leading zeros are refused even where the number would
    // fit.
    const std::pair<QString, bool> ports[] = {
        {QString(), true},  {QStringLiteral(" 25 "), true}, {QStringLiteral("1"), true}, {QStringLiteral("65535"), true},
        {QStringLiteral("0"), false}, {QStringLiteral("65536"), false}, {QStringLiteral("+25"), false},
        {QStringLiteral("25\r\n"), false}, {QStringLiteral("２５"), false}, {QStringLiteral("0000025"), false},
    };
    for (const auto& [port, usable] : ports) EXPECT_EQ(PortTextUsable(port), usable) << port.toStdString();
    EXPECT_FALSE(HasControlCharacter(QStringLiteral("山田 taro@example.test")));
    // Tab counts as a control character, as do NUL, CR, LF, the top of the C0 range, DEL and the
    // C1 character 0x85; kanji, blanks and an address do not.
    for (const char16_t c : {u'\0', u'\t', u'\r', u'\n', u'\x1f', u'\x7f', u'\x85'})
        EXPECT_TRUE(HasControlCharacter(QStringLiteral("a") + QChar(c))) << int(c);
}

// The background result and the POP work file name recipients and servers' answers: they are
// their owner's alone whatever the umask, also when an older file was readable by others.
TEST(MailLayer, ResultFilesAreTheOwnersAlone) {
    QTemporaryDir dir;
    // With umask 022 a new file would normally come out 0644; the files must still end up 0600.
    // The old mask is set back at the end.
    const mode_t umaskBefore = umask(022);
    const QString ok = QStringLiteral("bcc\ta@example.test");
    struct Case {
        const char* file;
        std::function<QString(const QString&)> write;  // refused without connecting
    } cases[] = {
        {"maillog.txt",
         [&](const QString& path) {
             // An empty host fails the checks at once, so each call writes its refusal without any
             // server and the file mode can be tested alone.
             return SendMailEx(path, QStringLiteral("\t25"), ok, kFrom, QStringLiteral("s"), QStringLiteral("b"), {});
         }},
        {"temp.txt",
         [&](const QString& path) {
             return RcvMail(QStringLiteral("\t110"), QStringLiteral("kelvara"), kPassword, QStringLiteral("STAT"), path);
         }},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.file);
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (existed ? ", readable by others before" : ", new"));
            QFile::remove(path);
            // A file left behind readable by others shows that the layer resets the mode instead
            // of keeping what it found.
            if (existed) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_TRUE(f.setPermissions(f.permissions() | QFileDevice::ReadOther));
            }
            const QString r = c.write(path);
            EXPECT_FALSE(r.isEmpty());
            // The file holds exactly the returned text, in CP932.
            EXPECT_EQ(readCp932(path), r);
            struct stat st {};
            ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
    }
    umask(umaskBefore);
}

// A server that accepts the connection and never says a word: the send gives up after the
// connect time-out (shortened here) and fails, without the password in the text.
TEST(MailLayer, SilentServerIsAFailureAfterTheTimeOut) {
    QTcpServer silent;  // the system accepts the connection; nobody ever answers on it
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // The first value is the shortened connect time-out; the defaults are put back right after the
    // call, before any expectation can fail.
    SetTimeouts(std::chrono::milliseconds(600), std::chrono::milliseconds(1500));
    QElapsedTimer t;
    t.start();
    const QString r = SendMail(QStringLiteral("127.0.0.1\t") + QString::number(silent.serverPort()),
                               QStringLiteral("bcc\ta@example.test"), kCramSender,
                               QStringLiteral("s"), QStringLiteral("b"), QString());
    const qint64 waited = t.elapsed();
    SetTimeouts(std::chrono::seconds(10), std::chrono::seconds(60));
    EXPECT_FALSE(r.isEmpty());
    EXPECT_FALSE(r.contains(kPassword));
    // At least 500 ms against a 600 ms time-out shows the layer really waited; under 5 s shows it
    // did not fall back to the longer defaults.
    EXPECT_GE(waited, 500) << "failed before the server had a chance: " << r.toStdString();
    EXPECT_LT(waited, 5000);
}

// STARTTLS is taken when offered, and a certificate nobody vouches for stops the mail.
TEST(MailLayer, StartTlsWithAnUntrustedCertificateIsRefused) {
    // With these options the peer offers STARTTLS with a self-signed certificate.
    MailPeer peer({QStringLiteral("--tls-cert"), QStringLiteral(KV_MAIL_FIXTURES "/selfsigned.crt"),
                   QStringLiteral("--tls-key"), QStringLiteral(KV_MAIL_FIXTURES "/selfsigned.key")});
    ASSERT_TRUE(peer.ready());
    const QString r = SendMail(peer.server(), QStringLiteral("bcc\ta@example.test"), kCramSender,
                               QStringLiteral("s"), QStringLiteral("b"), QString());
    EXPECT_FALSE(r.isEmpty());
    EXPECT_FALSE(r.contains(kPassword));
    // An EHLO event proves the connection was made, so the failure came from the certificate check
    // and not from connecting.
    EXPECT_FALSE(peer.events(QStringLiteral("smtp-ehlo")).isEmpty());
    EXPECT_TRUE(peer.events(QStringLiteral("auth")).isEmpty()) << "no login before TLS";
    EXPECT_TRUE(peer.events(QStringLiteral("message")).isEmpty());
}

// Background mode: the caller gets control back at once; the worker writes the outcome.
TEST(MailLayer, BackgroundModeReturnsAtOnceAndWritesTheResultFile) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    const QString resultFile = QDir(peer.dir()).filePath(QStringLiteral("maillog.txt"));

    QElapsedTimer t;
    t.start();
    // The server holds a mail to "slow…" for 1.5 s before it answers.
    EXPECT_EQ(SendMailEx(resultFile, peer.server(), QStringLiteral("bcc\tslow@example.test"),
                         kCramSender, QStringLiteral("一通目"), QStringLiteral("b"), QString()),
              QString());
    // Under 1 s although the server holds this mail 1.5 s: the call returns before the exchange is
    // over.
    EXPECT_LT(t.elapsed(), 1000);
    // A second call while the first is still running also returns at once; the subjects below show
    // both mails arrive in call order.
    EXPECT_EQ(SendMailEx(resultFile, peer.server(), QStringLiteral("bcc\tsecond@example.test"),
                         kCramSender, QStringLiteral("二通目"), QStringLiteral("b"), QString()),
              QString());
    EXPECT_LT(t.elapsed(), 1000);
    // Messages are read only after the background sends have finished, here within a limit of
    // 30000.
    ASSERT_TRUE(WaitForBackgroundMail(30000));
    const auto msgs = peer.messages();
    ASSERT_EQ(msgs.size(), 2);
    EXPECT_EQ(kptest::DecodeWords(parse(msgs[0]).header("Subject")), QStringLiteral("一通目"));
    EXPECT_EQ(kptest::DecodeWords(parse(msgs[1]).header("Subject")), QStringLiteral("二通目"));
    ASSERT_TRUE(QFile::exists(resultFile));
    EXPECT_EQ(QFile(resultFile).size(), 0) << "empty result file = sent";

    // A refusal by the server lands in the result file, in CP932, without the password.
    EXPECT_EQ(SendMailEx(resultFile, peer.server(), QStringLiteral("bcc\treject@example.test"),
                         kCramSender, QStringLiteral("s"), QStringLiteral("b"), QString()),
              QString());
    ASSERT_TRUE(WaitForBackgroundMail(30000));
    QString text = readCp932(resultFile);
    // The file carries the server's 550 together with the layer's own Japanese wording about mail.
    EXPECT_TRUE(text.contains(QStringLiteral("550"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("メール"))) << text.toStdString();
    EXPECT_FALSE(text.contains(kPassword));

    // Unusable arguments are answered at once and recorded as well.
    const QString r = SendMailEx(resultFile, peer.server(), QStringLiteral("bcc\t"), kCramSender,
                                 QStringLiteral("s"), QStringLiteral("b"), QString());
    EXPECT_FALSE(r.isEmpty());
    // A refusal by the checks is both returned at once and written to the file, and no third
    // message arrives.
    EXPECT_EQ(readCp932(resultFile), r);
    EXPECT_EQ(peer.messages().size(), 2);
}

// POP before SMTP: the POP login and STAT happen, and are over, before the SMTP session.
TEST(MailLayer, PopBeforeSmtp) {
    MailPeer peer({QStringLiteral("--pop")});
    ASSERT_TRUE(peer.ready());
    const QString workFile = QDir(peer.dir()).filePath(QStringLiteral("temp.txt"));
    EXPECT_EQ(RcvMail(peer.popServer(), QStringLiteral("kelvara"), kPassword,
                      QStringLiteral("STAT"), workFile),
              QString());
    EXPECT_EQ(SendMail(peer.server(), QStringLiteral("bcc\ta@example.test"), kFrom,
                       QStringLiteral("s"), QStringLiteral("b"), QString()),
              QString());

    // Builds the order of POP commands and SMTP milestones from the one shared log; CAPA is
    // skipped so the check holds whether the client asks for it or not.
    QStringList order;
    for (const QJsonObject& e : peer.events()) {
        const QString ev = e.value(QStringLiteral("ev")).toString();
        if (ev == QStringLiteral("pop")) {
            const QString cmd = e.value(QStringLiteral("cmd")).toString();
            if (cmd == QStringLiteral("CAPA")) continue;
            order << cmd;
            if (cmd == QStringLiteral("USER")) {
                EXPECT_EQ(e.value(QStringLiteral("arg")).toString(), QStringLiteral("kelvara"));
            }
            if (cmd == QStringLiteral("PASS")) {
                EXPECT_TRUE(e.value(QStringLiteral("ok")).toBool());
            }
        } else if (ev == QStringLiteral("smtp-ehlo") || ev == QStringLiteral("message")) {
            order << ev;
        }
    }
    // QUIT coming before smtp-ehlo shows that the POP session was closed before SMTP began.
    EXPECT_EQ(order, (QStringList{QStringLiteral("USER"), QStringLiteral("PASS"), QStringLiteral("STAT"),
                                  QStringLiteral("QUIT"), QStringLiteral("smtp-ehlo"),
                                  QStringLiteral("message")}));
    // The work file holds the server's answer to STAT, not the login dialogue.
    EXPECT_EQ(readCp932(workFile), QStringLiteral("+OK 2 47\r\n"));
}

TEST(MailLayer, PopLoginFailureIsReported) {
    MailPeer peer({QStringLiteral("--pop")});
    ASSERT_TRUE(peer.ready());
    const QString workFile = QDir(peer.dir()).filePath(QStringLiteral("temp.txt"));
    const QString r = RcvMail(peer.popServer(), QStringLiteral("kelvara"),
                              QStringLiteral("wrong-password"), QStringLiteral("STAT"), workFile);
    EXPECT_FALSE(r.isEmpty());
    EXPECT_FALSE(r.contains(QStringLiteral("wrong-password")));
    // Even a failed login leaves its text in the work file, and the password tried does not appear
    // in it.
    EXPECT_EQ(readCp932(workFile), r);
    // After a refused PASS, STAT must never be sent.
    bool statSent = false;
    for (const QJsonObject& e : peer.events(QStringLiteral("pop")))
        statSent |= e.value(QStringLiteral("cmd")).toString() == QStringLiteral("STAT");
    EXPECT_FALSE(statSent);
    // A command cannot smuggle a second one.
    EXPECT_FALSE(RcvMail(peer.popServer(), QStringLiteral("kelvara"), kPassword,
                         QStringLiteral("STAT\r\nDELE 1"), QString())
                     .isEmpty());
}
