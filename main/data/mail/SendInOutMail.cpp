#include "main/data/mail/SendInOutMail.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <stdexcept>
#include <thread>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/CommonFunction.h"
#include "main/data/mail/NoticeMailLayer.h"
#include "main/data/NoticeTemplate.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "platform/mail/mail.h"

namespace kp {

namespace {

NoticeMailLayer& Layer() {
    static NoticeMailLayer layer;
    return layer;
}

// Runs a network call on a thread of its own and waits for its answer. On the window thread the
// wait keeps timers and painting going but holds back keys and clicks (they arrive afterwards),
// so a silent server never freezes the door and no second pass starts meanwhile.
QString OffTheWindowThread(const std::function<QString()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return work();
    QString answer;
    QEventLoop wait;
    std::thread worker([&] {
        answer = work();
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    return answer;
}

QString CallSendMail(const QString& server, const QString& recipients, const QString& sender,
                     const QString& subject, const QString& body, const QString& files) {
    return OffTheWindowThread([&] {
        if (Layer().SendMail) return Layer().SendMail(server, recipients, sender, subject, body, files);
        return kv::mail::SendMail(server, recipients, sender, subject, body, files);
    });
}

// A failure found later by the background sender reaches the daily log on the window thread
// (the result file alone is overwritten by the next mail).
QString CallSendMailEx(const QString& resultFile, const QString& server, const QString& recipients,
                       const QString& sender, const QString& subject, const QString& body,
                       const QString& files, std::function<void(const QString&)> onFailure) {
    if (Layer().SendMailEx)
        return Layer().SendMailEx(resultFile, server, recipients, sender, subject, body, files);
    return kv::mail::SendMailEx(resultFile, server, recipients, sender, subject, body, files,
                                std::move(onFailure));
}

QString CallRcvMail(const QString& popServer, const QString& user, const QString& password,
                    const QString& command, const QString& resultFile) {
    return OffTheWindowThread([&] {
        if (Layer().RcvMail) return Layer().RcvMail(popServer, user, password, command, resultFile);
        return kv::mail::RcvMail(popServer, user, password, command, resultFile);
    });
}

// A field of the row by column name; a column the statement lacks reads as empty.
QString Field(const Rows& rows, size_t row, const char* name) {
    const int col = rows.column(QString::fromLatin1(name));
    return col < 0 ? QString() : NullToBlank(rows[row][static_cast<size_t>(col)]).toText();
}

// AUTH and AUTHMD5: a missing row counts as 0; a stored value that is no whole number (the
// empty text included) stops the notice.
long long WholeSetting(const Settings& s, const SettingDef& d) {
    if (!s.has(d)) return s.wholeOr(d);
    const auto n = s.whole(d);
    if (!n) throw std::runtime_error(std::string("MAIL/") + d.key2 + " is not a whole number");
    return *n;
}

// The daily log gets the reason, never the sender text (it carries the password). A server's
// answer may run over several lines; the log keeps one line per failure.
void LogFailure(const Value& personId, const Value& direction, const QString& reason) {
    QString line = LogTimePrefix() + QStringLiteral("入退室メール送信失敗 ID=") + personId.toText() +
                   QStringLiteral(" ") + direction.toText() + QStringLiteral(" ") + reason;
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    WriteLog(line);
}

}  // namespace

void SetNoticeMailLayer(NoticeMailLayer layer) { Layer() = std::move(layer); }

Value SendInOutMail(Database& db, const Value& personId, const Value& direction, const Value& stayText,
                    const Value& pointText, const QDateTime& at) {
    try {
        // One stamp for the whole notice, so {DATE} and {TIME} always agree.
        const QDateTime stamp = at.isNull() ? Now() : at;

        const Rows person = db.query(GetSQL(StmtPersonForMail, personId, Value::null()));
        QString name, name2, mail, mailSend, dept, title, bora;
        for (size_t i = 0; i < person.size(); ++i) {  // several rows: the last one counts
            name = Field(person, i, "Name");
            name2 = Field(person, i, "Name2");
            mail = Field(person, i, "Mail");
            mailSend = Field(person, i, "MailSend");
            dept = Field(person, i, "Dept");
            title = Field(person, i, "title");
            bora = Field(person, i, "bora");
        }
        if (mailSend != LabelText(182)) return Value(0);

        const Rows tmpl = db.query(GetSQL(StmtInformationRows, Value(dept), Value::null()));
        if (tmpl.empty()) return Value();
        QString subject, body;
        for (size_t i = 0; i < tmpl.size(); ++i) {
            if (Field(tmpl, i, "KEY1") != QLatin1String("INFORMATION")) continue;
            const QString key2 = Field(tmpl, i, "KEY2");
            if (key2 == QLatin1String("TITLE")) subject = Field(tmpl, i, "value1");
            else if (key2 == QLatin1String("HONBUN")) body = Field(tmpl, i, "value1");
        }

        NoticeValues v;
        v.in = direction.toText() == QLatin1String("I");
        v.name = NoticeDisplayName(name, title, bora == LabelText(184));
        v.name2 = name2;
        v.date = stamp.toString(QStringLiteral("yy/MM/dd"));
        v.time = stamp.toString(QStringLiteral("HH:mm"));
        v.word = LabelText(v.in ? 39 : 40);
        v.stay = stayText.toText();
        v.point = pointText.toText();
        subject = FillNoticeSubject(subject, v);
        body = FillNoticeBody(body, v);

        const Settings s = Settings::Load(db);
        using namespace setting;
        const QString server = NoticeServer(s.text(SmtpServer), s.text(SmtpPort));
        const QString popServer = NoticeServer(s.text(PopServer), s.text(PopPort));
        const QString recipients = NoticeRecipients(mail);
        const bool auth = WholeSetting(s, MailAuth) == 1;
        const bool cram = auth && WholeSetting(s, MailAuthMd5) == 1;
        const QString sender =
            NoticeSender(s.text(MailAddress), auth, s.text(MailAuthUser), s.text(MailAuthPassword), cram);
        const QString mailLogPath = QDir(ProgramFolder()).filePath(QStringLiteral("maillog.txt"));

        if (s.text(MailCertification) == QLatin1String("POP")) {
            // The send goes ahead whatever the POP login answered; a refusal is only noted.
            const QString pop = CallRcvMail(popServer, s.text(PopUser), s.text(PopPassword),
                                            QStringLiteral("STAT"),
                                            QDir(ProgramFolder()).filePath(QStringLiteral("temp.txt")));
            if (!pop.isEmpty()) LogFailure(personId, direction, QStringLiteral("POP: ") + pop);
        }

        const auto logLater = [personId, direction](const QString& reason) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app) return;
            QMetaObject::invokeMethod(app, [personId, direction, reason] { LogFailure(personId, direction, reason); },
                                      Qt::QueuedConnection);
        };
        const QString result =
            s.flag(MailBackground)
                ? CallSendMailEx(mailLogPath, server, recipients, sender, subject, body, QString(), logLater)
                : CallSendMail(server, recipients, sender, subject, body, QString());
        if (result.isEmpty()) return Value(0);
        LogFailure(personId, direction, result);
        return Value(result);
    } catch (const std::exception& e) {
        LogFailure(personId, direction, QString::fromUtf8(e.what()));
        return Value(-9);
    } catch (...) {
        LogFailure(personId, direction, QStringLiteral("-9"));
        return Value(-9);
    }
}

Value NoticeMailer::send(const QString& code, const QString& direction, const Value& stay, const Value& points) {
    return SendInOutMail(db_, Value(code), Value(direction), stay, points);
}

Value NoticeMailer::sendAt(const QString& code, const QString& direction, const Value& stay, const Value& points,
                           const QDateTime& at) {
    return SendInOutMail(db_, Value(code), Value(direction), stay, points, at);
}

}  // namespace kp
