// SendInOutMail through the real mail layer to aiosmtpd (and our POP3 responder) on loopback.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "platform/mail/mail.h"
#include "tests/platform/mail/mail_peer.h"
#include "tests/data/mail/NoticeFixture.h"
#include "tests/support/MailText.h"

using namespace kp;

namespace {

QStringList Strings(const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& x : v.toArray()) out.append(x.toString());
    return out;
}

class NoticeLoopback : public kptest::NoticeFixture {
protected:
    void point(const MailPeer& peer) {
        const QStringList smtp = peer.server().split('\t');
        setSetting("MAIL", "SMTPSERVER", smtp[0]);
        setSetting("MAIL", "SMTPPORT", smtp[1]);
        const QStringList pop = peer.popServer().split('\t');
        setSetting("MAIL", "POPSERVER", pop[0]);
        setSetting("MAIL", "POPPORT", pop[1]);
    }
};

bool IsZero(const Value& v) { return v.isNumber() && v.toNumber() == 0; }

}  // namespace

// The IN and OUT notices of one person with CRAM-MD5: blind copies only, Japanese subject.
TEST_F(NoticeLoopback, InAndOutNoticesWithCramMd5) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    point(peer);
    setSetting("MAIL", "AUTH", "1");
    setSetting("MAIL", "AUTHMD5", "1");
    addPerson("P1", "山田太郎", "parent@example.test; teacher@example.test", true);
    setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0)));

    EXPECT_TRUE(IsZero(SendInOutMail(kp::Db(), Value("P1"), Value("I"), Value(QString()), Value(QString()))));
    setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 40, 0)));
    EXPECT_TRUE(IsZero(SendInOutMail(kp::Db(), Value("P1"), Value("O"), Value(95), Value(3))));

    const auto auths = peer.events(QStringLiteral("auth"));
    ASSERT_EQ(auths.size(), 2);
    for (const auto& a : auths) {
        EXPECT_EQ(a.value("mechanism").toString(), QStringLiteral("CRAM-MD5"));
        EXPECT_TRUE(a.value("ok").toBool());
    }
    const auto events = peer.events(QStringLiteral("message"));
    const auto raws = peer.messages();
    ASSERT_EQ(raws.size(), 2);
    const QStringList subjects = {QStringLiteral("【入室】山田太郎様 26/12/14 09:05"),
                                  QStringLiteral("【退室】山田太郎様 26/12/14 10:40")};
    const QStringList bodies = {QStringLiteral("山田太郎様さんが26/12/14 09:05に入室しました。"),
                                QStringLiteral("山田太郎様さんが26/12/14 10:40に退室しました。\r\n滞在 95 分 ポイント 3")};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].value("mail_from").toString(), QStringLiteral("station@kelvara.test"));
        EXPECT_EQ(Strings(events[i].value("rcpt_tos")),
                  (QStringList{QStringLiteral("parent@example.test"), QStringLiteral("teacher@example.test")}));
        const QByteArray& raw = raws[i];
        const QByteArray head = raw.left(raw.indexOf("\r\n\r\n"));
        EXPECT_FALSE(head.contains("parent@")) << head.constData();
        EXPECT_FALSE(head.contains("teacher@")) << head.constData();
        EXPECT_EQ(kptest::MailSubject(raw), subjects[i]);
        EXPECT_EQ(kptest::MailBody(raw), bodies[i]);
        EXPECT_FALSE(raw.contains("s3cr:et-Pw"));
    }
    EXPECT_FALSE(readLog().contains(QStringLiteral("s3cr:et-Pw")));
}

// Names and templates reach the Subject only encoded; a line break in them starts no header.
// An address that would break the envelope is refused as the failure result, and logged.
TEST_F(NoticeLoopback, HostileFieldsAreContained) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    point(peer);
    addPerson("P1", "太郎\r\nBcc: evil@example.test", "a@example.test", true);
    EXPECT_TRUE(IsZero(SendInOutMail(kp::Db(), Value("P1"), Value("I"), Value(QString()), Value(QString()))));
    const auto raws = peer.messages();
    ASSERT_EQ(raws.size(), 1);
    const QByteArray head = raws[0].left(raws[0].indexOf("\r\n\r\n"));
    EXPECT_FALSE(head.contains("evil@")) << head.constData();
    EXPECT_TRUE(kptest::MailSubject(raws[0]).contains(QStringLiteral("太郎\r\nBcc: evil@example.test")));

    const struct {
        const char* id;
        const char* mail;
    } bad[] = {{"B1", "a@example.test\r\nRCPT TO:<evil@example.test>"},
               {"B2", "Someone <a@example.test>"},
               {"B3", "a@example.test\x01"},
               {"B4", ""}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.id);
        addPerson(b.id, "X", QString::fromLatin1(b.mail), true);
        for (const char* hidouki : {"0", "1"}) {
            setSetting("MAIL", "HIDOUKI", hidouki);
            const Value r = SendInOutMail(kp::Db(), Value(b.id), Value("I"), Value(QString()), Value(QString()));
            EXPECT_TRUE(r.isText() && !r.toText().isEmpty()) << "HIDOUKI " << hidouki;
            EXPECT_FALSE(InOutMailSucceeded(r));
        }
    }
    ASSERT_TRUE(kv::mail::WaitForBackgroundMail(10000));
    EXPECT_EQ(peer.messages().size(), 1);
    EXPECT_TRUE(readLog().contains(QStringLiteral("B2")));
}

