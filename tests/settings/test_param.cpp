// The main settings screen, offscreen: its load, the update buttons, the section saves, the mail
// section and the administrator code.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSoundEffect>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

#include "main/data/FieldText.h"
#include "main/data/Session.h"
#include "main/data/SettingsWriter.h"
#include "main/settings/FormParam.h"
#include "main/settings/Pickers.h"
#include "main/shell/Style.h"
#include "main/shell/Toolbar.h"
#include "main/station/FormInOut.h"
#include "main/station/StationSettings.h"
#include "tests/support/Fixture.h"
#include "tests/support/QtPrint.h"
#include "main/data/RawSql.h"

namespace {

using kp::ParamSection;

// The update buttons of every section, in the order that enabledButtons reports them. Command12
// and Command13 are left out: they open the sound file picker rather than save.
const char* const kButtons[] = {"Command1", "Command2", "Command3", "Command4", "Command5", "Command6",
                                "Command7", "Command8", "Command9", "Command14", "Command15", "Command16",
                                "Command17", "Command18", "Command19", "Command20"};

// An unreadable file yields "<missing>", so a comparison with expected bytes fails visibly instead
// of matching an empty result.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed open ends only this helper, as is usual for a fatal gtest assertion in a void function.
// The caller goes on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Writes the lowest `bytes` bytes of v, least significant first. For example, Le(0x1234, 2) gives
// 0x34 then 0x12.
QByteArray Le(quint32 v, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// A RIFF chunk, padded to an even length; a WAVE file of chunks; the body of a format chunk.
QByteArray Chunk(const char* id, const QByteArray& body) {
    // The size field counts the body without its pad. A 3-byte body gives id, 03 00 00 00, the
    // body and one zero byte, 12 bytes in all.
    return QByteArray(id, 4) + Le(quint32(body.size()), 4) + body + (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}
// The RIFF size counts "WAVE" plus the chunks, which is the whole file length minus 8.
QByteArray Riff(const QByteArray& chunks) { return "RIFF" + Le(quint32(4 + chunks.size()), 4) + "WAVE" + chunks; }
QByteArray Format(quint16 tag, quint16 channels, quint32 rate, quint16 bits, const QByteArray& extra = {}) {
    // Bytes per sample frame, truncated by integer division. For 2 channels of 24 bits this is 6,
    // so the byte rate at 44100 Hz is 264600. For 12 bits mono it is 1.
    const quint32 block = channels * bits / 8;
    return Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * block, 4) + Le(block, 2) + Le(bits, 2) + extra;
}
// A fmt chunk followed by a data chunk of dataBytes copies of fill.
QByteArray Wave(quint16 tag, quint16 channels, quint32 rate, quint16 bits, int dataBytes, char fill = '\0') {
    return Riff(Chunk("fmt ", Format(tag, channels, rate, bits)) + Chunk("data", QByteArray(dataBytes, fill)));
}

// What Qt's sound player makes of a file once it has read it.
QSoundEffect::Status PlayerStatus(const QString& path) {
    // QSoundEffect loads its source asynchronously, so the status is polled every 20 ms until it
    // settles on Ready or Error. After 10 seconds, whatever status it has is returned.
    QSoundEffect effect;
    effect.setSource(QUrl::fromLocalFile(path));
    QElapsedTimer waited;
    waited.start();
    while (effect.status() != QSoundEffect::Ready && effect.status() != QSoundEffect::Error && waited.elapsed() < 10000)
        QTest::qWait(20);
    return effect.status();
}

class FormParamTest : public kptest::ProgramFixture {
protected:
    // The form is destroyed first, while the fixture's state still exists. The picker hooks are
    // then emptied so that no lambda capturing a test's locals is used by a later test.
    void TearDown() override {
        form.reset();
        kp::SetColourPicker({});
        kp::SetFilePicker({});
        ProgramFixture::TearDown();
    }
    // Replaces, and so destroys, any screen opened earlier. This gives a fresh load from the
    // database.
    void open() { form = std::make_unique<kp::FormParam>(); }
    // Finds a child by object name. A missing widget is reported as a failure naming it, and
    // nullptr is returned.
    template <class W = QWidget> W* control(const QString& name) const {
        W* w = form->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLineEdit* box(const QString& name) const { return control<QLineEdit>(name); }
    QStringList enabledButtons() const {
        QStringList on;
        for (const char* b : kButtons)
            if (control<QPushButton>(b)->isEnabled()) on << b;
        return on;
    }
    QStringList values(const QString& k1, const QString& k2) const {
        const kp::Rows r = kp::RawSql(kp::Db()).query("SELECT value1 FROM Ini WHERE KEY1 = ? AND KEY2 = ? ORDER BY rowid", {k1, k2});
        QStringList out;
        for (size_t i = 0; i < r.size(); ++i) out << (r[i][0].isNull() ? "<null>" : r.text(i, 0));
        return out;
    }
    void remove(const QString& k1, const QString& k2) {
        kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = ? AND KEY2 = ?", {k1, k2});
    }
    void add(const QString& k1, const QString& k2, const QString& v) {
        // Always inserts a new row with an empty value2, even when the pair already has one, so
        // tests can build duplicate rows.
        kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES (?, ?, ?, '')", {k1, k2, v});
    }
    // A real mouse click through QTest, which a disabled button ignores, so clicks exercise the
    // enabled state too.
    void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }

    std::unique_ptr<kp::FormParam> form;
};

TEST_F(FormParamTest, LoadReadsTheSettingsAsOneTable) {
    // Without a NAME1 row, Text9 loads empty.
    remove("SYSTEM", "NAME1");
    setSetting("SYSTEM", "NAME2", "North hall");
    // Stored values other than the forms the screen writes do not tick their controls: "2" for a
    // flag, lower-case "pop" where "POP" is written, and "2Y" where "5Y" is one of the options.
    setSetting("INFORMATION", "MAIL", "2");
    setSetting("SYSTEM", "DIGITCHK", "2");
    setSetting("MAIL", "CERTIFICATION", "pop");
    setSetting("MAIL", "AUTH", "2");
    setSetting("SYSTEM", "AUTO", "1");
    setSetting("SYSTEM", "DATARANGE", "2Y");
    setSetting("SYSTEM", "INPUTMODE", "Felica");
    add("SYSTEM", "INTERVAL", "45");  // a second row of the pair: read last, it decides
    add("system", "FONTSIZE", "99");  // another group by case: passed over
    // Without colour rows, ButtonColour has no value for either button.
    remove("SYSTEM", "COLOR1");
    remove("SYSTEM", "COLOR2");
    // The six-character password loads into ML6, which shows it as six asterisks.
    setSetting("MAIL", "POPPPASSWORD", "s3cret");
    open();

    EXPECT_EQ(box("Text9")->text(), "");
    EXPECT_EQ(box("Text10")->text(), "North hall");
    EXPECT_EQ(box("Text8")->text(), "45");
    // The row under the lower-case "system" group with value 99 is not used for the font size.
    EXPECT_EQ(box("T_Font")->text(), "18");
    EXPECT_EQ(box("TextInMsg")->text(), QString::fromUtf8("こんにちは"));
    EXPECT_FALSE(control<QCheckBox>("IF1")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("digitchk")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("ML9")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("Ml10(0)")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("Check1")->isChecked());
    for (const char* dr : {"DR1", "DR2", "DR3", "DR4", "DR5", "DR6"}) EXPECT_FALSE(control<QRadioButton>(dr)->isChecked());
    EXPECT_TRUE(control<QRadioButton>("IM1")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("TU1")->isChecked());
    // Authentication off: its user, password, CRAM-MD5 box and labels are greyed out.
    for (const char* w : {"Ml10(1)", "Ml10_Text(0)", "Ml10_Text(1)", "Label9(1)", "Label9(2)"})
        EXPECT_FALSE(control(w)->isEnabled()) << w;
    EXPECT_FALSE(form->ButtonColour(0).has_value());
    EXPECT_FALSE(form->ButtonColour(1).has_value());
    EXPECT_EQ(box("ML6")->text(), "s3cret");
    EXPECT_EQ(box("ML6")->displayText(), "******");
    // A fresh load leaves every update button disabled.
    EXPECT_TRUE(enabledButtons().isEmpty()) << enabledButtons().join(",").toStdString();
}

TEST_F(FormParamTest, CaptionsComeFromTheTextTablesAndTheHiddenSectionStaysOut) {
    open();
    EXPECT_EQ(control<QGroupBox>("Frame1")->title(), kp::LabelText(55));
    EXPECT_EQ(control<QGroupBox>("Frame13")->title(), kp::LabelText(72));
    EXPECT_EQ(control<QLabel>("Label18")->text(), kp::LabelText(71));
    EXPECT_EQ(control<QCheckBox>("Ml10(0)")->text(), kp::LabelText(98));
    EXPECT_EQ(control<QPushButton>("colorbtn(1)")->text(), kp::LabelText(73));
    EXPECT_EQ(control<QPushButton>("Command20")->text(), kp::ButtonText(13));
    EXPECT_EQ(control<QCheckBox>("hidouki")->text(), QString::fromUtf8("非同期送信"));
    // Frame7 is both hidden and disabled, so none of its controls can take input.
    EXPECT_TRUE(control<QGroupBox>("Frame7")->isHidden());
    EXPECT_FALSE(control<QGroupBox>("Frame7")->isEnabled());
    EXPECT_TRUE(box("Text4")->isHidden());
    EXPECT_EQ(box("Text8")->accessibleName(), kp::LabelText(70));
    // Secrets are masked; the code boxes take no input method.
    for (const char* b : {"Text1", "Text2", "Text7", "ML6", "Ml10_Text(1)"})
        EXPECT_EQ(box(b)->echoMode(), QLineEdit::Password) << b;
    // Besides being masked, the three code boxes accept no input-method composition.
    for (const char* b : {"Text1", "Text2", "Text7"})
        EXPECT_FALSE(box(b)->testAttribute(Qt::WA_InputMethodEnabled)) << b;
}

TEST_F(FormParamTest, EveryCaptionIsBoundToItsInputAndNamesIt) {
    // Each tuple gives a caption label, the input it must be the buddy of, and the LabelText entry
    // for the caption. Entries 56, 78 and 80 each serve two inputs, which is why the map below
    // names those inputs apart.
    const std::tuple<const char*, const char*, int> captions[] = {
        {"Label1", "Text1", 57},          {"Label2", "Text2", 56},           {"Label3", "Text7", 56},
        {"Label6", "ML1", 97},            {"Label5", "ML3", 94},             {"Label4", "ML5", 96},
        {"Label7", "ML6", 95},            {"Label8", "ML7", 14},             {"Label9(0)", "ML8", 5},
        {"Label9(1)", "Ml10_Text(0)", 102}, {"Label9(2)", "Ml10_Text(1)", 3}, {"Label16", "Text8", 70},
        {"Label27", "TextStampTime", 62}, {"Label28", "TextStampInterval", 64}, {"Label38", "TextRireki", 90},
        {"Label14", "Text5", 80},         {"Label15", "Text6", 78},          {"Label17", "Text9", 51},
        {"Label19", "Text10", 52},        {"Label23", "TextInMsg", 80},      {"Label22", "TextOutMsg", 78},
        {"Label20", "T_Font", 76},
    };
    // Inputs that share their caption with another are named apart: by their section's title, or
    // as the confirmation of the new password.
    const std::map<std::string, QString> apart = {
        {"Text7", kp::LabelText(56) + " (確認)"},        {"Text5", kp::LabelText(81) + " " + kp::LabelText(80)},
        {"Text6", kp::LabelText(81) + " " + kp::LabelText(78)}, {"TextInMsg", kp::LabelText(77) + " " + kp::LabelText(80)},
        {"TextOutMsg", kp::LabelText(77) + " " + kp::LabelText(78)}};
    // Buddies and accessible names are checked on a screen as it stands after load.
    open();
    for (const auto& [label, input, entry] : captions) {
        EXPECT_EQ(control<QLabel>(label)->buddy(), control(input)) << label;
        EXPECT_EQ(control<QLabel>(label)->text(), kp::LabelText(entry)) << label;
        const auto own = apart.find(input);
        EXPECT_EQ(control(input)->accessibleName(), own == apart.end() ? kp::LabelText(entry) : own->second) << input;
    }
    // The port boxes show their own caption; their names tell them apart by their server.
    for (const auto& [label, input, server] : {std::tuple{"LabelPort(0)", "ML2", 97}, std::tuple{"LabelPort(1)", "ML4", 94}}) {
        EXPECT_EQ(control<QLabel>(label)->buddy(), control(input)) << label;
        EXPECT_EQ(control<QLabel>(label)->text(), QString::fromUtf8("ポート")) << label;
        EXPECT_EQ(control(input)->accessibleName(), kp::LabelText(server) + QString::fromUtf8(" ポート")) << input;
    }
    // The unit after a box is no caption when one stands before it.
    EXPECT_EQ(control<QLabel>("Label18")->buddy(), nullptr);
    EXPECT_EQ(control<QLabel>("Label31")->buddy(), nullptr);
}

TEST_F(FormParamTest, EachNoticeEnablesOnlyTheButtonOfItsSection) {
    open();
    // Types "7" as real key events, so the box emits its change signals the way it does for a
    // person typing.
    auto type = [&](const char* name) { return [this, name] { QTest::keyClicks(box(name), "7"); }; };
    auto toggle = [&](const char* name) {
        return [this, name] { control<QAbstractButton>(name)->click(); };
    };
    // Each case names the control, the action on it, and the one button that must be enabled
    // afterwards.
    const std::vector<std::tuple<const char*, std::function<void()>, const char*>> cases = {
        {"Text1", type("Text1"), "Command2"},
        {"Text7", type("Text7"), "Command2"},
        {"Label3", [this] { QTest::mouseClick(control<QLabel>("Label3"), Qt::LeftButton); }, "Command2"},
        {"ML1", type("ML1"), "Command4"},
        {"ML4", type("ML4"), "Command4"},
        {"Ml10_Text(1)", [this] { box("Ml10_Text(1)")->setText("greyed but changed"); }, "Command4"},
        {"ML9", toggle("ML9"), "Command4"},
        {"hidouki", toggle("hidouki"), "Command4"},
        {"Ml10(1)", [this] { control<QAbstractButton>("Ml10(1)")->setChecked(true); }, "Command4"},
        {"DR4", toggle("DR4"), "Command5"},
        {"IM1", toggle("IM1"), "Command6"},
        {"TU3", toggle("TU3"), "Command7"},
        {"IF1", toggle("IF1"), "Command8"},
        {"Text5", type("Text5"), "Command3"},
        {"Text8", type("Text8"), "Command14"},
        {"Check2", toggle("Check2"), "Command15"},
        {"Text10", type("Text10"), "Command1"},
        {"T_Font", type("T_Font"), "Command16"},
        {"digitchk", toggle("digitchk"), "Command17"},
        {"TextOutMsg", type("TextOutMsg"), "Command18"},
        {"TextStampInterval", type("TextStampInterval"), "Command19"},
        {"TextRireki", type("TextRireki"), "Command20"},
    };
    for (const auto& [name, act, button] : cases) {
        // Each case starts from a new load, which disables every update button again.
        form->Form_Load();
        act();
        EXPECT_EQ(enabledButtons(), QStringList{button}) << name;
    }
    // Ticking and unticking again still counts as a change.
    form->Form_Load();
    control<QAbstractButton>("ML9")->click();
    control<QAbstractButton>("ML9")->click();
    EXPECT_EQ(enabledButtons(), QStringList{"Command4"});
}

// The interval box takes a text whose leading number (blanks skipped, then sign, digits, decimal
// point and exponent as far as they go; none counts as 0) lies in 0 to 9999, and stores it as
// typed; the station reads the same number from it. A refusal names the box and the range, and
// the box keeps what was typed.
TEST_F(FormParamTest, IntervalIsReadAsItsLeadingNumberByTheCheckAndTheStationAlike) {
    // The start of the refusal. Full-width digits add the `wide` phrase before the common tail.
    const QString refusal = kp::MsgText(31) + "\r\n「" + kp::LabelText(69) + "」には0～9999の数値を";
    const QString tail = QString::fromUtf8("入力してください。");
    const QString wide = QString::fromUtf8("半角の数字で");
    struct Case {
        QString typed;
        std::optional<double> minutes;  // what the station reads; none: refused
        bool wideDigits = false;
    };
    // Worked readings: "30分" gives 30, since the number stops at the first character that cannot
    // continue it. "1e3" gives 1000. "3e" gives 3, since an exponent without digits is dropped.
    // "abc" and "&H10" give 0. "9999.9" and "1e4" go over 9999 and are refused. "1e999" is out of
    // range and refused.
    const Case cases[] = {
        {"0", 0},        {"9999", 9999},   {QString::fromUtf8("30分"), 30}, {" 0030", 30}, {"+5", 5},
        {"1e3", 1000},   {"2.5E+1", 25},   {"3e", 3},                        {" - 0", 0},   {"abc", 0},
        {"&H10", 0},     {"   ", 0},       {"10000", {}},                   {"-1", {}},    {"", {}},
        {"9999.9", {}},  {"1e4", {}},      {"1e999", {}},                   {QString::fromUtf8("１０"), {}, true},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Each case starts from a stored "5", so a refusal shows up as the unchanged 5.
        setSetting("SYSTEM", "INTERVAL", "5");
        form->Form_Load();
        messages.clear();
        box("Text8")->setText(c.typed);
        click("Command14");
        const bool accepted = c.minutes.has_value();
        // An accepted text is stored exactly as typed, blanks and leading zeros included, as in "
        // 0030".
        EXPECT_EQ(values("SYSTEM", "INTERVAL"), QStringList{accepted ? c.typed : "5"});
        EXPECT_EQ(messages, QStringList{accepted ? kp::MsgText(12) : refusal + (c.wideDigits ? wide : "") + tail});
        EXPECT_EQ(control<QPushButton>("Command14")->isEnabled(), !accepted);
        EXPECT_EQ(box("Text8")->text(), c.typed);
        // The station parses the stored text into the same number that the check accepted.
        EXPECT_EQ(kp::StationSettings::Load(kp::Db(), false).interval, accepted ? *c.minutes : 5.0);
    }
}

// The points boxes take whole counts; an empty one takes the default its hint names: the minutes
// of the time unit chosen on the screen for 1スタンプ, 0 for 判定幅, shown in the box once saved.
TEST_F(FormParamTest, PointsAreCountsOfTheirDeclaredRangeAndAnEmptyBoxTakesTheDefaultItsHintNames) {
    struct Case {
        QString time, step;
        const char* unit;
        // storedTime and storedStep are the texts expected in the rows and boxes after an accepted
        // save.
        QString storedTime, storedStep;  // both empty: refused
        int refusedCaption = 0;
        QString allowed = QString::fromUtf8("0以上の数値を入力してください。");
    };
    const QString wide = QString::fromUtf8("0以上の数値を半角の数字で入力してください。");
    // The empty time box takes the minutes of the chosen unit: 1 for TU1, 15 for TU2, 30 for TU3.
    // The empty leeway takes 0. Refusals of the leeway omit the lower bound from their wording,
    // since negative leeways are allowed.
    const Case cases[] = {
        {"60", "10", "TU1", "60", "10"},
        {"0", "0", "TU2", "0", "0"},
        {"", "10", "TU1", "1", "10"},
        {"", "", "TU2", "15", "0"},
        {"", "5", "TU3", "30", "5"},
        {"2.5", "0", "TU1", "2.5", "0"},
        {QString::fromUtf8("30分"), "0", "TU1", QString::fromUtf8("30分"), "0"},
        // The leeway may be negative or more than TIME.
        {"60", "-10", "TU1", "60", "-10"},
        {"60", "-2.5分", "TU1", "60", "-2.5分"},
        {"60", "90", "TU1", "60", "90"},
        {"abc", "", "TU1", {}, {}, 62},
        {"60", "   ", "TU1", {}, {}, 64, QString::fromUtf8("数値を入力してください。")},
        {"60", "-", "TU1", {}, {}, 64, QString::fromUtf8("数値を入力してください。")},
        {"60", QString::fromUtf8("－１０"), "TU1", {}, {}, 64, QString::fromUtf8("数値を半角の数字で入力してください。")},
        {QString::fromUtf8("６０"), "0", "TU1", {}, {}, 62, wide},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE((c.time + " / " + c.step + " / " + c.unit).toStdString());
        // The stored values are reset to 30 and 5 so that a refusal can be seen leaving them
        // unchanged.
        setSetting("STAMP", "TIME", "30");
        setSetting("STAMP", "INTERVAL", "5");
        form->Form_Load();
        // The unit is chosen on the screen after the load and is not saved first. The screen's
        // current choice decides the default.
        control<QAbstractButton>(c.unit)->click();
        messages.clear();
        box("TextStampTime")->setText(c.time);
        box("TextStampInterval")->setText(c.step);
        click("Command19");
        const bool accepted = !c.storedTime.isEmpty();
        EXPECT_EQ(values("STAMP", "TIME"), QStringList{accepted ? c.storedTime : "30"});
        EXPECT_EQ(values("STAMP", "INTERVAL"), QStringList{accepted ? c.storedStep : "5"});
        // After an accepted save the boxes show what was stored, so a default is written into an
        // empty box. After a refusal they keep the typed text.
        EXPECT_EQ(box("TextStampTime")->text(), accepted ? c.storedTime : c.time);
        EXPECT_EQ(box("TextStampInterval")->text(), accepted ? c.storedStep : c.step);
        EXPECT_EQ(messages, QStringList{accepted ? kp::MsgText(12)
                                                 : kp::MsgText(31) + "\r\n「" + kp::LabelText(c.refusedCaption) + "」には" + c.allowed});
        EXPECT_EQ(control<QPushButton>("Command19")->isEnabled(), !accepted);
    }
}

// Every value the mail section sends to a server is checked before anything is stored: a port
// the mail layer takes (empty: the usual port), no line break or other control character.
TEST_F(FormParamTest, MailValuesAreCheckedBeforeAnyIsStored) {
    const QString port = QString::fromUtf8("のポート番号」には1～65535の整数を入力してください。");
    const QString widePort = QString::fromUtf8("のポート番号」には1～65535の整数を半角の数字で入力してください。");
    const QString noControl = QString::fromUtf8("」に改行や制御文字は使えません。");
    const QString smtpAuth = QString::fromUtf8("「SMTP認証の");
    const QString smtp = "「" + kp::LabelText(97), pop = "「" + kp::LabelText(94);
    struct Case {
        const char* box;
        const char* key;
        QString typed;
        QString refusal;  // empty: stored as typed
        bool auth = true;
    };
    // Ports outside 1 to 65535, a sign, full-width digits and a trailing line break are refused. "
    // 995 " and an empty port are stored as typed. A control character is refused in every value
    // sent to a server. The sender name and an authentication user while authentication is off are
    // stored with them.
    const Case cases[] = {
        {"ML2", "SMTPPORT", "0", smtp + port},
        {"ML2", "SMTPPORT", "65536", smtp + port},
        {"ML2", "SMTPPORT", "+25", smtp + port},
        {"ML2", "SMTPPORT", QString::fromUtf8("２５"), smtp + widePort},
        {"ML4", "POPPORT", "70000", pop + port},
        {"ML4", "POPPORT", "pop3", pop + port},
        {"ML4", "POPPORT", "110\r\n", pop + port},
        {"ML1", "SMTPSERVER", "smtp.example.org\r\n", smtp + noControl},
        {"ML3", "POPSERVER", "pop.example.org\t1", pop + noControl},
        {"ML5", "POPUSER", "popuser\r\nDELE 1", "「" + kp::LabelText(96) + noControl},
        {"ML6", "POPPPASSWORD", "pw\nDELE 1", "「" + kp::LabelText(95) + noControl},
        {"ML8", "ADDRESS", "station@example.org\r\nRSET", "「" + kp::LabelText(5) + noControl},
        {"Ml10_Text(0)", "AUTHUSER", "mailer\r\nx", smtpAuth + kp::LabelText(102) + noControl},
        {"Ml10_Text(1)", "AUTHPASSWORD", QString("pw") + QChar(1), smtpAuth + kp::LabelText(3) + noControl},
        {"ML2", "SMTPPORT", "587", {}},
        {"ML2", "SMTPPORT", "", {}},
        {"ML4", "POPPORT", " 995 ", {}},
        {"ML7", "NAME", QString::fromUtf8("名前\t"), {}},  // the sender name is stored only, never sent
        {"Ml10_Text(0)", "AUTHUSER", "mailer\r\nx", {}, false},  // greyed out, not sent without authentication
    };
    const char* const keys[] = {"SMTPSERVER", "SMTPPORT", "POPSERVER", "POPPORT", "POPUSER", "POPPPASSWORD",
                                "NAME", "ADDRESS", "AUTH", "AUTHUSER", "AUTHPASSWORD"};
    // A snapshot of every mail row as key=values, so a refusal is seen to change none of them, not
    // only the row of the box typed into.
    auto mailRows = [&] {
        QStringList rows;
        for (const char* k : keys) rows << k + ("=" + values("MAIL", k).join("|"));
        return rows;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString());
        // AUTH is stored before the screen opens, so the load decides whether the authentication
        // boxes are enabled.
        setSetting("MAIL", "AUTH", c.auth ? "1" : "0");
        open();
        const QStringList before = mailRows();
        messages.clear();
        box(c.box)->setText(c.typed);
        // Makes sure the box took the text whole, control characters included, so the save is what
        // checks it.
        ASSERT_EQ(box(c.box)->text(), c.typed);
        click("Command4");
        // The typed text stays in the box whether it is stored or refused.
        EXPECT_EQ(box(c.box)->text(), c.typed);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
            EXPECT_EQ(values("MAIL", c.key), QStringList{c.typed});
            continue;
        }
        EXPECT_EQ(messages, QStringList{kp::MsgText(31) + "\r\n" + c.refusal});
        EXPECT_EQ(mailRows(), before);
        EXPECT_TRUE(control<QPushButton>("Command4")->isEnabled());
    }
}

