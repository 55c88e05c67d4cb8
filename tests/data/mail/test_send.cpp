// SendInOutMail with the mail layer replaced by a recorder: what it hands over, and its results.
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <optional>

#include "main/data/mail/NoticeMailLayer.h"
#include "tests/data/mail/NoticeFixture.h"
#include "main/data/RawSql.h"

using namespace kp;

namespace {

struct Call {
    QString fn;  // "SendMail", "SendMailEx" or "RcvMail"
    QStringList args;
};

class SendInOutMailTest : public kptest::NoticeFixture {
protected:
    void SetUp() override {
        NoticeFixture::SetUp();
        NoticeMailLayer fake;
        fake.SendMail = [this](const QString& a, const QString& b, const QString& c, const QString& d,
                               const QString& e, const QString& f) {
            calls.push_back({"SendMail", {a, b, c, d, e, f}});
            return answer;
        };
        fake.SendMailEx = [this](const QString& r, const QString& a, const QString& b, const QString& c,
                                 const QString& d, const QString& e, const QString& f) {
            calls.push_back({"SendMailEx", {r, a, b, c, d, e, f}});
            return answer;
        };
        fake.RcvMail = [this](const QString& a, const QString& b, const QString& c, const QString& d,
                              const QString& e) {
            calls.push_back({"RcvMail", {a, b, c, d, e}});
            return popAnswer;
        };
        SetNoticeMailLayer(fake);
        addPerson("P1", "山田太郎", "parent@example.test; teacher@example.test", true);
    }
    void TearDown() override {
        SetNoticeMailLayer({});
        NoticeFixture::TearDown();
    }

    Value send(const QString& id = "P1", const QString& dir = "I", const Value& stay = Value(QString()),
               const Value& point = Value(QString())) {
        return SendInOutMail(kp::Db(), Value(id), Value(dir), stay, point);
    }
    std::optional<Call> last(const QString& fn) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->fn == fn) return *it;
        return std::nullopt;
    }

    std::vector<Call> calls;
    QString answer;     // what the fake SendMail/SendMailEx answer
    QString popAnswer;  // what the fake RcvMail answers
};

bool IsZero(const Value& v) { return v.isNumber() && v.toNumber() == 0; }

}  // namespace

// The texts handed over for an entry and an exit of a person with a department template.
TEST_F(SendInOutMailTest, HandsTheFilledNoticeToSendMail) {
    setSetting("MAIL", "SMTPPORT", "2525");
    setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 30)));
    EXPECT_TRUE(IsZero(send("P1", "I")));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].fn, "SendMail");
    EXPECT_EQ(calls[0].args, (QStringList{"127.0.0.1\t2525", "bcc\tparent@example.test\t teacher@example.test",
                                          "station@kelvara.test", "【入室】山田太郎様 26/12/14 09:05",
                                          "山田太郎様さんが26/12/14 09:05に入室しました。", QString()}));

    calls.clear();
    EXPECT_TRUE(IsZero(send("P1", "X", Value(95.5), Value(3))));  // anything but "I" is an exit
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[3], "【退室】山田太郎様 26/12/14 09:05");
    EXPECT_EQ(calls[0].args[4], "山田太郎様さんが26/12/14 09:05に退室しました。\n滞在 95.5 分 ポイント 3");
}

// The department picks the template: people without one get the installed rows (value2 Null);
// the title goes before the name when bora asks for it.
TEST_F(SendInOutMailTest, TemplateOfTheDepartment) {
    addPerson("P2", "佐藤", "p2@example.test", true, QString(), "先生", LabelText(184));
    EXPECT_TRUE(IsZero(send("P2", "I")));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[3], "入室: 先生佐藤");

    // Rows of a department but neither TITLE nor HONBUN still count as its template.
    addPerson("P3", "鈴木", "p3@example.test", true, "D3");
    addTemplate("D3", "OTHER", "x");
    calls.clear();
    EXPECT_TRUE(IsZero(send("P3", "I")));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[3], QString());
    EXPECT_EQ(calls[0].args[4], QString());
}

// One clock reading per notice: a clock passing midnight between reads cannot split date and time.
TEST_F(SendInOutMailTest, DateAndTimeFromOneStamp) {
    addTemplate("D2", "TITLE", "{DATE} {TIME}");
    addTemplate("D2", "HONBUN", "{DATE} {TIME}");
    addPerson("P4", "伊藤", "p4@example.test", true, "D2");
    QDateTime t(QDate(2026, 12, 14), QTime(23, 59, 59));
    SetClock([&t] {
        const QDateTime r = t;
        t = t.addSecs(1);
        return r;
    });
    EXPECT_TRUE(IsZero(send("P4", "I")));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[3], "26/12/14 23:59");
    EXPECT_EQ(calls[0].args[4], "26/12/14 23:59");
}

