// The settings screen beside another instance: a save while the other holds the database's write
// lock for 2 s waits for it and is saved; saves of both keep each other's changes, and a change
// of a box the other changed since the screen loaded is refused, never written over it.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "main/data/Settings.h"
#include "main/settings/FormParam.h"
#include "tests/support/Fixture.h"
#include "tests/support/QtPrint.h"
#include "tests/support/WriteLockHolder.h"
#include "main/data/RawSql.h"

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
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT value1 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'INTERVAL'").text(0, 0), "45");
    EXPECT_FALSE(form.findChild<QPushButton*>("Command14")->isEnabled());
}

// The other instance (its own connection) saves the card names it loaded before this screen's
// save; this screen then saves 名称1 typed by hand.
TEST_F(SettingsBesideWriter, TwoInstancesKeepEachOthersChangesAndNeverOverwriteOne) {
    kp::Database other;
    other.open(dir.filePath("data/kelvara.db"), {}, kp::Database::OpenMode::MustExist);
    const QString refused = kp::MsgText(31) + QString::fromUtf8(
        "\r\n「名称1」は、この画面を開いた後にほかのプログラムが「CCC」に変更しました。"
        "\r\n保存されている内容を表示しました。確かめてから入力し直してください。");
    struct Case {
        const char* what;
        QString otherName1, otherName2;  // what the other instance saves
        QString message;
        QString stored1, stored2;  // afterwards; this screen shows them too
    };
    const Case cases[] = {
        {"other box", "", "BBB", kp::MsgText(12), "AAA", "BBB"},
        {"same box", "CCC", "", refused, "CCC", ""},
        {"both", "CCC", "BBB", refused, "CCC", "BBB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSetting("SYSTEM", "NAME1", "");
        setSetting("SYSTEM", "NAME2", "");
        kp::FormParam form;
        const kp::Settings loaded = kp::Settings::Load(other);
        kp::ParamState state = kp::ParamSettings::FromSettings(loaded);
        state.Name1 = c.otherName1;
        state.Name2 = c.otherName2;
        ASSERT_EQ(kp::ParamSettings::Save(other, kp::ParamSection::CardNames, state, loaded).msg, 12);

        messages.clear();
        form.Text9->setText("AAA");
        QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{c.message});
        const kp::Settings now = kp::Settings::Load(other);
        EXPECT_EQ(now.name1(), c.stored1);
        EXPECT_EQ(now.name2(), c.stored2);
        EXPECT_EQ(form.Text9->text(), c.stored1);
        EXPECT_EQ(form.Text10->text(), c.stored2);
        EXPECT_FALSE(form.findChild<QPushButton*>("Command1")->isEnabled());
        if (c.message == kp::MsgText(12)) continue;
        // Typed again after the screen showed the other's value, it is saved.
        messages.clear();
        form.Text9->setText("AAA");
        QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
        EXPECT_EQ(kp::Settings::Load(other).name1(), "AAA");
        EXPECT_EQ(kp::Settings::Load(other).name2(), c.stored2);
    }
}

}  // namespace
