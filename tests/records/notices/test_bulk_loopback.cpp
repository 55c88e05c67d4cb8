// The bulk notice from the screen through the real mail layer to aiosmtpd on loopback.
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/mail/mail.h"
#include "tests/records/notices/NoticesFixture.h"
#include "tests/support/KeyDrive.h"
#include "tests/support/MailText.h"
#include "main/data/RawSql.h"

using namespace kp;

namespace {

QStringList Recipients(const QJsonObject& event) {
    QStringList out;
    for (const QJsonValue& v : event.value(QStringLiteral("rcpt_tos")).toArray()) out << v.toString();
    return out;
}

class BulkLoopback : public kptest::NoticesFixture {};

// The completion box when some were not mailed: how many, and where they are shown.
QString NotSentText(int people) {
    return MsgText(6) + QString::fromUtf8("\r\n%1人に送信できませんでした。「%2」の画面で「%3」の行を確認してください。")
                            .arg(people)
                            .arg(LabelText(230), LabelText(232));
}

// 52 chosen people go out as a mail of 51 and a mail of 1, every address in the envelope only;
// the rows that closed a mail turn light cyan, the rest keep the grid's colour.
TEST_F(BulkLoopback, FiftyTwoPeopleMakeTwoMails) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    point(peer);
    addPeople(52);
    open();
    ASSERT_EQ(form->List1->count(), 52);
    ASSERT_TRUE(sendToAll(QStringLiteral("【重要】明日の予定について"), QStringLiteral("保護者各位\n明日は休校です。")));

    const auto events = peer.events(QStringLiteral("message"));
    const auto raws = peer.messages();
    ASSERT_EQ(raws.size(), 2);
    EXPECT_EQ(Recipients(events[0]).size(), 51);
    EXPECT_EQ(Recipients(events[1]), QStringList{QStringLiteral("p52@example.test")});
    for (const QByteArray& raw : raws) {
        EXPECT_FALSE(kptest::MailHead(raw).contains("@example.test")) << kptest::MailHead(raw).constData();
        EXPECT_EQ(kptest::MailSubject(raw), QStringLiteral("【重要】明日の予定について"));
        EXPECT_EQ(kptest::MailBody(raw), QStringLiteral("保護者各位\r\n明日は休校です。"));
    }
    EXPECT_EQ(messages, QStringList{MsgText(6)});
    const FormStatus* status = form->StatusWindow();
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->MSFlexGrid1->rowCount(), 52);
    EXPECT_EQ(status->MSFlexGrid1->item(51, 1)->text(), QStringLiteral("p52@example.test"));
    for (int r = 0; r < 52; ++r)
        EXPECT_EQ(rowColour(r), r == 50 || r == 51 ? QStringLiteral("FFFF80") : QStringLiteral("none")) << r;
    EXPECT_TRUE(form->Command2->isEnabled());
    EXPECT_TRUE(status->Command1->isEnabled());
}

// Brackets in a name and a second name neither move the address nor reach another person;
// a placeholder gives each person a mail of their own.
TEST_F(BulkLoopback, BracketsInNamesKeepTheAddress) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    point(peer);
    addPerson("X1", "山田(太郎)[組]", "yamada@example.test;home@example.test", true, "D1", "様", QString(), "や)ま[だ");
    addPerson("X2", "佐藤", "sato@example.test", true, "D1");
    open();
    ASSERT_TRUE(sendToAll(QStringLiteral("{NAME}へ"), QStringLiteral("{NAME}({NAME2})")));
    const auto events = peer.events(QStringLiteral("message"));
    const auto raws = peer.messages();
    ASSERT_EQ(raws.size(), 2);
    QMap<QString, QString> bodyOf;
    for (int i = 0; i < 2; ++i) bodyOf[Recipients(events[i]).join(',')] = kptest::MailBody(raws[i]);
    EXPECT_EQ(bodyOf, (QMap<QString, QString>{{"yamada@example.test,home@example.test", "山田(太郎)[組]様(や)ま[だ)"},
                                               {"sato@example.test", "佐藤様()"}}));
    EXPECT_EQ(rowColour(0), QStringLiteral("FFFF80"));
    EXPECT_EQ(rowColour(1), QStringLiteral("FFFF80"));
}