TEST_F(FormParamTest, SavingASectionWritesItsRowsAndDisablesOnlyItsButton) {
    remove("SYSTEM", "NAME1");  // a missing row is inserted, not reported saved with nothing stored
    // With no TIMEUNIT row, saving the unit section has to insert one.
    remove("DATA", "TIMEUNIT");
    open();
    box("Text9")->setText("Kelvara school");
    box("Text10")->setText("Room 2");
    // The changes touch six other sections. Saving Command1 stores only the names and leaves those
    // six buttons enabled.
    control<QAbstractButton>("TU2")->click();
    box("T_Font")->clear();
    box("TextRireki")->clear();
    control<QAbstractButton>("IF1")->click();
    control<QAbstractButton>("Check2")->click();
    control<QAbstractButton>("DR5")->click();
    click("Command1");
    EXPECT_EQ(values("SYSTEM", "NAME1"), QStringList{"Kelvara school"});
    EXPECT_EQ(values("SYSTEM", "NAME2"), QStringList{"Room 2"});
    EXPECT_EQ(enabledButtons(), (QStringList{"Command5", "Command7", "Command8", "Command15", "Command16", "Command20"}));
    // The sections are saved in a different order from the one listed above. Each button writes
    // only its own rows.
    for (const char* b : {"Command7", "Command16", "Command20", "Command8", "Command15", "Command5"}) click(b);
    EXPECT_TRUE(enabledButtons().isEmpty());
    // TU2 is stored as "15M", matching the 15 minutes it gives an empty 1スタンプ box.
    EXPECT_EQ(values("DATA", "TIMEUNIT"), QStringList{"15M"});
    // The emptied font box stores 18 and shows it again. The emptied history box stores "1".
    EXPECT_EQ(values("SYSTEM", "FONTSIZE"), QStringList{"18"});
    EXPECT_EQ(box("T_Font")->text(), "18");
    EXPECT_EQ(values("SYSTEM", "HISTORY"), QStringList{"1"});
    // IF1 was loaded unticked from "2", so one click ticks it and it is stored as "1".
    EXPECT_EQ(values("INFORMATION", "MAIL"), QStringList{"1"});
    EXPECT_EQ(values("SYSTEM", "IOSTART"), QStringList{"1"});
    EXPECT_EQ(values("SYSTEM", "DATARANGE"), QStringList{"5Y"});
    // Seven saves, each answered by the same message.
    EXPECT_EQ(messages, QStringList(7, kp::MsgText(12)));
}