// A stay entered by hand tells its own entry or exit, not the moment it was entered.
TEST_F(SendInOutMailTest, DateAndTimeOfAGivenStay) {
    addTemplate("D2", "TITLE", "{DATE} {TIME}");
    addTemplate("D2", "HONBUN", "{DATE} {TIME}");
    addPerson("P4", "伊藤", "p4@example.test", true, "D2");
    SetClock([] { return QDateTime(QDate(2026, 12, 15), QTime(0, 9)); });
    kp::NoticeMailer mailer(kp::Db());
    EXPECT_TRUE(IsZero(mailer.sendAt("P4", "O", Value(45), Value(1), QDateTime(QDate(2026, 12, 15), QTime(0, 45)))));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[3], "26/12/15 00:45");
    EXPECT_EQ(calls[0].args[4], "26/12/15 00:45");
}

// The MAIL rows as stored, and what reaches the layer.
TEST_F(SendInOutMailTest, MailSettings) {
    struct Case {
        const char* what;
        QList<QPair<QString, std::optional<QString>>> rows;  // nullopt: no row
        QString fn;      // the send function called; empty: none
        QString sender;  // expected sender text
        bool pop;        // RcvMail called first
        bool failed;     // result -9
    };
    const QString addr = "station@kelvara.test";
    const QString plain = addr + "\tkelvara\ts3cr:et-Pw\t";
    const QString cram = plain + "CRAM-MD5";
    const std::vector<Case> cases = {
        {"installed rows", {}, "SendMail", addr, false, false},
        {"AUTH 1", {{"AUTH", "1"}}, "SendMail", plain, false, false},
        {"AUTH 1, AUTHMD5 1", {{"AUTH", "1"}, {"AUTHMD5", "1"}}, "SendMail", cram, false, false},
        {"AUTH 0, AUTHMD5 1", {{"AUTH", "0"}, {"AUTHMD5", "1"}}, "SendMail", addr, false, false},
        {"AUTH 2", {{"AUTH", "2"}}, "SendMail", addr, false, false},
        {"AUTH without a row", {{"AUTH", std::nullopt}, {"AUTHMD5", "1"}}, "SendMail", addr, false, false},
        {"AUTH empty", {{"AUTH", ""}}, "", "", false, true},
        {"AUTH not a number", {{"AUTH", "yes"}}, "", "", false, true},
        {"AUTHMD5 empty with AUTH 1", {{"AUTH", "1"}, {"AUTHMD5", ""}}, "", "", false, true},
        {"AUTHMD5 empty with AUTH 0", {{"AUTH", "0"}, {"AUTHMD5", ""}}, "SendMail", addr, false, false},
        {"AUTHMD5 without a row", {{"AUTH", "1"}, {"AUTHMD5", std::nullopt}}, "SendMail", plain, false, false},
        {"CERTIFICATION POP", {{"CERTIFICATION", "POP"}}, "SendMail", addr, true, false},
        {"CERTIFICATION pop", {{"CERTIFICATION", "pop"}}, "SendMail", addr, false, false},
        {"CERTIFICATION without a row", {{"CERTIFICATION", std::nullopt}}, "SendMail", addr, false, false},
        {"HIDOUKI 1", {{"HIDOUKI", "1"}}, "SendMailEx", addr, false, false},
        {"HIDOUKI 0", {{"HIDOUKI", "0"}}, "SendMail", addr, false, false},
        {"HIDOUKI blank 1", {{"HIDOUKI", " 1"}}, "SendMail", addr, false, false},
        {"HIDOUKI empty", {{"HIDOUKI", ""}}, "SendMail", addr, false, false},
        {"POP and HIDOUKI with CRAM-MD5", {{"CERTIFICATION", "POP"}, {"HIDOUKI", "1"}, {"AUTH", "1"}, {"AUTHMD5", "1"}},
         "SendMailEx", cram, true, false},
    };
    const QString folder = dir.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* k : {"AUTH", "AUTHMD5", "CERTIFICATION", "HIDOUKI"}) dropSetting("MAIL", k);
        setSetting("MAIL", "AUTH", "0");
        setSetting("MAIL", "AUTHMD5", "0");
        setSetting("MAIL", "CERTIFICATION", "-");
        for (const auto& [k, v] : c.rows) {
            if (v) setSetting("MAIL", k, *v);
            else dropSetting("MAIL", k);
        }
        setSetting("MAIL", "POPSERVER", "pop.test");
        setSetting("MAIL", "POPPORT", "1110");
        calls.clear();

        const Value r = send();
        if (c.failed) {
            EXPECT_TRUE(r.isNumber() && r.toNumber() == -9) << r.toText().toStdString();
            EXPECT_TRUE(calls.empty());
            continue;
        }
        EXPECT_TRUE(IsZero(r));
        ASSERT_EQ(calls.size(), c.pop ? 2u : 1u);
        if (c.pop) {
            EXPECT_EQ(calls[0].fn, "RcvMail");
            EXPECT_EQ(calls[0].args, (QStringList{"pop.test\t1110", "kelvara", "s3cr:et-Pw", "STAT",
                                                  QDir(folder).filePath("temp.txt")}));
        }
        const Call& s = calls.back();
        EXPECT_EQ(s.fn, c.fn);
        const QStringList args = s.fn == "SendMailEx" ? s.args.mid(1) : s.args;
        if (s.fn == "SendMailEx") EXPECT_EQ(s.args[0], QDir(folder).filePath("maillog.txt"));
        EXPECT_EQ(args.value(2), c.sender);
    }
}

