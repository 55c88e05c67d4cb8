// The extended settings, visit purposes and label texts screens, offscreen.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "main/data/Settings.h"
#include "main/data/VisitPurpose.h"
#include "main/settings/FormEnhance.h"
#include "main/settings/FormLabel.h"
#include "main/settings/FormTarget.h"
#include "main/station/Purpose.h"
#include "tests/support/Fixture.h"
#include "tests/support/QtPrint.h"
#include "main/data/RawSql.h"

namespace {

// Fixture for the extended settings, visit purposes and label texts screens, which reads the Ini
// table through raw SQL so each assertion checks what a screen stored rather than what it shows.
class SettingsScreensTest : public kptest::ProgramFixture {
protected:
    // Returns value1 when column is 0 and value2 for any other number, one entry per Ini row with
    // both keys in rowid order, so a duplicated row shows up as a second entry. A NULL cell
    // becomes the text "<null>" so it can be told apart from an empty string.
    QStringList values(const QString& k1, const QString& k2, int column = 0) const {
        const kp::Rows r = kp::RawSql(kp::Db()).query(
            column == 0 ? "SELECT value1 FROM Ini WHERE KEY1 = ? AND KEY2 = ? ORDER BY rowid"
                        : "SELECT value2 FROM Ini WHERE KEY1 = ? AND KEY2 = ? ORDER BY rowid", {k1, k2});
        QStringList out;
        for (size_t i = 0; i < r.size(); ++i) out << (r[i][0].isNull() ? "<null>" : r.text(i, 0));
        return out;
    }
    // Counts every Ini row under the first key, whatever its second key, to show whether a save
    // inserted rows or only updated existing ones.
    int count(const QString& k1) const {
        return int(kp::RawSql(kp::Db()).query("SELECT 1 FROM Ini WHERE KEY1 = ?", {k1}).size());
    }
};

TEST_F(SettingsScreensTest, EnhanceOpensEmptyAndInsertsItsRowsOnce) {
    // Removes every row the screen's sections write, so the screen opens with nothing stored and
    // its first save has to insert.
    kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY2 IN ('MAXNUM','MAXMSG','WAITSEC','REFUSED','ANOTHERWINDOWS','LEAVING','CIN','COUT','CMETHOD','LOG')");
    // LEAVING is given back a row holding "2", so the later save by Command3 can be seen replacing
    // it with "1" for the ticked Check5.
    setSetting("SYSTEM", "LEAVING", "2");
    kp::FormEnhance form;
    EXPECT_EQ(form.Text1->text(), "");
    EXPECT_FALSE(form.Check5->isChecked());
    // On open, Command4 is the only one of these buttons that is enabled.
    EXPECT_FALSE(form.Command1->isEnabled());
    EXPECT_FALSE(form.Command3->isEnabled());
    EXPECT_TRUE(form.Command4->isEnabled());
    EXPECT_FALSE(form.Frame2->Command2->isEnabled());
    EXPECT_EQ(form.Frame1->title(), kp::LabelText(235));
    EXPECT_EQ(form.Check7->text(), kp::LabelText(252));

    form.Text1->setText("30");
    form.Text2->setText("Full|come back later");
    form.Text6->setText("5");
    form.Check1->setChecked(true);
    form.Check5->setChecked(true);  // another frame: its button stays enabled after the first save
    // The first save inserts the section's rows. An unticked box is stored as "0" rather than left
    // without a row.
    form.Command1->click();
    EXPECT_EQ(values("SYSTEM", "MAXNUM"), QStringList{"30"});
    EXPECT_EQ(values("SYSTEM", "MAXMSG"), QStringList{"Full|come back later"});
    // The value2 column of an inserted row is an empty string, not NULL.
    EXPECT_EQ(values("SYSTEM", "MAXMSG", 1), QStringList{""});
    EXPECT_EQ(values("SYSTEM", "REFUSED"), QStringList{"1"});
    EXPECT_EQ(values("SYSTEM", "ANOTHERWINDOWS"), QStringList{"0"});
    // After the save only Command1 is disabled. Command3 stays enabled because the ticked Check5
    // belongs to its section, which has not been saved.
    EXPECT_FALSE(form.Command1->isEnabled());
    EXPECT_TRUE(form.Command3->isEnabled());
    form.Text1->setText("40");
    form.Command1->click();
    // Still a single MAXNUM row after the second save: the row the first save inserted is updated,
    // not inserted again.
    EXPECT_EQ(values("SYSTEM", "MAXNUM"), QStringList{"40"});
    form.Command3->click();
    EXPECT_EQ(values("SYSTEM", "LEAVING"), QStringList{"1"});
    // Saving Command3's section writes rows under the MESSAGE group as well as under SYSTEM.
    EXPECT_EQ(values("MESSAGE", "CIN"), QStringList{""});
    // Three saves, each answered by the same MsgText(12).
    EXPECT_EQ(messages, QStringList(3, kp::MsgText(12)));
}

TEST_F(SettingsScreensTest, EnhanceRefusesCountsThatAreNotWhole) {
    kp::FormEnhance form;
    const QString asked = QString::fromUtf8("」には0以上の整数を入力してください。");
    const QString wide = QString::fromUtf8("」には0以上の整数を半角の数字で入力してください。");
    // Each case holds the MAXNUM text, the Text6 text and the expected reason. A negative number,
    // an empty box and an "&H" prefix are refused with the same wording. Full-width digits get the
    // longer wording in `wide`. In the case "10"/"abc" the first box passes and the refusal names
    // the second box's caption, LabelText(251).
    const std::tuple<QString, QString, QString> cases[] = {
        {"-1", "5", "「" + kp::LabelText(236) + asked},  {"10", "abc", "「" + kp::LabelText(251) + asked},
        {"", "5", "「" + kp::LabelText(236) + asked},    {"&H10", "0", "「" + kp::LabelText(236) + asked},
        {QString::fromUtf8("１０"), "0", "「" + kp::LabelText(236) + wide},
    };
    for (const auto& [maxnum, wait, reason] : cases) {
        // The fixture's messages list keeps growing across clicks, so it is cleared on each pass.
        messages.clear();
        form.Text1->setText(maxnum);
        form.Text6->setText(wait);
        form.Command1->click();
        EXPECT_EQ(messages, QStringList{kp::MsgText(31) + "\r\n" + reason}) << maxnum.toStdString() << "/" << wait.toStdString();
        // A refused save stores nothing: MAXNUM still has no row.
        EXPECT_TRUE(values("SYSTEM", "MAXNUM").isEmpty());
        // The box keeps the refused text and the button stays enabled, so the entry can be
        // corrected and saved again.
        EXPECT_EQ(form.Text1->text(), maxnum);
        EXPECT_TRUE(form.Command1->isEnabled());
    }
}

TEST_F(SettingsScreensTest, FortyPurposesOnAnEmptyDatabase) {
    // Three keys the screen does not treat as purpose codes are seeded: one past 00040, a bare "0"
    // and a word. They must stay hidden and survive every save.
    kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = 'TARGET'");
    setSetting("TARGET", "00041", "beyond");
    setSetting("TARGET", "0", "zero");
    setSetting("TARGET", "abc", "text");
    kp::FormTarget form;
    for (QLineEdit* name : form.TargetName) EXPECT_EQ(name->text(), "");
    EXPECT_FALSE(form.Option1[0]->isChecked());
    EXPECT_FALSE(form.Option1[1]->isChecked());
    // With nothing typed, Command1 starts disabled.
    EXPECT_FALSE(form.Command1->isEnabled());

    form.TargetName[1]->setText("Study");
    // While neither style option is ticked, this save is refused with MsgText(34) and no row is
    // written.
    form.Command1->click();
    EXPECT_EQ(messages, QStringList{kp::MsgText(34)});
    EXPECT_EQ(count("TARGET"), 3);

    // A name pasted longer than its field is kept in the box and refused whole, naming it.
    messages.clear();
    form.TargetName[0]->setText("Club");
    // Box index 2 stands for code 00003. The 101 characters are one over the 100 that the refusal
    // names, and the refusal also names the code.
    form.TargetName[2]->setText(QString(101, QLatin1Char('x')));
    form.Command1->click();
    EXPECT_EQ(messages, QStringList{kp::MsgText(31) + "\r\n「00003の" + kp::LabelText(34) + "」は100文字までです（101文字あります）。"});
    EXPECT_EQ(form.TargetName[2]->text().size(), 101);
    EXPECT_EQ(count("TARGET"), 3);
    // Cleared so that the next save is not refused for the same box again.
    form.TargetName[2]->clear();

    messages.clear();
    form.TargetName[0]->setText("Club");
    // Box index i holds code i+1, padded to five digits, so index 39 is 00040.
    form.TargetName[39]->setText("Meeting");
    form.Option1[0]->setChecked(true);
    form.Command1->click();
    EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
    EXPECT_FALSE(form.Command1->isEnabled());
    // The 3 seeded rows, plus one row for each of the 40 boxes (empty ones included, as 00003
    // shows), plus the STYLE row.
    EXPECT_EQ(count("TARGET"), 3 + 40 + 1);
    EXPECT_EQ(values("TARGET", "00001"), QStringList{"Club"});
    EXPECT_EQ(values("TARGET", "00003"), QStringList{""});
    EXPECT_EQ(values("TARGET", "00040"), QStringList{"Meeting"});
    // Option1[0] stores STYLE as TEXT, and Option1[1] stores it as BUTTON.
    EXPECT_EQ(values("TARGET", "STYLE"), QStringList{"TEXT"});
    form.Option1[1]->setChecked(true);
    form.Command1->click();
    // The second save updates the existing rows, so the count stays at 44.
    EXPECT_EQ(count("TARGET"), 44);
    EXPECT_EQ(values("TARGET", "STYLE"), QStringList{"BUTTON"});

    // The station asks with the buttons now and finds the names by their codes.
    kp::Value selected;
    EXPECT_EQ(kp::PrepareTarget(kp::Db(), selected), kp::PurposeAsk::ByButton);
    EXPECT_EQ(kp::GetTargetName(kp::Db(), "00040").toText(), "Meeting");

    // A new screen reads back the stored names and the stored style.
    kp::FormTarget again;
    EXPECT_EQ(again.TargetName[39]->text(), "Meeting");
    EXPECT_TRUE(again.Option1[1]->isChecked());
}

// The settings screen shows a purpose exactly where the station's buttons offer it: a key that
// is not a purpose code to the station shows nowhere.
TEST_F(SettingsScreensTest, PurposeCodesAsTheStationReadsThem) {
    // Each key is stored alone with the value "Named". box is the index at which both screens must
    // show it, the code minus one (for example "00017" gives 16). Every other form must show
    // nowhere: wrong width, zero, 41, blanks, a sign, full-width digits, a word.
    const struct {
        const char* key;
        int box;  // -1: not a purpose code
    } cases[] = {{"00001", 0}, {"00017", 16}, {"00040", 39}, {"1", -1}, {"01", -1}, {"0001", -1},
                 {"000001", -1}, {"00000", -1}, {"00041", -1}, {" 00002", -1}, {"00002 ", -1},
                 {"+0002", -1}, {"０００03", -1}, {"STYLE", -1}};
    // Returns the index of the only control whose text is "Named", -1 when there is none and -2
    // when there is more than one, so showing a name twice also fails.
    const auto shownAt = [](const auto& controls) {
        int at = -1;
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i]->text() == "Named") at = at == -1 ? int(i) : -2;
        return at;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Clears the group each time so that only this case's key exists.
        kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = 'TARGET'");
        setSetting("TARGET", QString::fromUtf8(c.key), "Named");
        kp::FormTarget screen;
        kp::FormTargetButton station;
        // The station's button form is loaded from the purpose rows built from the same stored
        // settings, so the settings screen and the station are compared on equal input.
        station.Form_Load(kp::PurposeRows(kp::Settings::Load(kp::Db())));
        EXPECT_EQ(shownAt(screen.TargetName), c.box);
        EXPECT_EQ(shownAt(station.Command1), c.box);
    }
}