TEST_F(FormParamTest, UnselectedRetentionStoresAnEmptyText) {
    setSetting("SYSTEM", "DATARANGE", "2Y");
    open();
    // With no retention option selected, no change could enable Command5, so the test enables it
    // directly through UpdateButton.
    form->UpdateButton(ParamSection::DataRange)->setEnabled(true);
    click("Command5");
    // A save with no option selected replaces "2Y" with an empty text.
    EXPECT_EQ(values("SYSTEM", "DATARANGE"), QStringList{""});
}

TEST_F(FormParamTest, AFailureInTheMiddleOfASectionLeavesItAsItWas) {
    // Only the update of NAME2 is refused, yet NAME1 keeps its old value too: the section is
    // written as one unit.
    kp::RawSql(kp::Db()).execute("CREATE TRIGGER refuse BEFORE UPDATE ON Ini WHEN NEW.KEY2 = 'NAME2' "
                     "BEGIN SELECT RAISE(ABORT, 'name two refused'); END");
    setSetting("SYSTEM", "NAME1", "Old one");
    open();
    box("Text9")->setText("New one");
    box("Text10")->setText("New two");
    click("Command1");
    EXPECT_EQ(values("SYSTEM", "NAME1"), QStringList{"Old one"});
    ASSERT_EQ(messages.size(), 1);
    // The database's own text goes to the daily log, the box gives a Japanese reason.
    EXPECT_EQ(messages[0], kp::MsgText(30) + "\r\n" +
                               QString::fromUtf8("データベースを読み書きできませんでした。詳しくは日次ログをご覧ください。"));
    // The database's error text reaches the daily log rather than the message box.
    EXPECT_TRUE(kptest::TodaysLog().contains("name two refused")) << kptest::TodaysLog().toStdString();
    // The button stays enabled and Text9 keeps its new text, so the save can be retried without
    // typing again.
    EXPECT_TRUE(control<QPushButton>("Command1")->isEnabled());
    EXPECT_EQ(box("Text9")->text(), "New one");
}

