// The settings writer: a declared range holds in the writer, the station's reader and the box on
// the settings screen alike, and every save of every settings screen is announced once.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <memory>
#include <gtest/gtest.h>

#include "main/data/Settings.h"
#include "main/data/SettingsNotice.h"
#include "main/settings/FormEnhance.h"
#include "main/settings/FormLabel.h"
#include "main/settings/FormParam.h"
#include "main/settings/FormTarget.h"
#include "main/settings/LabelSettings.h"
#include "main/settings/TargetSettings.h"
#include "main/data/SettingsWriter.h"
#include "main/station/StationSettings.h"
#include "tests/support/Fixture.h"
#include "tests/support/QtPrint.h"
#include "main/data/RawSql.h"

namespace {

class SettingsWriterTest : public kptest::ProgramFixture {
protected:
    QStringList values(const kp::SettingDef& d) const {
        const kp::Rows r = kp::RawSql(kp::Db()).query("SELECT value1 FROM Ini WHERE KEY1 = ? AND KEY2 = ?", {d.key1, d.key2});
        QStringList out;
        for (size_t i = 0; i < r.size(); ++i) out << r.text(i, 0);
        return out;
    }
};

TEST_F(SettingsWriterTest, EachDeclaredRangeHoldsInWriterReaderAndBox) {
    using S = kp::StationSettings;
    struct Case {
        const kp::SettingDef& setting;
        double S::*readerDouble;  // the station's copy (one of the two is set)
        int S::*readerInt;
        long S::*readerLong;
        const char* box;     // its box on the settings screen; null: none there
        const char* button;  // that box's update button
        int caption;         // the LabelText entry that names it in a refusal
        QString allowed;     // what the refusal says it takes
        QString inside;      // stored as typed; the reader takes `insideValue`
        double insideValue;
        QStringList outside;
    };
    const Case cases[] = {
        {kp::setting::Interval, &S::interval, nullptr, nullptr, "Text8", "Command14", 69,
         QString::fromUtf8("0～9999の数値"), QString::fromUtf8("30分"), 30, {"10000", "-1", "9999.5", "1e4"}},
        {kp::setting::FontSize, &S::fontSize, nullptr, nullptr, "T_Font", "Command16", 76,
         QString::fromUtf8("1～500の数値"), "24pt", 24, {"0", "501", "big"}},
        {kp::setting::History, nullptr, &S::historyDays, nullptr, "TextRireki", "Command20", 89,
         QString::fromUtf8("1以上の整数"), "3", 3, {"0", "-2", "x"}},
        {kp::setting::MaxNum, nullptr, nullptr, &S::maxRooms, nullptr, nullptr, -1, QString::fromUtf8("0以上の整数"),
         "30", 30, {"-1", "lots"}},
    };
    auto read = [](const Case& c) {
        const S s = S::Load(kp::Db(), false);
        return c.readerDouble ? s.*c.readerDouble : c.readerInt ? double(s.*c.readerInt) : double(s.*c.readerLong);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.key2);
        ASSERT_TRUE(c.setting.range.has_value());
        const double fallback = kp::FallbackNumber(c.setting);
        ASSERT_TRUE(c.setting.range->contains(fallback));
        setSetting(c.setting.key1, c.setting.key2, "7");

        // The writer stores what lies inside as typed, and refuses the rest with nothing written.
        EXPECT_EQ(kp::SaveSettings(kp::Db(), {kp::WriteOf(c.setting, c.inside)}).msg, 12);
        EXPECT_EQ(values(c.setting), QStringList{c.inside});
        EXPECT_EQ(read(c), c.insideValue);
        for (const QString& v : c.outside) {
            SCOPED_TRACE(v.toStdString());
            // Without a box's name the refusal names the pair.
            const kp::SaveOutcome refused = kp::SaveSettings(kp::Db(), {kp::WriteOf(c.setting, v)});
            EXPECT_EQ(refused.msg, 31);
            EXPECT_EQ(refused.text, QString::fromUtf8("「%1/%2」には%3を入力してください。")
                                        .arg(c.setting.key1, c.setting.key2, c.allowed));
            EXPECT_EQ(values(c.setting), QStringList{c.inside});
            // Stored anyway (by hand), the reader takes the fallback.
            setSetting(c.setting.key1, c.setting.key2, v);
            EXPECT_EQ(read(c), fallback);
            setSetting(c.setting.key1, c.setting.key2, c.inside);
        }
        const bool fills = c.setting.range->empty == kp::EmptyFill::Fallback;
        EXPECT_EQ(kp::SaveSettings(kp::Db(), {kp::WriteOf(c.setting, "")}).msg, fills ? 12 : 31);
        EXPECT_EQ(values(c.setting), QStringList{fills ? QString::fromLatin1(c.setting.fallback) : c.inside});
        if (!c.box) continue;

        // The box on the screen: emptied and left, it shows the fallback when the range fills;
        // an outside value typed into it is refused through its section's save.
        setSetting(c.setting.key1, c.setting.key2, c.inside);
        kp::FormParam form;
        auto* box = form.findChild<QLineEdit*>(c.box);
        ASSERT_NE(box, nullptr);
        box->clear();
        emit box->editingFinished();
        EXPECT_EQ(box->text(), fills ? QString::fromLatin1(c.setting.fallback) : QString());
        messages.clear();
        box->setText(c.outside.front());
        form.findChild<QPushButton*>(c.button)->click();
        EXPECT_EQ(messages, QStringList{kp::MsgText(31) + QString::fromUtf8("\r\n「%1」には%2を入力してください。")
                                                              .arg(kp::LabelText(c.caption), c.allowed)});
        EXPECT_EQ(box->text(), c.outside.front());
        EXPECT_TRUE(form.findChild<QPushButton*>(c.button)->isEnabled());
        EXPECT_EQ(values(c.setting), QStringList{c.inside});
    }
}

