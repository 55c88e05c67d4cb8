// The settings screens beside another instance: a save while the other holds the database's write
// lock for 2 s waits for it and is saved; saves of both keep each other's changes, and a change
// of a box the other changed since the screen loaded is refused, never written over it.
#include <QElapsedTimer>
#include <future>
#include <thread>
#include <functional>
#include <memory>
#include <tuple>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "main/data/Settings.h"
#include "main/settings/FormEnhance.h"
#include "main/settings/FormLabel.h"
#include "main/settings/FormParam.h"
#include "main/settings/FormTarget.h"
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

// The other instance (its own connection) saves two boxes of a frame it loaded before this
// screen's save, through the screen's own rules; this screen then saves the first box typed by
// hand. Each settings screen that saves frames is tried.
TEST_F(SettingsBesideWriter, TwoInstancesKeepEachOthersChangesAndNeverOverwriteOne) {
    kp::Database other;
    other.open(dir.filePath("data/kelvara.db"), {}, kp::Database::OpenMode::MustExist);
    using Pair = std::pair<QString, QString>;
    struct Screen {
        const char* name;
        std::function<QWidget*()> open;
        const char *boxA, *boxB, *button;
        QString key1, keyA, keyB;
        bool second;     // the boxes are value2 of their rows
        QString fieldA;  // how a refusal names box A
        std::function<kp::SaveOutcome(kp::Database&, const kp::Settings&, const Pair&)> otherSaves;
    };
    const Screen screens[] = {
        {"settings", [] { return new kp::FormParam; }, "Text9", "Text10", "Command1", "SYSTEM", "NAME1", "NAME2", false,
         QString::fromUtf8("名称1"),
         [](kp::Database& db, const kp::Settings& loaded, const Pair& ab) {
             kp::ParamState p = kp::ParamSettings::FromSettings(loaded);
             std::tie(p.Name1, p.Name2) = ab;
             return kp::ParamSettings::Save(db, kp::ParamSection::CardNames, p, loaded);
         }},
        {"extended settings", [] { return new kp::FormEnhance; }, "Text4", "Text5", "Command3", "MESSAGE", "CIN", "COUT",
         false, kp::LabelText(245),
         [](kp::Database& db, const kp::Settings& loaded, const Pair& ab) {
             kp::EnhanceState e = kp::EnhanceSettings::FromSettings(loaded);
             std::tie(e.Text4, e.Text5) = ab;
             return kp::EnhanceSettings::Save(db, kp::EnhanceFrame::Leaving, e, loaded);
         }},
        {"visit purposes", [] { return new kp::FormTarget; }, "TargetName(1)", "TargetName(2)", "Command1", "TARGET",
         "00002", "00003", false, QString::fromUtf8("00002の目的"),
         [](kp::Database& db, const kp::Settings& loaded, const Pair& ab) {
             kp::TargetState t = kp::TargetSettings::FromSettings(loaded);
             std::tie(t.names[1], t.names[2]) = ab;
             return kp::TargetSettings::Save(db, t, loaded);
         }},
        {"label texts", [] { return new kp::FormLabel; }, "Text1", "Text2", "Command2", "MENULABEL", "0001", "0002", true,
         QString::fromUtf8("入退室"),
         [](kp::Database& db, const kp::Settings& loaded, const Pair& ab) {
             kp::LabelTexts texts = kp::LabelSettings::FromSettings(loaded);
             std::tie(texts[0], texts[1]) = ab;
             return kp::LabelSettings::Save(db, texts, loaded);
         }},
    };
    struct Case {
        const char* what;
        QString otherA, otherB;  // what the other instance saves
        bool refused;
        QString storedA, storedB;  // afterwards; this screen shows them too
    };
    const Case cases[] = {
        {"other box", "", "BBB", false, "AAA", "BBB"},
        {"same box", "CCC", "", true, "CCC", ""},
        {"both", "CCC", "BBB", true, "CCC", "BBB"},
    };
    for (const Screen& sc : screens) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(sc.name) + ": " + c.what);
            setSetting("TARGET", "00001", "Club");
            for (const QString& key2 : {sc.keyA, sc.keyB}) {
                kp::RawSql(db()).execute("DELETE FROM Ini WHERE KEY1 = ? AND KEY2 = ?", {sc.key1, key2});
                kp::RawSql(db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES (?, ?, '', '')", {sc.key1, key2});
            }
            std::unique_ptr<QWidget> form(sc.open());
            auto* work = dynamic_cast<kp::UnsavedChanges*>(form.get());
            ASSERT_NE(work, nullptr);
            auto* boxA = form->findChild<QLineEdit*>(sc.boxA);
            auto* boxB = form->findChild<QLineEdit*>(sc.boxB);
            auto* button = form->findChild<QPushButton*>(sc.button);
            auto stored = [&](const QString& key2) {
                const kp::Settings now = kp::Settings::Load(other);
                return sc.second ? now.value2(sc.key1, key2) : now.value(sc.key1, key2);
            };
            const kp::Settings loaded = kp::Settings::Load(other);
            ASSERT_EQ(sc.otherSaves(other, loaded, {c.otherA, c.otherB}).msg, 12);

            messages.clear();
            boxA->setText("AAA");
            QTest::mouseClick(button, Qt::LeftButton);
            const QString refusal = kp::MsgText(31) +
                QString::fromUtf8("\r\n「%1」は、この画面を開いた後にほかのプログラムが「CCC」に変更しました。"
                                  "\r\n保存されている内容を表示しました。確かめてから入力し直してください。").arg(sc.fieldA);
            EXPECT_EQ(messages, QStringList{c.refused ? refusal : kp::MsgText(12)});
            EXPECT_EQ(stored(sc.keyA), c.storedA);
            EXPECT_EQ(stored(sc.keyB), c.storedB);
            EXPECT_EQ(boxA->text(), c.storedA);
            EXPECT_EQ(boxB->text(), c.storedB);
            EXPECT_FALSE(work->hasUnsavedChanges());
            if (!c.refused) continue;
            // Typed again after the screen showed the other's value, it is saved.
            messages.clear();
            boxA->setText("AAA");
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
            EXPECT_EQ(stored(sc.keyA), "AAA");
            EXPECT_EQ(stored(sc.keyB), c.storedB);
        }
    }
}

