/*
 * Extends the program fixture with notice-mail data. SetUp adds a title template and a body
 * template for department D1 and fills the MAIL settings for server, sender, SMTP login and POP
 * login. Helpers then insert people and further templates, delete settings, and read the day's
 * log. Templates carry brace placeholders that the notice code fills from the person and the
 * moment.
 */
#pragma once
// A program folder with people and notice templates, and helpers to set the MAIL rows.
#include <QDir>
#include <QFile>
#include <ostream>

#include "main/data/CommonFunction.h"
#include "main/data/mail/SendInOutMail.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "platform/text/cp932.h"
#include "tests/support/Fixture.h"
#include "main/data/RawSql.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kptest {

class NoticeFixture : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        // After a fatal failure in the base setup, no rows are written into a database that may
        // not be usable.
        if (HasFatalFailure()) return;
        // The installed template (value2 Null) serves people without a department.
        addTemplate(QStringLiteral("D1"), QStringLiteral("TITLE"), QStringLiteral("【{IO}】{NAME} {DATE} {TIME}"));
        addTemplate(QStringLiteral("D1"), QStringLiteral("HONBUN"),
                    QStringLiteral("{NAME}さんが{DATE} {TIME}に{IO}しました。{O:\n滞在 {STAY} 分 ポイント {POINT}:}"));
        setSetting("MAIL", "SMTPSERVER", "127.0.0.1");
        setSetting("MAIL", "ADDRESS", "station@kelvara.test");
        setSetting("MAIL", "AUTHUSER", "kelvara");
        setSetting("MAIL", "AUTHPASSWORD", "s3cr:et-Pw");
        setSetting("MAIL", "POPUSER", "kelvara");
        setSetting("MAIL", "POPPPASSWORD", "s3cr:et-Pw");
    }

    void addPerson(const QString& id, const QString& name, const QString& mail, bool wanted,
                   const QString& dept = QStringLiteral("D1"), const QString& title = QStringLiteral("様"),
                   const QString& bora = QString(), const QString& name2 = QString()) {
        // Empty strings become a typed Null QVariant, so the column holds NULL rather than an
        // empty text.
        auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s); };
        // MailSend receives one of two label texts, chosen by `wanted`; stamp is always 0.
        kp::RawSql(kp::Db()).execute(QStringLiteral("INSERT INTO personal (ID, Name, Name2, Mail, MailSend, Dept, title, bora, stamp) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                         {id, name, orNull(name2), orNull(mail), kp::LabelText(wanted ? 182 : 183), orNull(dept),
                          orNull(title), orNull(bora)});
    }

    // Every template goes under KEY1 INFORMATION, with the text in value1 and the department in
    // value2.
    void addTemplate(const QString& dept, const QString& key2, const QString& text) {
        kp::RawSql(kp::Db()).execute(QStringLiteral("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('INFORMATION', ?, ?, ?)"),
                         {key2, text, dept});
    }

    // Removes the row entirely, which is different from storing an empty value.
    void dropSetting(const QString& k1, const QString& k2) {
        kp::RawSql(kp::Db()).execute(QStringLiteral("DELETE FROM Ini WHERE KEY1 = ? AND KEY2 = ?"), {k1, k2});
    }

    QString readLog() const {
        // The file name follows the fixture's current time `now` as yyyyMMdd. The file is read as
        // CP932, and a missing file yields an empty string.
        QFile f(QDir(dir.path()).filePath(QStringLiteral("kelvara") + now.toString("yyyyMMdd") + ".log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return kv::text::fromCp932(f.readAll());
    }
};

}  // namespace kptest