TEST_F(SettingsScreensTest, PurposesAreSavedInOneTransaction) {
    // The trigger aborts the insert for code 00020, partway through the forty purpose rows.
    // Without a transaction, rows 00001 to 00019 would stay behind.
    kp::RawSql(kp::Db()).execute("CREATE TRIGGER refuse BEFORE INSERT ON Ini WHEN NEW.KEY2 = '00020' "
                     "BEGIN SELECT RAISE(ABORT, 'purpose refused'); END");
    kp::FormTarget form;
    form.TargetName[0]->setText("Club");
    form.Command1->click();
    // The failure is reported once, with MsgText(30) followed by a line break and the reason.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(30) + "\r\n"));
    EXPECT_EQ(count("TARGET"), 1);  // the style row only
    // The button stays enabled so the save can be tried again.
    EXPECT_TRUE(form.Command1->isEnabled());
}

TEST_F(SettingsScreensTest, LabelTextsRoundTrip) {
    // Removing this row makes typing into Text15 go through the insert path.
    kp::RawSql(kp::Db()).execute("DELETE FROM Ini WHERE KEY1 = 'DATALABEL' AND KEY2 = '0006'");
    {
        kp::FormLabel form;
        for (QLineEdit* box : form.Boxes) EXPECT_EQ(box->text(), "");
        EXPECT_EQ(form.Command2->text(), QString::fromUtf8("登録"));
        form.findChild<QLineEdit*>("Text7")->setText("Settings");
        form.findChild<QLineEdit*>("Text18")->setText("Enter");
        form.findChild<QLineEdit*>("Text15")->setText("Height");  // its row is missing
        form.Command2->click();
        // Unlike the other screens, this one keeps Command2 enabled after a save.
        EXPECT_TRUE(form.Command2->isEnabled());
    }
    EXPECT_EQ(messages, QStringList{kp::MsgText(12)});
    // The typed caption goes to value2, while value1 keeps its stored text.
    EXPECT_EQ(values("MENULABEL", "0005", 1), QStringList{"Settings"});
    EXPECT_EQ(values("MENULABEL", "0005"), QStringList{QString::fromUtf8("基本設定")});
    EXPECT_EQ(values("MENULABEL", "0012", 1), QStringList{"Enter"});
    EXPECT_EQ(values("MENULABEL", "0001", 1), QStringList{"<null>"});  // not typed into: left as stored
    // The row inserted for Text15 also gets a value1 of its own, not only the typed value2.
    EXPECT_EQ(values("DATALABEL", "0006"), QStringList{QString::fromUtf8("備考(5)")});
    EXPECT_EQ(values("DATALABEL", "0006", 1), QStringList{"Height"});

    kp::FormLabel again;
    EXPECT_EQ(again.findChild<QLineEdit*>("Text7")->text(), "Settings");
    EXPECT_EQ(again.findChild<QLineEdit*>("Text18")->text(), "Enter");
    EXPECT_EQ(again.findChild<QLineEdit*>("Text15")->text(), "Height");
    // A box that is cleared and saved stores an empty string, replacing the earlier text.
    again.findChild<QLineEdit*>("Text7")->clear();
    again.Command2->click();
    EXPECT_EQ(values("MENULABEL", "0005", 1), QStringList{""});
}

}  // namespace