TEST_F(FormParamTest, MailSectionSavesItsRowsAndAddsBackgroundSendingOnce) {
    // The test needs the HIDOUKI row to be absent at the start.
    ASSERT_TRUE(values("MAIL", "HIDOUKI").isEmpty());
    open();
    // Hidouki_Found reports whether the HIDOUKI row exists. The first save inserts it, with "0"
    // for the unticked box.
    EXPECT_FALSE(form->Hidouki_Found());
    box("ML1")->setText("smtp.example.org");
    box("ML6")->setText("pop-secret");
    control<QAbstractButton>("ML9")->click();
    control<QAbstractButton>("Ml10(0)")->click();
    // Ticking Ml10(0) enables the authentication user box at once, without a save.
    EXPECT_TRUE(control("Ml10_Text(0)")->isEnabled());
    box("Ml10_Text(0)")->setText("mailer");
    box("Ml10_Text(1)")->setText("auth-secret");
    click("Command4");
    EXPECT_EQ(values("MAIL", "HIDOUKI"), QStringList{"0"});
    EXPECT_TRUE(form->Hidouki_Found());
    EXPECT_EQ(values("MAIL", "SMTPSERVER"), QStringList{"smtp.example.org"});
    EXPECT_EQ(values("MAIL", "POPPPASSWORD"), QStringList{"pop-secret"});
    EXPECT_EQ(values("MAIL", "AUTHPASSWORD"), QStringList{"auth-secret"});
    // Ticked ML9 is stored as "POP". Unticked, it is stored as "-", as the second save shows.
    EXPECT_EQ(values("MAIL", "CERTIFICATION"), QStringList{"POP"});
    EXPECT_EQ(values("MAIL", "AUTH"), QStringList{"1"});
    control<QAbstractButton>("hidouki")->click();
    control<QAbstractButton>("ML9")->click();
    click("Command4");
    // Still one HIDOUKI row, now "1": the row is inserted once and updated afterwards.
    EXPECT_EQ(values("MAIL", "HIDOUKI"), QStringList{"1"});
    EXPECT_EQ(values("MAIL", "CERTIFICATION"), QStringList{"-"});
    EXPECT_EQ(messages, QStringList(2, kp::MsgText(12)));
    // Neither message shows a password that was typed.
    for (const QString& m : messages) EXPECT_FALSE(m.contains("secret"));
    // A reopened screen finds the row and shows the box ticked.
    open();
    EXPECT_TRUE(form->Hidouki_Found());
    EXPECT_TRUE(control<QCheckBox>("hidouki")->isChecked());
}

