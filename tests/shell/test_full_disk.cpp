// The screens' changes on a disk that is full: each tells the clerk it is the full disk and which
// folder's disk, as the station's pass does, and leaves the tables as they were. The database is
// moved onto a small tmpfs of the test's own that is filled once the screens are open (skipped
// where mounting is not allowed).
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

#include "main/data/Session.h"
#include "main/records/presence/FormZaiseki.h"
#include "main/register/FormPersonal.h"
#include "main/settings/FormParam.h"
#include "tests/records/presence/PresenceFixture.h"
#include "tests/support/Fixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TableDump.h"
#include "main/data/RawSql.h"

namespace {

class FullDiskTest : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        if (HasFatalFailure()) return;
        kp::RawSql(db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2, note) VALUES ('SYSTEM', 'DEPT', 'D01', 'Sales', '')");
        kp::RawSql(db()).execute("INSERT INTO personal (ID, Name, Dept, stamp) VALUES ('A001', 'Alice Abe', 'D01', 0)");
        kp::RawSql(db()).execute("INSERT INTO inout (id, in_date, prace, stamp, target) VALUES "
                                 "('A001', '2026/04/01 08:00:00', 'Sales', 0, '')");
        kp::Session().LoginCode = kAdmin;
        kp::Session().MaintenanceRight = true;
    }
    void TearDown() override {
        kptest::ResetProgramState();  // the connection goes before its disk
        disk_.reset();
        ProgramFixture::TearDown();
    }

    // The program's database moved onto a disk of its own; false (with the reason) where none can
    // be mounted.
    bool moveOntoOwnDisk(QString& why) {
        disk_ = std::make_unique<kptest::FullDisk>("2m");
        if (!disk_->ready()) {
            why = disk_->why();
            return false;
        }
        kp::CloseDbConnection();  // the log is written back and emptied as it closes
        const QString file = disk_->filePath("kelvara.db");
        if (!QFile::copy(dir.filePath("data/kelvara.db"), file)) {
            ADD_FAILURE() << "the database could not be copied onto the disk";
            return false;
        }
        kp::OpenDbConnection(file, {}, kp::Database::OpenMode::MustExist);
        return true;
    }
    static QString tables() { return kptest::DumpTables({"personal", "inout", "Ini"}); }

    std::unique_ptr<kptest::FullDisk> disk_;
    kptest::FakeMail mail_;
};

TEST_F(FullDiskTest, EveryScreenNamesTheFullDiskAndItsFolderAndKeepsTheTables) {
    QString why;
    if (!moveOntoOwnDisk(why)) GTEST_SKIP() << why.toStdString();
    const QString csv = writeFile("people.csv", "N001,Nara,D01,,,,,,,,,,,,,,,,,\r\nN002,Noda,D01,,,,,,,,,,,,,,,,,\r\n");
    struct Case {
        const char* what;
        std::function<QWidget*()> open;  // before the disk is full
        std::function<void(QWidget&)> change;
        int shown;  // messages before the failure's (a question)
    };
    const Case cases[] = {
        {"settings: interval", [] { return new kp::FormParam; },
         [](QWidget& w) {
             w.findChild<QLineEdit*>("Text8")->setText("45");
             QTest::mouseClick(w.findChild<QPushButton*>("Command14"), Qt::LeftButton);
         },
         0},
        {"settings: card names", [] { return new kp::FormParam; },
         [](QWidget& w) {
             w.findChild<QLineEdit*>("Text9")->setText("Visitor");
             QTest::mouseClick(w.findChild<QPushButton*>("Command1"), Qt::LeftButton);
         },
         0},
        {"settings: administrator code", [] { return new kp::FormParam; },
         [](QWidget& w) {
             w.findChild<QLineEdit*>("Text1")->setText("ADMIN");
             w.findChild<QLineEdit*>("Text2")->setText("BOSS");
             w.findChild<QLineEdit*>("Text7")->setText("BOSS");
             QTest::mouseClick(w.findChild<QPushButton*>("Command2"), Qt::LeftButton);
         },
         0},
        {"people import", [] { return new kp::FormPersonal; },
         [&csv](QWidget& w) {
             auto& form = static_cast<kp::FormPersonal&>(w);
             form.Text1->setText(csv);
             QTest::mouseClick(form.Command3, Qt::LeftButton);
         },
         0},
        {"person saved", [] { return new kp::FormPersonal; },
         [](QWidget& w) {
             auto& form = static_cast<kp::FormPersonal&>(w);
             form.Command2_Click();
             form.MSFlexGrid1_DblClick(1);  // the new person's row
             form.T1->setText("N100");
             form.T2->setText("Nagai");
             form.Combo1->setCurrentIndex(0);
             QTest::mouseClick(form.Command7, Qt::LeftButton);
         },
         0},
        {"mass exit", [this] { return new kp::FormZaiseki(nullptr, &mail_); },
         [](QWidget& w) { w.findChild<QPushButton*>("Command4")->click(); }, 1},
    };
    const QString before = tables();
    answer = QMessageBox::Yes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> screen(c.open());
        disk_->fill();
        messages.clear();
        c.change(*screen);
        ASSERT_EQ(messages.size(), c.shown + 1) << messages.join(" | ").toStdString();
        const QString told = messages.last();
        EXPECT_TRUE(told.contains(QString::fromUtf8("ディスクがいっぱいのため"))) << told.toStdString();
        EXPECT_TRUE(told.contains(disk_->path())) << told.toStdString();
        EXPECT_FALSE(told.contains(QString::fromUtf8("読み書きできませんでした"))) << told.toStdString();
        EXPECT_EQ(tables(), before);
        QFile::remove(disk_->filePath(".filler"));
    }
}

}  // namespace