TEST_F(SendInOutMailTest, NothingToSend) {
    addPerson("N1", "田中", "n1@example.test", false);
    EXPECT_TRUE(IsZero(send("N1", "I"))) << "mail not wanted";
    EXPECT_TRUE(IsZero(send("NOBODY", "I"))) << "no such person";
    addPerson("N2", "高橋", "n2@example.test", true, "D9");
    const Value none = send("N2", "O");
    EXPECT_TRUE(none.isEmpty()) << "no template: " << none.toText().toStdString();
    EXPECT_TRUE(InOutMailSucceeded(none));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(readLog(), QString());
}

// A refusal comes back unchanged as the text, even one reading "0", and goes to the daily log
// without the passwords; a POP refusal is only noted and the mail is still sent.
TEST_F(SendInOutMailTest, FailuresAreReturnedAndLogged) {
    setSetting("MAIL", "AUTH", "1");
    setSetting("MAIL", "CERTIFICATION", "POP");
    popAnswer = "POPログイン失敗: -ERR invalid login";
    answer = "メール送信失敗\r\n550 5.1.1 No such user here";
    const Value r = send();
    EXPECT_TRUE(r.isText());
    EXPECT_EQ(r.toText(), answer);
    EXPECT_FALSE(InOutMailSucceeded(r));
    ASSERT_EQ(calls.size(), 2u);

    answer = "0";
    const Value zero = send();
    EXPECT_TRUE(zero.isText());
    EXPECT_FALSE(InOutMailSucceeded(zero));

    const QString log = readLog();
    // One log line per failure, even for an answer of several lines.
    const QStringList lines = log.split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter("550 5.1.1").size(), 1) << log.toStdString();
    EXPECT_TRUE(lines.filter("550 5.1.1").value(0).contains("メール送信失敗")) << log.toStdString();
    EXPECT_TRUE(log.contains("-ERR invalid login")) << log.toStdString();
    EXPECT_TRUE(log.contains("P1"));
    EXPECT_FALSE(log.contains("s3cr:et-Pw")) << log.toStdString();
}

TEST_F(SendInOutMailTest, DatabaseFailureIsMinusNine) {
    kp::RawSql(Db()).execute("DROP TABLE personal");
    const Value r = send();
    EXPECT_TRUE(r.isNumber() && r.toNumber() == -9);
    EXPECT_FALSE(InOutMailSucceeded(r));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(readLog().contains("入退室メール送信失敗")) << readLog().toStdString();
}

// A template repeating a long name would make a notice of megabytes while the door waits: the
// notice is refused at once, nothing is sent, and the log says why.
TEST_F(SendInOutMailTest, ANoticeBeyondItsLimitIsNotSentAndIsLogged) {
    addPerson("P2", QString(10000, QChar(0x5C71)), "parent@example.test", true, "D2");
    addTemplate("D2", "TITLE", "{NAME}");
    addTemplate("D2", "HONBUN", QString("{NAME}").repeated(1000));
    QElapsedTimer t;
    t.start();
    const Value r = send("P2", "O", Value(30), Value(1));
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(r.isNumber() && r.toNumber() == -9);
    EXPECT_TRUE(calls.empty());
    const QStringList lines = readLog().split("\r\n").filter("P2");
    ASSERT_EQ(lines.size(), 1) << readLog().toStdString();
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8("入退室メール送信失敗"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8("上限の 100000 文字を超えます"))) << lines[0].toStdString();
}