TEST_F(FormParamTest, ColourDialogChoosesTheStoredColourNumber) {
    // The stubbed picker returns this value. Resetting it to no value stands for a cancelled
    // dialog.
    std::optional<QColor> answer = QColor(0x11, 0x22, 0x33);
    QColor offered;
    kp::SetColourPicker([&](const QColor& initial, const QString& title, QWidget*) {
        offered = initial;
        EXPECT_EQ(title, QString::fromUtf8("色の選択"));
        return answer;
    });
    // The stored number holds red in its lowest byte. 13434828 is 0xCCFFCC, and QColor(0x11, 0x22,
    // 0x33) is saved as 0x332211.
    setSetting("SYSTEM", "COLOR1", "13434828");
    const QStringList colour2 = values("SYSTEM", "COLOR2");
    open();
    EXPECT_EQ(control<QPushButton>("colorbtn(0)")->palette().color(QPalette::Button), kp::style::ColourFromNumber(13434828));
    click("colorbtn(0)");
    EXPECT_EQ(offered, kp::style::ColourFromNumber(13434828));
    EXPECT_EQ(control<QPushButton>("colorbtn(0)")->palette().color(QPalette::Button), QColor(0x11, 0x22, 0x33));
    answer.reset();  // cancelled: the colour stays and the section still counts as changed
    click("colorbtn(1)");
    // Both colour buttons belong to Command16's section, so even a cancelled pick enables it.
    EXPECT_EQ(enabledButtons(), QStringList{"Command16"});
    click("Command16");
    EXPECT_EQ(values("SYSTEM", "COLOR1"), QStringList{QString::number(0x332211)});
    // The cancelled pick on colorbtn(1) leaves COLOR2 as it was.
    EXPECT_EQ(values("SYSTEM", "COLOR2"), colour2);
}

