// A pass typed at the door while another instance imports a long file of stays. The import
// holds the write lock for one short step at a time, so the pass waits a step at most and is
// recorded, and the import is still whole.
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "main/data/Settings.h"
#include "main/station/FormInOut.h"
#include "tests/station/StationFixture.h"
#include "main/data/RawSql.h"

namespace {

class StationBesideImport : public kstest::StationFixture {
protected:
    static constexpr int kPeople = 200;
    static constexpr int kStays = 100000;

    void SetUp() override {
        StationFixture::SetUp();
        setSetting("TARGET", "00001", "Study");
        setSetting("STAMP", "TIME", "60");
        addPerson("P1", "Taro");
        kp::Transaction tx(kp::Db());
        for (int p = 0; p < kPeople; ++p) addPerson(QStringLiteral("I%1").arg(p, 3, 10, QLatin1Char('0')), "Imported");
        tx.commit();
        QByteArray file;
        const QDateTime first(QDate(2015, 1, 1), QTime(8, 0));  // every stay long past: none begins after now
        for (int s = 0; s < kStays; ++s) {
            const QDateTime in = first.addSecs(qint64(s) * 37 * 60);
            file += QStringLiteral("I%1,%2,%3,1\r\n")
                        .arg(s % kPeople, 3, 10, QLatin1Char('0'))
                        .arg(in.toString("yyyy/MM/dd HH:mm"), in.addSecs(3 * 3600).toString("yyyy/MM/dd HH:mm"))
                        .toLatin1();
        }
        stayFile = writeFile("stays.csv", file);
    }
    long long count(const QString& sql) { return static_cast<long long>(kp::RawSql(kp::Db()).query(sql)[0][0].toNumber()); }
    bool importOpen() {
        try {
            return count("SELECT count(*) FROM import_journal WHERE kind = 0") > 0;
        } catch (const kp::DbError&) {
            return false;  // no journal yet
        }
    }

    QString stayFile;
    kstest::FakePrompts prompts;
    kstest::FakeSound sound;
    kstest::FakeMail mail;
};

TEST_F(StationBesideImport, APassTypedDuringALongImportIsRecorded) {
    auto form = std::make_unique<kp::FormInOut>();
    form->setServices(&prompts, &sound, &mail);
    form->Form_Load();
    // Stricter than the program's own wait: a step must be well under it.
    kp::Db().setBusyTimeout(1000);

    QProcess import;
    import.start(QStringLiteral(IMPORT_STAYS), {dir.path(), stayFile, "0"});
    ASSERT_TRUE(import.waitForStarted());
    QElapsedTimer started;
    started.start();
    // Until the import has checked its file and is writing.
    while (!importOpen() && import.state() == QProcess::Running && started.elapsed() < 120000) QTest::qWait(5);
    QTest::qWait(500);
    ASSERT_EQ(import.state(), QProcess::Running) << import.readAllStandardOutput().toStdString();
    ASSERT_LT(count("SELECT count(*) FROM inout"), kStays) << "the import has written everything already";

    form->Text1->setText("p1");
    form->Check2->setChecked(true);
    QElapsedTimer pass;
    pass.start();
    QTest::keyClick(form->Text1, Qt::Key_Return);
    const qint64 passMs = pass.elapsed();
    const bool importStillRunning = import.state() == QProcess::Running;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(" / ").toStdString();
    EXPECT_EQ(form->Label6->text(), kp::Settings::Load().value("MESSAGE", "IN"));
    EXPECT_EQ(form->Label1->text(), "Taro ");
    EXPECT_EQ(stays("P1").size(), 1u);

    ASSERT_TRUE(import.waitForFinished(300000));
    const qint64 importMs = started.elapsed();
    EXPECT_EQ(import.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(import.readAllStandardOutput()).trimmed(), kp::MsgText(24));
    EXPECT_EQ(count("SELECT count(*) FROM inout WHERE id LIKE 'I%'"), kStays);
    EXPECT_EQ(count("SELECT count(*) FROM inout"), kStays + 1);
    EXPECT_EQ(count("SELECT sum(stamp) FROM personal WHERE ID LIKE 'I%'"), 3 * kStays);
    ASSERT_TRUE(importStillRunning) << "the import ended before the pass: make the file longer";
    RecordProperty("pass_ms", static_cast<int>(passMs));
    RecordProperty("import_ms", static_cast<int>(importMs));
}

}  // namespace
