// The barcode maker's window and its values from outside: the settings file's values held to
// their controls' ranges, option values that are none, /EXIT handed to a running window, and a
// code the settings file cannot hold.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "barcode/picture/TBarImage.h"
#include "platform/text/cp932.h"
#include "tests/barcode/app/WindowFixture.h"

namespace {

using kdtest::WindowTest;

// A stored value outside what its control holds (edited by hand) is read as its default, and
// written back so, never as a value every later drawing fails on.
TEST_F(WindowTest, StoredValuesOutsideTheirRangesAreTheirDefaults) {
    struct V { const char* key; QString stored; QString read; };
    const QList<V> values = {
        {"CodeType", "13", "1"},   {"CodeType", "-1", "1"},   {"ThinWidth", "-4", "0"},
        {"ThinWidth", "3", "0"},   {"FormType", "0", "1"},    {"BarHeight", "19", "50"},
        {"ComntPos", "2", "1"},    {"ComntAl", "-2", "1"},    {"QRVersion", "0", "4"},
        {"QRVersion", "41", "4"},  {"QRErrLebel", "4", "2"},  {"QRErrLebel", "-1", "2"},
        {"ComntStr", QString(40000, 'C'), ""},
        // In range: kept.
        {"ThinWidth", "2", "2"},   {"BarHeight", "110", "110"}, {"QRErrLebel", "0", "0"},

    };
    for (const V& v : values) {
        SCOPED_TRACE(std::string(v.key) + "=" + v.stored.left(10).toStdString());
        QFile::remove(dir.filePath("Kodrixcd.ini"));
        {
            kv::ini::IniFile f(dir.filePath("Kodrixcd.ini"));
            f.writeString("Options", v.key, v.stored);
            ASSERT_TRUE(f.save(dir.filePath("Kodrixcd.ini")));
        }
        open();
        closeForGood();
        EXPECT_EQ(ini("Options", v.key).toStdString(), v.read.toStdString());
    }
    // A stored thin width of -4 no longer makes every drawing one without bars.
    {
        kv::ini::IniFile f(dir.filePath("Kodrixcd.ini"));
        f.writeString("Options", "ThinWidth", "-4");
        ASSERT_TRUE(f.save(dir.filePath("Kodrixcd.ini")));
    }
    TKodCode& k = open({"/C39", "THIN"});
    EXPECT_EQ(k.LastOptionResult.exitStatus(), 0) << k.LastOptionResult.reason.toStdString();
    closeForGood();
    TKodCode& again = open();
    EXPECT_EQ(again.EditCode->text(), "THIN");
}

// A stored colour that is none (negative, beyond 0x00FFFFFF, or no number) is its default in the
// picture the window draws, never the bits of the number cut to a colour.
TEST_F(WindowTest, StoredColoursOutsideTheirRangeAreTheirDefaults) {
    struct C { const char* key; QString stored; QColor bar, back, font; };
    const QColor black(0, 0, 0), white(255, 255, 255);
    const QList<C> colours = {
        {"BarColor", "-1", black, white, black},          {"BarColor", "16777216", black, white, black},
        {"BarColor", "red", black, white, black},         {"BackColor", "-65536", black, white, black},
        {"BackColor", "2147483647", black, white, black}, {"BackColor", "0xFF", black, white, black},
        {"Font.Color", "0xFFFFFFFF", black, white, black}, {"Font.Color", "0x01000000", black, white, black},
        // In range (0x00BBGGRR): taken.
        {"BarColor", "255", QColor(255, 0, 0), white, black}, {"BackColor", "0", black, black, black},
        {"Font.Color", "0x00FF0000", black, white, QColor(0, 0, 255)},
    };
    for (const C& c : colours) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored.toStdString());
        QFile::remove(dir.filePath("Kodrixcd.ini"));
        {
            kv::ini::IniFile f(dir.filePath("Kodrixcd.ini"));
            f.writeString("Options", c.key, c.stored);
            ASSERT_TRUE(f.save(dir.filePath("Kodrixcd.ini")));
        }
        TKodCode& k = open();
        EXPECT_EQ(k.BarImage1->BarColor(), c.bar);
        EXPECT_EQ(k.BarImage1->BackColor(), c.back);
        EXPECT_EQ(k.BarImage1->BarFontColor(), c.font);
        closeForGood();
    }
}