// A file chosen as a sound is shown with its path and joins sound/ only when the section is
// saved, under a name that replaces no other sound; the station then plays the copy.
TEST_F(FormParamTest, AChosenSoundIsCopiedOnTheSaveUnderANameNoOtherSoundHas) {
    // The sound folder lives under the fixture's directory, and the two shipped sounds are copied
    // into it.
    const QString sound = dir.filePath("sound");
    for (const char* shipped : {"piko.wav", "pikabu.wav"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR "/data/sound/") + shipped, sound + "/" + shipped));
    const QByteArray shippedPiko = ReadAll(sound + "/piko.wav");
    QTemporaryDir elsewhere;
    // The chosen file shares its name with a shipped sound but has different bytes, so the copy
    // must take another name, piko_2.wav.
    const QString chosen = QDir(elsewhere.path()).filePath("piko.wav");  // the name of a shipped sound
    // Mono 16-bit PCM at 11025 Hz. Its 4410 data bytes come to 0.2 seconds.
    const QByteArray chime = Wave(1, 1, 11025, 16, 4410, 0x31);
    ASSERT_FALSE(chime == shippedPiko);
    WriteAll(chosen, chime);
    QString answer = chosen;
    // The stubbed picker checks that it is offered WAV files and opened in the sound folder.
    kp::SetFilePicker([&](const QString& filter, const QString& folder, QWidget*) {
        EXPECT_EQ(filter, QString::fromUtf8("音声ファイル (*.wav)"));
        EXPECT_EQ(folder, sound);
        return answer;
    });
    const QStringList shippedFiles = QDir(sound).entryList(QDir::Files);
    open();
    // Command13 picks the sound for Text6, which is stored as OUTSOUND. It only fills the box and
    // enables Command3, with no message.
    click("Command13");
    EXPECT_EQ(box("Text6")->text(), chosen);
    EXPECT_EQ(enabledButtons(), QStringList{"Command3"});
    EXPECT_TRUE(messages.isEmpty());
    form->Form_Load();  // left unsaved: nothing was copied
    EXPECT_EQ(QDir(sound).entryList(QDir::Files), shippedFiles);
    EXPECT_EQ(box("Text6")->text(), "sound\\piko.wav");
    answer.clear();  // cancelled: box and button as they were
    click("Command13");
    EXPECT_EQ(box("Text6")->text(), "sound\\piko.wav");
    EXPECT_TRUE(enabledButtons().isEmpty());

    answer = chosen;
    click("Command13");
    click("Command3");
    EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
    // The stored path is relative and uses a backslash, with the new name.
    EXPECT_EQ(values("SYSTEM", "OUTSOUND"), QStringList{"sound\\piko_2.wav"});
    EXPECT_EQ(box("Text6")->text(), "sound\\piko_2.wav");
    EXPECT_TRUE(enabledButtons().isEmpty());
    EXPECT_EQ(ReadAll(sound + "/piko.wav"), shippedPiko);
    EXPECT_EQ(ReadAll(sound + "/piko_2.wav"), chime);
    // The station resolves the stored path to the copied file, and the player loads it.
    const QString played = kp::StationSettings::Load(kp::Db(), false).outSoundPath;
    EXPECT_EQ(QFileInfo(played).canonicalFilePath(), QFileInfo(sound + "/piko_2.wav").canonicalFilePath());
    EXPECT_EQ(PlayerStatus(played), QSoundEffect::Ready);

    // The same file chosen again is the copy already there.
    click("Command12");
    click("Command3");
    EXPECT_EQ(values("SYSTEM", "INSOUND"), QStringList{"sound\\piko_2.wav"});
    // The two shipped files plus a single copy: choosing the same file for INSOUND reuses
    // piko_2.wav.
    EXPECT_EQ(QDir(sound).entryList(QDir::Files).size(), 3);

    // A save that fails takes its copy away again and leaves the box as typed.
    kp::RawSql(kp::Db()).execute("CREATE TRIGGER refuse BEFORE UPDATE ON Ini WHEN NEW.KEY2 = 'INSOUND' "
                     "BEGIN SELECT RAISE(ABORT, 'sound refused'); END");
    // A new file, so that a failed save has a copy to remove.
    const QString bell = QDir(elsewhere.path()).filePath("bell.wav");
    WriteAll(bell, Wave(1, 1, 8000, 8, 800, 0x80));
    answer = bell;
    messages.clear();
    click("Command12");
    click("Command3");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30) + "\r\n")) << messages[0].toStdString();
    // The copy made for the failed save is removed. INSOUND keeps its old value and Text5 keeps
    // the chosen path.
    EXPECT_FALSE(QFile::exists(sound + "/bell.wav"));
    EXPECT_EQ(values("SYSTEM", "INSOUND"), QStringList{"sound\\piko_2.wav"});
    EXPECT_EQ(box("Text5")->text(), bell);
}