// POP before SMTP: the POP login and STAT are over before the SMTP session begins.
TEST_F(NoticeLoopback, PopBeforeSmtp) {
    MailPeer peer({QStringLiteral("--pop")});
    ASSERT_TRUE(peer.ready());
    point(peer);
    setSetting("MAIL", "CERTIFICATION", "POP");
    addPerson("P1", "山田太郎", "parent@example.test", true);
    EXPECT_TRUE(IsZero(SendInOutMail(kp::Db(), Value("P1"), Value("I"), Value(QString()), Value(QString()))));

    QStringList order;
    for (const QJsonObject& e : peer.events()) {
        const QString ev = e.value("ev").toString();
        if (ev == QStringLiteral("pop")) {
            const QString cmd = e.value("cmd").toString();
            if (cmd == QStringLiteral("CAPA")) continue;
            order << cmd;
            if (cmd == QStringLiteral("PASS")) EXPECT_TRUE(e.value("ok").toBool());
        } else if (ev == QStringLiteral("smtp-ehlo") || ev == QStringLiteral("message")) {
            order << ev;
        }
    }
    EXPECT_EQ(order, (QStringList{"USER", "PASS", "STAT", "QUIT", "smtp-ehlo", "message"}));

    // In lower case it is not a POP login.
    setSetting("MAIL", "CERTIFICATION", "pop");
    EXPECT_TRUE(IsZero(SendInOutMail(kp::Db(), Value("P1"), Value("O"), Value(1), Value(0))));
    EXPECT_EQ(peer.events(QStringLiteral("pop-connect")).size(), 1);
    EXPECT_EQ(peer.messages().size(), 2);
}

// A POP user stored with a line break (by an outside tool through the data source) would make a
// second POP command: the POP login is refused before it connects, the daily log says why, and
// the notice still goes out.
TEST_F(NoticeLoopback, APopUserWithALineBreakNeverReachesThePopServer) {
    MailPeer peer({QStringLiteral("--pop")});
    ASSERT_TRUE(peer.ready());
    point(peer);
    setSetting("MAIL", "CERTIFICATION", "POP");
    setSetting("MAIL", "POPUSER", "kelvara\r\nDELE 1");
    addPerson("P1", "山田太郎", "parent@example.test", true);
    EXPECT_TRUE(IsZero(SendInOutMail(kp::Db(), Value("P1"), Value("I"), Value(QString()), Value(QString()))));
    EXPECT_TRUE(peer.events(QStringLiteral("pop-connect")).isEmpty());
    EXPECT_TRUE(peer.events(QStringLiteral("pop")).isEmpty());
    EXPECT_EQ(peer.messages().size(), 1);
    const QString log = readLog();
    EXPECT_TRUE(log.contains(QStringLiteral("POP のユーザー名に改行や制御文字が含まれています"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("s3cr:et-Pw")));
}

// Background mode: the call returns at once, the outcome lands in maillog.txt.
TEST_F(NoticeLoopback, BackgroundModeWritesTheResultFile) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    point(peer);
    setSetting("MAIL", "HIDOUKI", "1");
    setSetting("MAIL", "AUTH", "1");
    setSetting("MAIL", "AUTHMD5", "1");
    addPerson("P1", "山田太郎", "parent@example.test", true);
    addPerson("P2", "拒否", "reject@example.test", true);
    EXPECT_TRUE(IsZero(SendInOutMail(kp::Db(), Value("P1"), Value("I"), Value(QString()), Value(QString()))));
    ASSERT_TRUE(kv::mail::WaitForBackgroundMail(30000));
    const QString resultFile = QDir(dir.path()).filePath("maillog.txt");
    ASSERT_TRUE(QFile::exists(resultFile));
    EXPECT_EQ(QFile(resultFile).size(), 0);
    EXPECT_EQ(peer.messages().size(), 1);

    // A refusal after the call returned is only in the result file, without the password.
    EXPECT_TRUE(IsZero(SendInOutMail(kp::Db(), Value("P2"), Value("I"), Value(QString()), Value(QString()))));
    ASSERT_TRUE(kv::mail::WaitForBackgroundMail(30000));
    QFile f(resultFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = kv::text::fromCp932(f.readAll());
    EXPECT_TRUE(text.contains("550")) << text.toStdString();
    EXPECT_FALSE(text.contains("s3cr:et-Pw"));
}