// A refused mail (refused at its end) marks every person it carried and the run goes on.
TEST_F(BulkLoopback, RefusedMailMarksEveryRow) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    point(peer);
    addPerson("R1", "一", "ok1@example.test", true, "D1");
    addPerson("R2", "二", "bounce@example.test", true, "D1");
    addPerson("R3", "三", "ok3@example.test", true, "D1");
    addPeople(51, "D2", "q");
    open();
    ASSERT_EQ(form->List1->count(), 54);
    ASSERT_TRUE(sendToAll(QStringLiteral("件名"), QStringLiteral("本文")));
    // The first mail (R1..R3 and 48 of D2) was refused; the second (3 of D2) went out.
    ASSERT_EQ(peer.messages().size(), 1);
    for (int r = 0; r < 51; ++r) EXPECT_EQ(rowColour(r), QStringLiteral("FF")) << r;
    EXPECT_EQ(rowColour(51), QStringLiteral("none"));
    EXPECT_EQ(rowColour(53), QStringLiteral("FFFF80"));
    EXPECT_EQ(messages, QStringList{NotSentText(51)});
    EXPECT_TRUE(form->Command2->isEnabled());
    EXPECT_TRUE(form->StatusWindow()->Command1->isEnabled());
}

// One careless address or one recipient the server refuses stops nobody else's notice: the
// mail goes to everyone it can, lists written with "," or ";" are several recipients, and only
// the people not reached are marked and logged, each with the reason.
TEST_F(BulkLoopback, OnlyThePeopleNotReachedAreMarked) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    point(peer);
    addPerson("G1", "一", "ok1@example.test", true, "D1");
    addPerson("G2", "二", "a@b.test\r\nRCPT TO:<x@example.test>", true, "D1");
    addPerson("G3", "三", "reject@example.test", true, "D1");
    addPerson("G4", "四", "x@example.test, y@example.test", true, "D1");
    addPerson("G5", "五", "z@example.test; reject2@example.test", true, "D1");
    open();
    ASSERT_TRUE(sendToAll(QStringLiteral("件名"), QStringLiteral("本文")));
    const auto events = peer.events(QStringLiteral("message"));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(Recipients(events[0]), (QStringList{"ok1@example.test", "x@example.test", "y@example.test", "z@example.test"}));
    const QStringList colours{rowColour(0), rowColour(1), rowColour(2), rowColour(3), rowColour(4)};
    EXPECT_EQ(colours, (QStringList{"none", "FF", "FF", "none", "FFFF80"}));
    const QStringList lines =
        kptest::TodaysLog().split(QStringLiteral("\r\n")).filter(QString::fromUtf8("一斉通知メール送信失敗"));
    ASSERT_EQ(lines.size(), 2) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.filter(QString::fromUtf8("G2 二様: メールアドレスに改行が含まれています")).size() == 1)
        << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.filter(QString::fromUtf8("G3 三様: reject@example.test 550 5.1.1 No such user here")).size() == 1)
        << lines.join("\n").toStdString();
    EXPECT_EQ(messages, QStringList{NotSentText(2)});
}