// Only a WAV sound the station's player can play is taken, when it is chosen and when it is
// saved; a refusal names the box and the file, and the box keeps its text.
TEST_F(FormParamTest, ASoundThatTheStationCannotPlayIsRefused) {
    // A data chunk and a 16-bit mono fmt chunk, used to build files whose chunks come in unusual
    // orders.
    const QByteArray samples = Chunk("data", QByteArray(1600, '\0'));
    const QByteArray format16 = Chunk("fmt ", Format(1, 1, 8000, 16));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool taken;
        QSoundEffect::Status player;  // what the player itself makes of it
    };
    // Taken: 8-, 24- and 32-bit PCM, a LIST chunk before fmt, and an 18-byte fmt. Refused: text, a
    // RIFF without chunks, format tag 3, format tag 0xFFFE, 12 bits, no samples and data before
    // fmt. The player's own verdict on the no-samples file is Ready, even though the screen
    // refuses it.
    const Case cases[] = {
        {"pcm8", Wave(1, 1, 8000, 8, 800), true, QSoundEffect::Ready},
        {"pcm24stereo", Wave(1, 2, 44100, 24, 600), true, QSoundEffect::Ready},
        {"pcm32", Wave(1, 1, 44100, 32, 400), true, QSoundEffect::Ready},
        {"listfirst", Riff(Chunk("LIST", "abcd") + format16 + samples), true, QSoundEffect::Ready},
        {"format18", Riff(Chunk("fmt ", Format(1, 1, 8000, 16, QByteArray(2, '\0'))) + samples), true, QSoundEffect::Ready},
        {"text", "hello, this is no sound\n", false, QSoundEffect::Error},
        {"riffonly", Riff({}), false, QSoundEffect::Error},
        {"float", Wave(3, 1, 44100, 32, 400), false, QSoundEffect::Error},
        {"extensible",
         Riff(Chunk("fmt ", Format(0xFFFE, 2, 44100, 16, QByteArray::fromHex("16001000030000000100000000001000800000aa00389b71"))) +
              samples),
         false, QSoundEffect::Error},
        {"bits12", Wave(1, 1, 8000, 12, 800), false, QSoundEffect::Error},
        {"nosamples", Wave(1, 1, 8000, 16, 0), false, QSoundEffect::Ready},  // loads, plays nothing
        {"samplesfirst", Riff(samples + format16), false, QSoundEffect::Error},
    };
    const QString sound = dir.filePath("sound");
    for (const char* shipped : {"piko.wav", "pikabu.wav"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR "/data/sound/") + shipped, sound + "/" + shipped));
    QTemporaryDir elsewhere;
    QString answer;
    kp::SetFilePicker([&](const QString&, const QString&, QWidget*) { return answer; });
    const QString notWave = QString::fromUtf8("は再生できるWAV形式（PCM）の音声ではありません。");
    const QString inBox = "「" + kp::LabelText(81) + "（" + kp::LabelText(80) + "）」のファイル ";
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(elsewhere.path()).filePath(QString::fromLatin1(c.name) + ".wav");
        WriteAll(path, c.bytes);
        // Records what the player itself makes of each file, next to whether the screen takes it.
        EXPECT_EQ(PlayerStatus(path), c.player);
        // Each case starts with INSOUND at pikabu.wav, so a refusal is seen leaving it unchanged.
        setSetting("SYSTEM", "INSOUND", "sound\\pikabu.wav");
        form->Form_Load();
        messages.clear();
        answer = path;
        click("Command12");
        const QStringList refusal{kp::MsgText(31) + "\r\n" + inBox + path + " " + notWave};
        if (c.taken) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join("/").toStdString();
            EXPECT_EQ(box("Text5")->text(), path);
            click("Command3");
            EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
            // An accepted file is copied under its own name, since no sound in the folder has it.
            EXPECT_EQ(values("SYSTEM", "INSOUND"), QStringList{"sound\\" + QString::fromLatin1(c.name) + ".wav"});
            continue;
        }
        EXPECT_EQ(messages, refusal);
        EXPECT_EQ(box("Text5")->text(), "sound\\pikabu.wav");
        // Typed rather than chosen, it is refused by the save.
        messages.clear();
        // A path typed into the box skips the picker's check, so the save has to refuse it again.
        box("Text5")->setText(path);
        click("Command3");
        EXPECT_EQ(messages, refusal);
        EXPECT_EQ(values("SYSTEM", "INSOUND"), QStringList{"sound\\pikabu.wav"});
        EXPECT_EQ(box("Text5")->text(), path);
        // A refused file is never copied into the sound folder.
        EXPECT_FALSE(QFile::exists(sound + "/" + c.name + ".wav"));
    }
    // A name without a file of it in sound/ cannot be played either.
    form->Form_Load();
    messages.clear();
    box("Text6")->setText("sound\\nothere.wav");
    click("Command3");
    EXPECT_EQ(messages, QStringList{kp::MsgText(31) + "\r\n「" + kp::LabelText(81) + "（" + kp::LabelText(78) +
                                    "）」のファイル " + sound + QString::fromUtf8("/nothere.wav が見つかりません。")});
    EXPECT_EQ(values("SYSTEM", "OUTSOUND"), QStringList{"sound\\piko.wav"});
}

