// A settings save while another instance holds the database's write lock for 2 s: it waits for
// it and is saved, as it is when nothing else writes.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "main/settings/FormParam.h"
#include "tests/support/Fixture.h"
#include "tests/support/QtPrint.h"
#include "tests/support/WriteLockHolder.h"

using namespace std::chrono_literals;

namespace {

class SettingsBesideWriter : public kptest::ProgramFixture {};

TEST_F(SettingsBesideWriter, ASectionSaveWaitsForTheOtherWrite) {
    kp::FormParam form;
    form.findChild<QLineEdit*>("Text8")->setText("45");
    kptest::WriteLockHolder other(dir.filePath("data/kelvara.db"), 2000ms);
    QElapsedTimer waited;
    waited.start();
    QTest::mouseClick(form.findChild<QPushButton*>("Command14"), Qt::LeftButton);
    EXPECT_GE(waited.elapsed(), 1800) << "it went ahead while the other instance was writing";
    EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
    EXPECT_EQ(kp::Db().query("SELECT value1 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'INTERVAL'").text(0, 0), "45");
    EXPECT_FALSE(form.findChild<QPushButton*>("Command14")->isEnabled());
}

}  // namespace