// After the box the status window is the active one: Tab runs between its grid and its close
// button, and Esc closes it.
TEST_F(BulkLoopback, StatusWindowComesToTheFrontAndTakesTheKeyboard) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    point(peer);
    addPerson("K1", "一", "ok1@example.test", true, "D1");
    addPerson("K2", "二", "reject@example.test", true, "D1");
    open();
    ASSERT_TRUE(kptest::ShowActive(form.get()));
    ASSERT_TRUE(sendToAll(QStringLiteral("件名"), QStringLiteral("本文")));
    EXPECT_EQ(messages, QStringList{NotSentText(1)});
    QPointer<FormStatus> status = form->StatusWindow();
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(status));
    QTest::qWaitFor([&] { return kptest::Focused() == status->Command1; }, 5000);
    EXPECT_EQ(kptest::Focused(), status->Command1)
        << (kptest::Focused() ? kptest::Focused()->objectName().toStdString() : std::string("none"));
    kptest::Press(Qt::Key_Tab);
    EXPECT_EQ(kptest::Focused(), status->MSFlexGrid1);
    kptest::Press(Qt::Key_Tab);
    EXPECT_EQ(kptest::Focused(), status->Command1);
    kptest::Press(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(status.isNull() || !status->isVisible());
}

// While a slow server takes its time the window keeps handling events, and the run's buttons
// stay off until it ends.
TEST_F(BulkLoopback, WindowStaysResponsiveWhileSending) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    point(peer);
    addPerson("S1", "遅", "slow@example.test", true, "D1");
    addPerson("S2", "早", "fast@example.test", true, "D1");
    open();
    form->Text3->setText(QStringLiteral("{NAME}"));
    form->Text4->setPlainText(QStringLiteral("本文"));
    form->Command4->click();
    QSignalSpy done(form.get(), &FormInfo::sendFinished);
    QElapsedTimer clock;
    clock.start();
    form->Command2->click();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(form->Sending());
    EXPECT_FALSE(form->Command2->isEnabled());
    EXPECT_FALSE(form->StatusWindow()->Command1->isEnabled());
    form->StatusWindow()->close();
    EXPECT_TRUE(form->StatusWindow()->isVisible());
    bool ticked = false;
    QTimer::singleShot(50, [&] { ticked = ticked || done.isEmpty(); });
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(ticked);
    EXPECT_EQ(peer.messages().size(), 2);
    EXPECT_TRUE(form->Command2->isEnabled());
}

// Each refused mail leaves one line in the daily log naming the people it was for and the
// server's (or the mail layer's) reason, never the password, which every case logs in with: a
// refused recipient, a mail refused at its end, an address carrying a line break, a server
// nobody answers at and one that takes the connection and never says a word.
TEST_F(BulkLoopback, RefusedMailsAreLoggedWithTheirPeople) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    QTcpServer silent;  // the system takes the connection; nobody ever answers on it
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Short time-outs for this test alone, whatever way it ends.
    struct ShortTimeouts {
        ShortTimeouts() { kv::mail::SetTimeouts(std::chrono::milliseconds(600), std::chrono::milliseconds(1500)); }
        ~ShortTimeouts() { kv::mail::SetTimeouts(std::chrono::seconds(10), std::chrono::seconds(60)); }
    } shortTimeouts;
    const struct {
        const char* id;
        const char* name;
        const char* mail;
        QString port;     // empty: the peer's
        QString reason;   // what the line must say after the people
    } cases[] = {
        {"F1", "拒否", "reject@example.test", {}, QStringLiteral("550 5.1.1 No such user here")},
        {"F3", "本文拒否", "bounce@example.test", {}, QStringLiteral("550 5.7.1 Message refused by content policy")},
        {"F2", "改行", "a@example.test\r\nRCPT TO:<x@example.test>", {}, QString::fromUtf8("改行")},
        {"F4", "不在", "dead@example.test", QStringLiteral("1"), QStringLiteral("connect")},
        {"F5", "無言", "mute@example.test", QString::number(silent.serverPort()), QStringLiteral("timed out")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        point(peer);
        if (!c.port.isEmpty()) setSetting("MAIL", "SMTPPORT", c.port);
        setSetting("MAIL", "AUTH", "1");
        kp::RawSql(kp::Db()).execute("DELETE FROM personal");
        addPerson(QString::fromUtf8(c.id), QString::fromUtf8(c.name), QString::fromUtf8(c.mail), true, "D1");
        open();
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(sendToAll(QStringLiteral("件名"), QStringLiteral("本文")));
        // A silent server is given up after the time-outs, not after the server's patience.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(rowColour(0), QStringLiteral("FF"));
        const QString log = kptest::TodaysLog();
        const QStringList lines = log.split(QStringLiteral("\r\n")).filter(QString::fromUtf8("一斉通知メール送信失敗"));
        const QStringList mine = lines.filter(QString::fromUtf8(c.id) + QLatin1Char(' ') + QString::fromUtf8(c.name));
        ASSERT_EQ(mine.size(), 1) << log.toStdString();
        const QString reason = mine[0].section(QString::fromUtf8(c.name) + QStringLiteral("様: "), 1);
        EXPECT_TRUE(reason.contains(c.reason, Qt::CaseInsensitive)) << mine[0].toStdString();
        EXPECT_FALSE(log.contains(QString::fromLatin1(MailPeer::kPassword)));
    }
    // The refused mails never reached the peer; the login did, with the password.
    EXPECT_TRUE(peer.messages().isEmpty());
    EXPECT_FALSE(peer.events(QStringLiteral("refused-data")).isEmpty());
}