TEST_F(FormParamTest, AdministratorCodeChange) {
    // A second USER row, for an operator named CLERK, against which a new administrator code is
    // compared.
    kp::RawSql(kp::Db()).execute("INSERT INTO Ini (KEY1, KEY2, value1, value2) VALUES ('SYSTEM', 'USER', 'CLERK', '1')");
    struct Case {
        const char *current, *next, *again;
        int msg;
    };
    // The current code matches regardless of case. Both new entries are trimmed and upper-cased
    // before they are compared. So " clerk" and "CLERK " agree and then meet the operator's name
    // (message 11), while "Admin" against the current "admin" gets message 20, as the other cases
    // listed with 20 do.
    const Case cases[] = {
        {"WRONG", "BOSS", "BOSS", 4},  {"ADMIN", "ADMIN", "ADMIN", 20}, {"ADMIN", "BOSS", "BOSX", 20},
        {"ADMIN", "", "", 20},         {"ADMIN", "clerk", "clerk", 11}, {"admin", "Admin", "Admin", 20},
        {"ADMIN", " \t ", " \t ", 20}, {" admin ", " clerk", "CLERK ", 11},
    };
    open();
    for (const Case& c : cases) {
        messages.clear();
        box("Text1")->setText(c.current);
        box("Text2")->setText(c.next);
        box("Text7")->setText(c.again);
        click("Command2");
        EXPECT_EQ(messages, QStringList{kp::MsgText(c.msg)}) << c.current << "/" << c.next << "/" << c.again;
        // No refused change alters the stored code, and the button stays enabled.
        EXPECT_EQ(values("SYSTEM", "PASSWORD"), QStringList{"ADMIN"});
        EXPECT_TRUE(control<QPushButton>("Command2")->isEnabled());
    }
    // A character no code takes is refused as an operator's code is, naming the box.
    messages.clear();
    box("Text1")->setText("ADMIN");
    // \a is character 7, the number passed to UnusableCharacterText.
    box("Text2")->setText("BO\aSS");
    box("Text7")->setText("BO\aSS");
    click("Command2");
    EXPECT_EQ(messages, QStringList{kp::MsgText(31) + "\r\n" + kp::UnusableCharacterText(kp::LabelText(56), 7)});
    EXPECT_EQ(values("SYSTEM", "PASSWORD"), QStringList{"ADMIN"});
    // The session logged in with the old code continues with the new one.
    kp::Session().LoginCode = "ADMIN";
    messages.clear();
    box("Text1")->setText("admin");
    box("Text2")->setText("newBoss");
    box("Text7")->setText("newBoss");
    click("Command2");
    EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
    // The new code is stored upper-cased, and the session that logged in with the old code follows
    // it.
    EXPECT_EQ(kp::Session().LoginCode, "NEWBOSS");
    EXPECT_EQ(values("SYSTEM", "PASSWORD"), QStringList{"NEWBOSS"});
    // The administrator's USER row is renamed along with PASSWORD, and its value2 becomes twenty
    // "1" characters. Ordered by value1, CLERK comes first and the renamed row second.
    const kp::Rows users = kp::RawSql(kp::Db()).query("SELECT value1, value2 FROM Ini WHERE KEY1 = 'SYSTEM' AND KEY2 = 'USER' ORDER BY value1");
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users.text(1, 0), "NEWBOSS");
    EXPECT_EQ(users.text(1, 1), QString(20, '1'));
    // After the save the button is disabled, and Text2 still holds the seven typed characters,
    // masked.
    EXPECT_FALSE(control<QPushButton>("Command2")->isEnabled());
    EXPECT_EQ(box("Text2")->displayText(), "*******");

    // Another operator's session keeps its code.
    kp::Session().LoginCode = "CLERK";
    box("Text1")->setText("newboss");
    box("Text2")->setText("Boss3");
    box("Text7")->setText("Boss3");
    click("Command2");
    // A session logged in under another code keeps it, while the stored code still changes.
    EXPECT_EQ(values("SYSTEM", "PASSWORD"), QStringList{"BOSS3"});
    EXPECT_EQ(kp::Session().LoginCode, "CLERK");

    // Logging in with the new code typed in lower case: every right and every department.
    kp::Session().LoginCode = QString("boss3").toUpper();
    // Set(2) on the toolbar enables each of these buttons, and every department is visible to the
    // new code.
    kp::Toolbar bar;
    bar.Set(2);
    for (int b : {6, 13, 14, 15, 18, 19}) EXPECT_TRUE(bar.enabled(b)) << b;
    EXPECT_TRUE(kp::VisibleDepartments().all);
}

TEST_F(FormParamTest, AdministratorCodeChangeIsOneTransaction) {
    // The trigger refuses the rename of the USER row, so the PASSWORD update has to be rolled back
    // with it.
    kp::RawSql(kp::Db()).execute("CREATE TRIGGER refuse BEFORE UPDATE ON Ini WHEN OLD.KEY2 = 'USER' "
                     "BEGIN SELECT RAISE(ABORT, 'rename refused'); END");
    open();
    box("Text1")->setText("ADMIN");
    box("Text2")->setText("BOSS");
    box("Text7")->setText("BOSS");
    click("Command2");
    EXPECT_EQ(values("SYSTEM", "PASSWORD"), QStringList{"ADMIN"});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30) + "\r\n"));
    // The failure message does not include the new code.
    EXPECT_FALSE(messages[0].contains("BOSS"));
}

// The open station takes every setting it holds when a save names it, and shows again what its
// controls take from those settings; opening the settings screen (a mere read) changes nothing.
TEST_F(FormParamTest, StationTakesEverySavedSettingAtOnce) {
    // The picker always answers blue, so the colour reaching the station is known.
    kp::SetColourPicker([](const QColor&, const QString&, QWidget*) { return std::optional<QColor>(QColor(0, 0, 255)); });
    auto station = std::make_unique<kp::FormInOut>();
    station->Form_Load();
    // Before any save, the station holds an interval of 1.
    ASSERT_EQ(station->settings().interval, 1);
    auto* history = station->findChild<QLabel*>("Label7");
    const QString historyBefore = history->text();
    const qreal fontBefore = station->findChild<QLabel*>("Label6")->font().pointSizeF();
    // Neither this stored value nor opening the settings screen reaches the open station.
    setSetting("SYSTEM", "HISTORY", "5");  // stored behind the station's back: not taken yet
    open();
    EXPECT_EQ(history->text(), historyBefore);
    EXPECT_EQ(station->settings().historyDays, 1);
    auto* digits = station->findChild<QCheckBox*>("Check2");
    // A change made at the station itself, to see whether a later save of another setting
    // overwrites it.
    digits->setChecked(!digits->isChecked());  // the person at the station changed it
    const bool ticked = digits->isChecked();
    box("Text8")->setText("20");
    // Saving only the interval makes the station reload all of its settings, HISTORY included, and
    // show the history label again.
    click("Command14");
    EXPECT_EQ(station->settings().interval, 20);
    EXPECT_EQ(station->settings().historyDays, 5);  // every setting is taken, not only those named
    EXPECT_EQ(history->text(), "5 " + kp::LabelText(147));
    EXPECT_EQ(digits->isChecked(), ticked) << "the box follows only a save of its own setting";
    // The colour, font and message sections are saved in turn. The station takes each of them.
    click("colorbtn(0)");
    box("T_Font")->setText("30");
    box("TextInMsg")->setText("Welcome");
    click("Command16");
    click("Command18");
    EXPECT_EQ(station->settings().colour1, QColor(0, 0, 255));
    EXPECT_EQ(station->settings().msgIn, "Welcome");
    EXPECT_EQ(station->findChild<QLabel*>("Label6")->font().pointSizeF(), 30);
    EXPECT_NE(fontBefore, 30);
    control<QAbstractButton>("digitchk")->click();
    click("Command17");
    // After DigitChk is saved, the station's box follows the stored value, ticked exactly when it
    // is 1.
    EXPECT_EQ(digits->isChecked(), kp::Settings::Load().wholeOr(kp::setting::DigitChk) == 1);
    // A write made through SaveSettings without the screen reaches the open station too, and
    // returns MsgText(12)'s number.
    ASSERT_EQ(kp::SaveSettings(kp::Db(), {kp::WriteOf(kp::setting::NoticeText, "Closed at noon")}).msg, 12);
    EXPECT_EQ(station->findChild<QPlainTextEdit*>("Text2")->toPlainText(), "Closed at noon");
}

}  // namespace
