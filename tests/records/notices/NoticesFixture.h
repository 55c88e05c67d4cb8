#pragma once
// A program folder with two departments (D1 with the station's templates, D2 without), people,
// and the screen and loopback helpers of the notice tests.
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include "main/data/Session.h"
#include "main/records/notices/FormInfo.h"
#include "main/records/notices/FormStatus.h"
#include "tests/platform/mail/mail_peer.h"
#include "tests/data/mail/NoticeFixture.h"
#include "main/data/RawSql.h"

namespace kptest {

class NoticesFixture : public NoticeFixture {
protected:
    void SetUp() override {
        NoticeFixture::SetUp();
        if (HasFatalFailure()) return;
        for (auto [code, name] : {std::pair{"D1", "一組"}, {"D2", "二組"}})
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'DEPT', ?, ?)",
                             {QString::fromUtf8(code), QString::fromUtf8(name)});
        login(QString::fromLatin1(kAdmin));
    }
    void TearDown() override {
        form.reset();
        NoticeFixture::TearDown();
    }

    void login(const QString& code) { kp::Session().LoginCode = code; }
    void addOperator(const QString& code, const QStringList& depts) {
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', ?, ?)",
                         {code, QString(20, QLatin1Char('1'))});
        for (const QString& d : depts)
            kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('DEPT', ?, ?, '')", {code, d});
    }
    // n people P001.. of a department, each with one address p<n>@example.test.
    void addPeople(int n, const QString& dept = QStringLiteral("D1"), const QString& prefix = QStringLiteral("p")) {
        kp::Transaction tx(kp::Db());
        for (int i = 1; i <= n; ++i) {
            const QString id = prefix.toUpper() + QString::number(i).rightJustified(3, QLatin1Char('0'));
            addPerson(id, QStringLiteral("生徒%1").arg(i), prefix + QString::number(i) + QStringLiteral("@example.test"),
                      true, dept);
        }
        tx.commit();
    }
    void point(const MailPeer& peer) {
        const QStringList smtp = peer.server().split('\t');
        setSetting("MAIL", "SMTPSERVER", smtp[0]);
        setSetting("MAIL", "SMTPPORT", smtp[1]);
    }

    void open() { form = std::make_unique<kp::FormInfo>(); }
    // Types the notice, chooses everyone listed, sends and waits for the run to end.
    bool sendToAll(const QString& subject, const QString& body, int timeoutMs = 30000) {
        form->Text3->setText(subject);
        form->Text4->setPlainText(body);
        form->Command4->click();
        QSignalSpy done(form.get(), &kp::FormInfo::sendFinished);
        form->Command2->click();
        return done.count() > 0 || done.wait(timeoutMs);
    }
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < form->List1->count(); ++i) out << form->List1->item(i)->text();
        return out;
    }
    // The colour number of a status row ("none" while it keeps the grid's colour).
    QString rowColour(int row) const {
        const QTableWidgetItem* item = form->StatusWindow()->MSFlexGrid1->item(row, 0);
        const QBrush b = item ? item->background() : QBrush();
        if (b.style() == Qt::NoBrush) return QStringLiteral("none");
        const QColor c = b.color();
        return QString::number((c.blue() << 16) | (c.green() << 8) | c.red(), 16).toUpper();
    }

    std::unique_ptr<kp::FormInfo> form;
};

}  // namespace kptest