// In the background mode the layer takes the mail at once and the refusal comes after the run:
// it is logged then, with the people the mail was for.
TEST_F(BulkLoopback, BackgroundRefusalIsLoggedWhenItComes) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    point(peer);
    setSetting("MAIL", "HIDOUKI", "1");
    setSetting("MAIL", "AUTH", "1");
    addPerson("B1", "後送", "bounce@example.test", true, "D1");
    open();
    ASSERT_TRUE(sendToAll(QStringLiteral("件名"), QStringLiteral("本文")));
    form.reset();  // the screen may be gone by the time the server answers
    ASSERT_TRUE(kv::mail::WaitForBackgroundMail(30000));
    QTest::qWait(50);
    const QString log = kptest::TodaysLog();
    const QStringList mine = log.split(QStringLiteral("\r\n")).filter(QString::fromUtf8("一斉通知メール送信失敗 B1 後送様: "));
    ASSERT_EQ(mine.size(), 1) << log.toStdString();
    EXPECT_TRUE(mine[0].contains(QStringLiteral("550"))) << mine[0].toStdString();
    EXPECT_FALSE(log.contains(QString::fromLatin1(MailPeer::kPassword)));
}

// Closing the screen during a run asks; No keeps the run, Yes ends it after the mail under way
// without holding the window, then names who was not mailed and closes.
TEST_F(BulkLoopback, ClosingDuringARunAsksAndNamesWhoWasNotMailed) {
    MailPeer peer;
    ASSERT_TRUE(peer.ready());
    point(peer);
    addPerson("S1", "遅", "slow@example.test", true, "D1");
    addPerson("S2", "次", "next@example.test", true, "D1");
    addPerson("S3", "後", "last@example.test", true, "D1");
    open();
    form->show();
    form->Text3->setText(QStringLiteral("{NAME}"));
    form->Text4->setPlainText(QStringLiteral("本文"));
    form->Command4->click();
    QSignalSpy done(form.get(), &FormInfo::sendFinished);
    form->Command2->click();
    ASSERT_TRUE(form->Sending());
    // The slow mail is under way (its server answers after 1.5 s).
    QTest::qWait(600);

    answer = QMessageBox::No;
    EXPECT_FALSE(form->close());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("閉じますか"))) << messages[0].toStdString();
    EXPECT_TRUE(form->isVisible());

    answer = QMessageBox::Yes;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(form->close());
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(peer.messages().size(), 1);
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[2], QString::fromUtf8("送信を中止しました。次の人にはメールを送信していません。\r\n次様\r\n後様"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(readLog().contains(QString::fromUtf8("未送信: S2 次様, S3 後様"))) << readLog().toStdString();
    for (int r = 1; r < 3; ++r) EXPECT_EQ(rowColour(r), QStringLiteral("none")) << r;
}

}  // namespace