// A QR level named by an option that is none (/QRE7, /QRE-1) selects none, at the start and
// handed over: the drawing says so and the stored level stays.
TEST_F(WindowTest, AnOptionLevelThatIsNoneSelectsNone) {
    {
        TKodCode& k = open();
        k.QRErr->setCurrentIndex(3);
        closeForGood();
    }
    for (const char* level : {"/QRE7", "/QRE-1", "/QRE4"}) {
        SCOPED_TRACE(level);
        TKodCode& k = open({"/QR2", level, "LEVEL"});
        EXPECT_EQ(k.QRErr->currentIndex(), -1);
        EXPECT_EQ(k.LastOptionResult.exitStatus(), 1);
        EXPECT_EQ(k.LastOptionResult.reason, QStringLiteral("誤り訂正レベル指定エラー"));
        EXPECT_EQ(k.HandOver({"/QRE1", "AGAIN"}), 0);
        EXPECT_EQ(k.HandOver({level, "AGAIN"}), 1);
        EXPECT_EQ(k.QRErr->currentIndex(), -1);
        EXPECT_EQ(k.lastDrawError(), QStringLiteral("誤り訂正レベル指定エラー"));
        closeForGood();
        EXPECT_EQ(ini("Options", "QRErrLebel"), "3");
    }
}

// /EXIT ends only the script's own run: handed over, it saves (a failure goes back to the
// sender, with no box on the user's screen) and the instance stays; a start of its own with
// /EXIT ends even a notification-area instance, which keeps that setting.
TEST_F(WindowTest, ExitEndsOnlyTheScriptsOwnRun) {
    {
        TKodCode& k = open();
        QSignalSpy ended(&k, &TKodCode::Ended);
        k.N7Click();
        int boxes = 0;
        dialogs = [&boxes](QDialog&) { ++boxes; return int(QDialog::Accepted); };
        EXPECT_EQ(k.HandOver({"/C39", "/CBM", "/SAVE:" + dir.filePath("h"), "HANDED", "/EXIT"}), 0);
        EXPECT_TRUE(QFile::exists(dir.filePath("h.bmp")));
        EXPECT_EQ(k.HandOver({"/C39", "/SAVE:" + dir.filePath("no/such/x"), "LOST", "/EXIT"}), 1);
        EXPECT_FALSE(k.LastOptionResult.reason.isEmpty());
        EXPECT_EQ(boxes, 0);
        EXPECT_FALSE(k.EndIfExitRequested());
        EXPECT_EQ(ended.count(), 0);
        EXPECT_EQ(k.EditCode->text(), "LOST");
        closeForGood();
    }
    TKodCode& k = open({"/C39", "TRAY", "/EXIT"});
    QSignalSpy ended(&k, &TKodCode::Ended);
    EXPECT_TRUE(k.EndIfExitRequested());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(ini("Options", "TaskTary"), "1");
    EXPECT_EQ(ini("Desktop", "LastStr"), "TRAY");
}

// A code the settings file's encoding cannot hold (an emoji in a CP932 file) is not stored: the
// code stored stays, the other settings are stored, the close says so, and the file stays CP932
// with its other lines as they were.
TEST_F(WindowTest, ACodeTheSettingsFileCannotHoldIsNotStored) {
    QStringList boxes;
    dialogs = [&boxes](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) boxes << box->text();
        return int(QDialog::Accepted);
    };
    const QString path = dir.filePath("Kodrixcd.ini");
    QByteArray cp932;
    ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8("[User]\r\nTeacher=髙橋\r\n[Desktop]\r\nLastStr=ABC\r\n"), cp932));
    cp932.replace("\xFB\xFC", "\xEE\xE0");  // 髙 in its IBM code, as spreadsheets write it
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cp932);
    }
    TKodCode& k = open();
    EXPECT_EQ(k.EditCode->text(), "ABC");
    k.EditCode->setText(QString::fromUtf8("A😀"));
    k.CdType->setCurrentIndex(2);
    closeForGood();
    EXPECT_EQ(ini("Desktop", "LastStr"), "ABC");
    EXPECT_EQ(ini("Options", "CodeType"), "2");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8("コードの文字「😀」は設定ファイルに保存できません。"))) << boxes[0].toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith(cp932.left(cp932.indexOf("[Desktop]") + 9)));
}

}  // namespace
