// The station screen's settings: read once, each with its fallback.
#include <gtest/gtest.h>

#include <QFile>

#include "main/shell/Style.h"
#include "main/data/Clock.h"
#include "main/station/StationSettings.h"
#include "tests/station/StationFixture.h"
#include "main/data/RawSql.h"

namespace {

// Checks how StationSettings turns Ini rows into typed settings: each key's accepted forms, the
// fallback when a row is missing, empty or malformed, which of two duplicated rows wins, and the
// single log line each fallback writes when logging is asked for. load() reads through the real
// database, while FromRows takes rows built by hand. log() reads the day log named after the
// fixture's clock. The helpers that parse leading numbers and colour numbers are checked on their
// own at the end.
class SettingsTest : public kstest::StationFixture {
protected:
    // Logging stays off unless asked for, so most loads leave the day log alone.
    kp::StationSettings load(bool log = false) { return kp::StationSettings::Load(kp::Db(), log); }
    QString log() {
        QFile f(dir.filePath("kelvara" + now.toString("yyyyMMdd") + ".log"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());  // the lines checked here are ASCII
    }
};

TEST_F(SettingsTest, LoadTable) {
    using S = kp::StationSettings;
    struct Case {
        const char* k1;
        const char* k2;
        const char* value;  // nullptr: the row is deleted
        std::function<bool(const S&)> check;
    };
    // Each case sets one key, or deletes its row when value is null, and checks one field of a
    // fresh load. INTERVAL takes the leading number of its text, so "2.5min" gives 2.5 and "abc"
    // gives 0. HISTORY below 1 becomes 1. MAIL, AUTO and LEAVING are on only for exactly "1".
    const std::vector<Case> cases = {
        {"SYSTEM", "INTERVAL", "10", [](const S& s) { return s.interval == 10; }},
        {"SYSTEM", "INTERVAL", "2.5min", [](const S& s) { return s.interval == 2.5; }},
        {"SYSTEM", "INTERVAL", "abc", [](const S& s) { return s.interval == 0; }},
        {"SYSTEM", "HISTORY", "3", [](const S& s) { return s.historyDays == 3; }},
        {"SYSTEM", "HISTORY", "", [](const S& s) { return s.historyDays == 1; }},
        {"SYSTEM", "HISTORY", "0", [](const S& s) { return s.historyDays == 1; }},
        {"INFORMATION", "MAIL", "1", [](const S& s) { return s.mailMode; }},
        {"INFORMATION", "MAIL", "2", [](const S& s) { return !s.mailMode; }},
        {"INFORMATION", "MESSAGE", "Welcome", [](const S& s) { return s.noticeText == "Welcome"; }},
        {"INFORMATION", "MESSAGE", nullptr, [](const S& s) { return s.noticeText.isEmpty(); }},
        {"SYSTEM", "INPUTMODE", "Felica", [](const S& s) { return s.readButton == true; }},
        {"SYSTEM", "INPUTMODE", "felica", [](const S& s) { return s.readButton == false; }},
        {"SYSTEM", "INPUTMODE", nullptr, [](const S& s) { return !s.readButton.has_value(); }},
        {"SYSTEM", "INSOUND", "C:\\media\\door.wav", [](const S& s) { return s.inSoundPath.endsWith("/sound/door.wav"); }},
        {"SYSTEM", "INSOUND", "door.wav", [](const S& s) { return s.inSoundPath.endsWith("/sound/door.wav"); }},
        {"SYSTEM", "INSOUND", "", [](const S& s) { return s.inSoundPath.endsWith("/sound/pikabu.wav"); }},
        {"SYSTEM", "OUTSOUND", nullptr, [](const S& s) { return s.outSoundPath.endsWith("/sound/piko.wav"); }},
        {"SYSTEM", "AUTO", "1", [](const S& s) { return s.autoRead; }},
        {"SYSTEM", "AUTO", "yes", [](const S& s) { return !s.autoRead; }},
        {"SYSTEM", "COLOR1", "255", [](const S& s) { return s.colour1 == QColor(255, 0, 0); }},
        {"SYSTEM", "COLOR1", "16711680", [](const S& s) { return s.colour1 == QColor(0, 0, 255); }},
        {"SYSTEM", "COLOR1", "", [](const S& s) { return !s.colour1; }},
        {"SYSTEM", "DIGITCHK", "1", [](const S& s) { return s.digitWhole; }},
        {"SYSTEM", "DIGITCHK", "0", [](const S& s) { return !s.digitWhole; }},
        {"SYSTEM", "DIGITCHK", "", [](const S& s) { return !s.digitWhole; }},
        {"SYSTEM", "FONTSIZE", "24", [](const S& s) { return s.fontSize == 24; }},
        {"SYSTEM", "FONTSIZE", "big", [](const S& s) { return s.fontSize == 18; }},
        {"SYSTEM", "MAXNUM", "30", [](const S& s) { return s.maxRooms == 30; }},
        {"SYSTEM", "MAXNUM", "", [](const S& s) { return s.maxRooms == 0; }},
        {"SYSTEM", "MAXMSG", "Full|Please wait", [](const S& s) { return s.fullText == "Full\r\nPlease wait"; }},
        {"SYSTEM", "REFUSED", "1", [](const S& s) { return s.refused; }},
        {"SYSTEM", "LEAVING", "1", [](const S& s) { return s.leaving; }},
        {"SYSTEM", "LEAVING", "true", [](const S& s) { return !s.leaving; }},
        {"MESSAGE", "CIN", "See you", [](const S& s) { return s.msgCIn == "See you"; }},
        {"MESSAGE", "COUT", "Welcome back", [](const S& s) { return s.msgCOut == "Welcome back"; }},
        {"TARGET", "STYLE", "TEXT", [](const S& s) { return s.targetStyle == "TEXT"; }},
        {"SYSTEM", "NAME2", "Gate B", [](const S& s) { return s.name2 == "Gate B"; }},
    };
    // INPUTMODE must match "Felica" exactly and leaves readButton unset without a row; a sound
    // keeps only its file name, looked up under the sound folder; COLOR1 "16711680" is 0xFF0000,
    // and with red in the low byte that gives blue; MAXMSG turns "|" into CRLF.
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2=%3").arg(c.k1, c.k2, c.value ? c.value : "(none)").toStdString());
        const auto rows = kp::RawSql(kp::Db()).query("SELECT value1 FROM Ini WHERE KEY1 = ? AND KEY2 = ?", {c.k1, c.k2});
        // The key's previous value, put back once the case is done.
        const QVariant old = rows.empty() ? QVariant() : rows[0][0].toVariant();
        if (c.value) setSetting(c.k1, c.k2, c.value);
        else kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = ? AND KEY2 = ?", {c.k1, c.k2});
        EXPECT_TRUE(c.check(load()));
        // The row is removed after each case and restored only if it existed before, so no case
        // sees another's value.
        kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = ? AND KEY2 = ?", {c.k1, c.k2});
        if (!rows.empty()) setSetting(c.k1, c.k2, old.toString());
    }
}

TEST_F(SettingsTest, WaitZeroTurnsTheFullWindowOff) {
    struct Case {
        const char* another;
        const char* wait;
        bool expected;
    };
    // The full window is on only with ANOTHERWINDOWS 1 and a WAITSEC that is absent or a nonzero
    // number; 0, empty text or text that is not a number turns it off.
    const Case cases[] = {{"1", "5", true}, {"1", "0", false}, {"1", "", false},
                          {"1", "x", false}, {"0", "5", false}, {"1", nullptr, true}};
    for (const Case& c : cases) {
        setSetting("SYSTEM", "ANOTHERWINDOWS", c.another);
        // WAITSEC is deleted each time so the case without it really has no row; ANOTHERWINDOWS is
        // simply overwritten.
        kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY2 = 'WAITSEC'");
        if (c.wait) setSetting("SYSTEM", "WAITSEC", c.wait);
        EXPECT_EQ(load().anotherWindows, c.expected) << c.another << " " << (c.wait ? c.wait : "-");
    }
}

TEST_F(SettingsTest, DuplicatedPairTakesTheLastRowAndMissingRowsKeepDefaults) {
    kp::Rows rows;
    auto add = [&rows](const char* k1, const char* k2, const kp::Value& v) {
        // Built in Ini's column order KEY1, KEY2, value1, value2, with value2 null.
        rows.rows.push_back({kp::Value(k1), kp::Value(k2), v, kp::Value::null()});
    };
    add("SYSTEM", "MAXNUM", kp::Value("5"));
    // Of two rows for the same key the later wins: 7, not 5.
    add("SYSTEM", "MAXNUM", kp::Value("7"));
    add("system", "LEAVING", kp::Value("1"));  // keys are compared exactly
    // A null value reads as empty text.
    add("MESSAGE", "IN", kp::Value::null());
    const auto s = kp::StationSettings::FromRows(rows, false);
    EXPECT_EQ(s.maxRooms, 7);
    EXPECT_FALSE(s.leaving);
    EXPECT_EQ(s.msgIn, "");
    // Keys absent from the rows keep their defaults: interval 0, one day of history, font size 18
    // and the default entry sound.
    EXPECT_EQ(s.interval, 0);
    EXPECT_EQ(s.historyDays, 1);
    EXPECT_EQ(s.fontSize, 18);
    EXPECT_TRUE(s.inSoundPath.endsWith("/sound/pikabu.wav"));
}

TEST_F(SettingsTest, OneLogLinePerFallback) {
    setSetting("SYSTEM", "MAXNUM", "");
    setSetting("SYSTEM", "INTERVAL", "1e5");  // 100000 minutes: beyond its range
    load(true);
    const QString text = log();
    // One line names each key that fell back; HISTORY, left as it was, writes none.
    EXPECT_EQ(text.count("SYSTEM/MAXNUM"), 1);
    EXPECT_EQ(text.count("SYSTEM/INTERVAL"), 1);
    EXPECT_EQ(text.count("SYSTEM/HISTORY"), 0);
    EXPECT_TRUE(text.contains("MaxNumOfRooms Set "));
    // A missing number is logged once with the value used.
    kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY2 = 'FONTSIZE'");
    load(true);
    // log() returns the whole day file with both loads' lines, so a count of 1 means the first
    // load wrote nothing for FONTSIZE.
    EXPECT_EQ(log().count("SYSTEM/FONTSIZE"), 1);
}

TEST(StationSettingsHelpers, LeadingNumberAndColour) {
    EXPECT_EQ(kp::LeadingNumber("10"), 10.0);
    // Leading spaces and a sign are accepted, and any text after the number is ignored.
    EXPECT_EQ(kp::LeadingNumber(" 7 minutes"), 7.0);
    EXPECT_EQ(kp::LeadingNumber("-3"), -3.0);
    EXPECT_FALSE(kp::LeadingNumber("ten"));
    EXPECT_FALSE(kp::LeadingNumber(""));
    EXPECT_EQ(kp::style::ColourFromText("65280"), QColor(0, 255, 0));
    // 16777216 is one past 0xFFFFFF, so it gives no colour, and neither does a negative number.
    EXPECT_FALSE(kp::style::ColourFromText("16777216"));
    EXPECT_FALSE(kp::style::ColourFromText("-1"));
    // Red goes in the lowest byte and blue in the highest: (1, 2, 3) packs to 0x030201.
    EXPECT_EQ(kp::style::NumberFromColour(QColor(1, 2, 3)), 0x030201);
}

}  // namespace
