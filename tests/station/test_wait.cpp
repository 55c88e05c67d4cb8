// A notice mail to a server that never answers: the station keeps its clock and paint going while
// the pass waits, starts no second pass, and reports the failure once the time-out has passed.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "main/station/FormInOut.h"
#include "main/station/Sound.h"
#include "platform/mail/mail.h"
#include "tests/data/mail/NoticeFixture.h"
#include "main/data/RawSql.h"

#include "tests/support/TestTime.h"

using namespace std::chrono_literals;

namespace {

// Accepts connections and then says nothing at all, or plays SMTP up to the end of DATA and
// then falls silent.
class UnansweringServer : public QObject {
public:
    explicit UnansweringServer(bool untilData) {
        server_.listen(QHostAddress::LocalHost);
        if (!untilData) return;
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                s->write("220 test ESMTP\r\n");
                connect(s, &QTcpSocket::readyRead, s, [s, this] {
                    while (s->canReadLine()) {
                        const QByteArray line = s->readLine().trimmed().toUpper();
                        if (inData_) continue;  // the message, and the final "." never answered
                        if (line.startsWith("EHLO") || line.startsWith("HELO")) s->write("250 test\r\n");
                        else if (line.startsWith("MAIL") || line.startsWith("RCPT")) s->write("250 ok\r\n");
                        else if (line.startsWith("DATA")) {
                            s->write("354 go ahead\r\n");
                            inData_ = true;
                            reachedData = true;
                        } else s->write("250 ok\r\n");
                    }
                });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    bool reachedData = false;

private:
    QTcpServer server_;
    bool inData_ = false;
};

struct Yes : kp::StationPrompts {
    bool CheckMsg(const QString&) override { return true; }
    std::optional<kp::Value> SelectTarget() override { return kp::Value(QStringLiteral("Study")); }
    std::optional<QString> SelectCMethod() override { return QStringLiteral("001"); }
    void ShowFull() override {}
};
struct Quiet : kp::SoundPlayer {
    void play(const QString&) override {}
};

class NoticeWait : public kptest::NoticeFixture {
protected:
    void SetUp() override {
        NoticeFixture::SetUp();
        // Shorter than the program's 10 s and 60 s, so a case costs about a second.
        kv::mail::SetTimeouts(700ms, 1200ms);
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D1', 'Sales', '')");
        addPerson("P1", "山田太郎", "parent@example.test", true);
        setSetting("INFORMATION", "MAIL", "1");
        setSetting("SYSTEM", "DIGITCHK", "1");
        setSetting("SYSTEM", "INTERVAL", "0");  // a second pass would close the stay at once
    }
    void TearDown() override {
        kv::mail::WaitForBackgroundMail(10000);
        kv::mail::SetTimeouts(10s, 60s);
        NoticeFixture::TearDown();
    }
    std::unique_ptr<kp::FormInOut> open(quint16 port) {
        setSetting("MAIL", "SMTPSERVER", "127.0.0.1");
        setSetting("MAIL", "SMTPPORT", QString::number(port));
        auto f = std::make_unique<kp::FormInOut>();
        f->setServices(&prompts, &sound, nullptr);  // the real notice mail
        f->Form_Load();
        return f;
    }
    Yes prompts;
    Quiet sound;
};

TEST_F(NoticeWait, TheWindowLivesWhileAPassWaitsForItsMail) {
    for (const bool untilData : {false, true}) {
        SCOPED_TRACE(untilData ? "stalls after DATA" : "silent from the start");
        kp::RawSql(kp::Db()).execute("DELETE FROM inout");
        messages.clear();
        UnansweringServer server(untilData);
        auto f = open(server.port());
        f->Timer1->setInterval(50);
        int ticks = 0;
        QObject::connect(f->Timer1, &QTimer::timeout, [&ticks] { ++ticks; });
        // During the wait a second pass asked for by a timer is refused.
        int passesDuring = -1;
        QTimer::singleShot(300, f.get(), [&] {
            f->Command2_Click();
            passesDuring = static_cast<int>(kp::RawSql(kp::Db()).query("SELECT * FROM inout WHERE out_date IS NULL").size());
        });
        f->Text1->setText("P1");
        QElapsedTimer t;
        t.start();
        f->Command2->click();
        const qint64 waited = t.elapsed();
        EXPECT_GE(waited, 600);
        EXPECT_LT(waited, 8000);
        EXPECT_GE(ticks, 6) << "the clock stood still while the mail waited";
        EXPECT_EQ(passesDuring, 1);  // the entry only, still open
        EXPECT_EQ(messages, QStringList{kp::MsgText(8)});
        EXPECT_EQ(f->Text1->text(), "");
        EXPECT_EQ(server.reachedData, untilData);
        EXPECT_TRUE(f->Command2->isEnabled());
    }
}

// In the background mode the pass returns at once; a failure found later reaches the daily log.
TEST_F(NoticeWait, BackgroundFailureReachesTheDailyLog) {
    setSetting("MAIL", "HIDOUKI", "1");
    UnansweringServer server(true);
    auto f = open(server.port());
    f->Text1->setText("P1");
    QElapsedTimer t;
    t.start();
    f->Command2->click();
    EXPECT_LT(t.elapsed(), 500);
    EXPECT_TRUE(messages.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(readLog().contains(QStringLiteral("入退室メール送信失敗 ID=P1 I")), testsupport::waitMs(8000));
    EXPECT_TRUE(server.reachedData);
    EXPECT_FALSE(readLog().contains(QStringLiteral("s3cr:et-Pw")));
}

}  // namespace