// Two instances cannot both take one code: while the other instance, on its own connection, is
// registering the operator BOSS (written, not yet committed), this one's change of the
// administrator code to BOSS waits for it and then finds the code taken.
TEST_F(SettingsBesideWriter, AnAdministratorCodeChangeLooksUpTheCodeInsideItsWrite) {
    std::promise<void> written;
    std::future<void> ready = written.get_future();
    std::thread other([file = dir.filePath("data/kelvara.db"), &written] {
        kp::Database db;
        db.open(file, {}, kp::Database::OpenMode::MustExist);
        kp::RawSql(db).execute(QStringLiteral("BEGIN IMMEDIATE"));
        kp::RawSql(db).execute(QStringLiteral("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', 'BOSS', '1')"));
        written.set_value();
        std::this_thread::sleep_for(1000ms);
        kp::RawSql(db).execute(QStringLiteral("COMMIT"));
    });
    ready.wait();
    const auto change = kp::ParamSettings::ChangeAdminCode(kp::Db(), "ADMIN", "BOSS", "BOSS");
    other.join();
    EXPECT_EQ(change.outcome.msg, 11);
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT value1 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'PASSWORD'").text(0, 0),
              "ADMIN");
    EXPECT_EQ(kp::RawSql(kp::Db()).query("SELECT COUNT(*) FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'USER' AND value1 = 'BOSS'")
                  .text(0, 0),
              "1");
}

}  // namespace