// An emptied points value is filled as its declaration says: the leeway by the writer with its
// fallback, the minutes a point takes by the settings screen alone, which knows the time unit.
TEST_F(SettingsWriterTest, EmptiedPointsValuesAreFilledAsDeclared) {
    setSetting("STAMP", "TIME", "30");
    setSetting("STAMP", "INTERVAL", "5");
    EXPECT_EQ(kp::SaveSettings(kp::Db(), {kp::WriteOf(kp::setting::StampInterval, "")}).msg, 12);
    EXPECT_EQ(values(kp::setting::StampInterval), QStringList{"0"});
    EXPECT_EQ(kp::SaveSettings(kp::Db(), {kp::WriteOf(kp::setting::StampTime, "")}).msg, 31);
    EXPECT_EQ(values(kp::setting::StampTime), QStringList{"30"});

    kp::FormParam form;
    form.findChild<QAbstractButton*>("TU2")->click();
    form.findChild<QLineEdit*>("TextStampTime")->clear();
    form.findChild<QPushButton*>("Command19")->click();
    EXPECT_EQ(values(kp::setting::StampTime), QStringList{"15"});
}

// Each save is announced once with the keys it wrote; a refusal, a failure, a save that changed
// nothing and the settings screen's load are never announced.
TEST_F(SettingsWriterTest, EverySaveIsAnnouncedOnceWithItsKeysAndARefusalOrFailureNever) {
    struct Case {
        const char* what;
        std::function<void()> save;
        QStringList keys;  // empty: not announced
        int shown = 1;     // message boxes
    };
    std::unique_ptr<kp::FormParam> param;
    kp::FormEnhance enhance;
    kp::FormTarget target;
    kp::FormLabel labels;
    auto paramSave = [&](const char* box, const QString& text, const char* button) {
        return [&param, box, text, button] {
            param->findChild<QLineEdit*>(box)->setText(text);
            param->findChild<QPushButton*>(button)->click();
        };
    };
    QStringList targetKeys;
    for (int i = 1; i <= kp::kPurposes; ++i) targetKeys << QString("TARGET/%1").arg(i, 5, 10, QChar('0'));
    const Case cases[] = {
        {"settings screen opened", [&] { param = std::make_unique<kp::FormParam>(); }, {}, 0},
        {"card names", paramSave("Text9", "Kelvara", "Command1"), {"SYSTEM/NAME1"}},
        {"card names unchanged", [&] { param->Update_Click(kp::ParamSection::CardNames); }, {}},
        {"interval in range", paramSave("Text8", "15", "Command14"), {"SYSTEM/INTERVAL"}},
        {"interval out of range", paramSave("Text8", "10000", "Command14"), {}},
        {"points negative", paramSave("TextStampTime", "-2", "Command19"), {}},
        {"administrator code",
         [&] {
             param->Text1->setText(kAdmin);
             param->Text2->setText("BOSS");
             param->Text7->setText("BOSS");
             param->UpdateButton(kp::ParamSection::Password)->click();
         },
         {"SYSTEM/PASSWORD", "SYSTEM/USER"}},
        {"wrong administrator code",
         [&] {
             param->Text1->setText("WRONG");
             param->UpdateButton(kp::ParamSection::Password)->click();
         },
         {}},
        {"capacity", [&] { enhance.Text1->setText("30"); enhance.Text6->setText("5"); enhance.Command1->click(); },
         {"SYSTEM/MAXNUM", "SYSTEM/MAXMSG", "SYSTEM/REFUSED", "SYSTEM/ANOTHERWINDOWS", "SYSTEM/WAITSEC"}},
        {"capacity negative", [&] { enhance.Text1->setText("-1"); enhance.Command1->click(); }, {}},
        {"purposes", [&] { target.TargetName[0]->setText("Club"); target.Command1->click(); }, targetKeys},
        {"purposes without the first", [&] { target.TargetName[0]->clear(); target.Command1->click(); }, {}},
        {"label texts", [&] { labels.Boxes[4]->setText("Settings"); labels.Command2->click(); }, {"MENULABEL/0005"}},
        {"label texts unchanged", [&] { labels.Command2->click(); }, {}},
        {"failed write",
         [&] {
             kp::RawSql(kp::Db()).execute("CREATE TRIGGER refuse BEFORE UPDATE ON Ini WHEN NEW.KEY2 = 'NAME2' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END");
             param->Text10->setText("Room 2");
             param->findChild<QPushButton*>("Command1")->click();
         },
         {}},
    };
    for (const Case& c : cases) {
        messages.clear();
        QSignalSpy spy(&kp::SettingsEvents(), &kp::SettingsNotice::changed);
        c.save();
        EXPECT_EQ(spy.count(), c.keys.isEmpty() ? 0 : 1) << c.what << ": " << messages.join(" / ").toStdString();
        if (spy.count() == 1) EXPECT_EQ(spy.at(0).at(0).toStringList(), c.keys) << c.what;
        EXPECT_EQ(messages.size(), c.shown) << c.what;
    }
}

}  // namespace
