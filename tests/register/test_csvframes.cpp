// The people screen's import and export frames offscreen, driven through their controls.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "main/register/FormPersonal.h"
#include "platform/text/cp932.h"
#include "tests/register/PersonalFixture.h"
#include "tests/support/QtPrint.h"
#include "main/data/RawSql.h"

namespace {

class CsvFrames : public regtest::PersonalFixture {
protected:
    QStringList gridIds() const {
        QStringList ids;
        for (int r = 2; r < form->GridRows(); ++r) ids << form->GridText(r, 0);
        ids.sort();
        return ids;
    }
};

TEST_F(CsvFrames, ImportSearchExportAndImportBack) {
    open();
    EXPECT_TRUE(form->Frame4->isEnabled());
    EXPECT_TRUE(form->Frame5->isEnabled());
    EXPECT_EQ(form->Frame4->title(), kp::LabelText(178));
    EXPECT_EQ(form->Check3->text(), kp::LabelText(176));
    EXPECT_FALSE(form->Command3->isEnabled());
    QTest::keyClicks(form->Text1, QStringLiteral(KELVARA_SOURCE_DIR "/tests/register/fixtures/people_cp932.csv"));
    EXPECT_TRUE(form->Command3->isEnabled());
    form->Check3->setChecked(true);
    QTest::mouseClick(form->Command3, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{kp::MsgText(24)});

    QTest::mouseClick(form->Command2, Qt::LeftButton);
    // C003 has no department: in no list but the administrator's entry for such people.
    EXPECT_EQ(gridIds(), (QStringList{"A001", "B002", "P100", "P101", "P102"}));
    const QString out = dir.filePath("people.csv");
    EXPECT_FALSE(form->Command5->isEnabled());
    QTest::keyClicks(form->Text2, out);
    ASSERT_TRUE(form->Command5->isEnabled());
    messages.clear();
    QTest::mouseClick(form->Command5, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{kp::MsgText(17)});
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = kv::text::fromCp932(f.readAll()).split("\r\n");
    EXPECT_EQ(lines.size(), 1 + 5 + 1);
    EXPECT_TRUE(lines[0].startsWith("[" + form->GridText(0, 0) + "],")) << lines[0].toStdString();

    // A second export asks first; No leaves the file alone.
    messages.clear();
    answer = QMessageBox::No;
    QTest::mouseClick(form->Command5, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{kp::MsgText(19)});
}

TEST_F(CsvFrames, ABadRecordIsNamedAndNothingChanges) {
    open();
    QString text;
    for (int i = 1; i <= 3; ++i) text += QString("N%1,Name,D01,,,,,,,,,,,,,,,,,\r\n").arg(i);
    text += "N4,Name,D01,,,,,,,,,,,,,,,,,x\r\n";
    const QString path = dir.filePath("bad.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kv::text::toCp932Lossy(text));
    f.close();
    QTest::keyClicks(form->Text1, path);
    QTest::mouseClick(form->Command3, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kp::MsgText(31))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("4件目（4行目） ") + form->GridText(0, 19))) << messages[0].toStdString();
    EXPECT_EQ(people(), 3);
}

// Imports through the import frame; the messages it showed.
QStringList importFile(kp::FormPersonal& form, const QString& path, QStringList& messages, bool skipFirst = false) {
    messages.clear();
    form.Text1->setText(path);
    form.Check3->setChecked(skipFirst);
    QTest::mouseClick(form.Command3, Qt::LeftButton);
    return messages;
}

int rowOf(const kp::FormPersonal& form, const QString& id) {
    for (int r = 2; r < form.GridRows(); ++r)
        if (form.GridText(r, 0) == id) return r;
    return -1;
}

// A person with every field as long as the people screen's box holds: imported, opened, saved
// without a change and deleted, the row is never cut. One field longer refuses the record.
TEST_F(CsvFrames, AnImportedPersonOpensSavesAndDeletesUnchanged) {
    open();
    const QString full = QStringList{
        "ID34567890123456789M", QString(50, QChar(0x540D)), "D01", "Sales", QString(50, 'n'),
        QString(243, 'm') + "@example.org", "2010/04/05", kp::LabelText(21), "Tokyo", "03-1111-2222", "090-1234-5678",
        "M1-4567890123ab", QString(25, 'b'), QString(50, 'c'), "1234567890", "-123456789", kp::LabelText(182),
        "san", kp::LabelText(184), "7"}.join(',') + "\r\n";
    ASSERT_EQ(full.count(','), 19);
    QString cut = full;
    cut.replace("M1-4567890123ab", "M1-4567890123abcd");  // memo 1: 17 characters in a box of 15
    const QStringList refused = importFile(*form, writeFile("cut.csv", kv::text::toCp932Lossy(cut)), messages);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0], kp::MsgText(31) + QString::fromUtf8("\r\n1件目（1行目） ") + kp::LabelText(27) +
                              QString::fromUtf8("（15文字まで）"));
    EXPECT_EQ(people(), 3);

    ASSERT_EQ(importFile(*form, writeFile("full.csv", kv::text::toCp932Lossy(full)), messages),
              QStringList{kp::MsgText(24)});
    const QString stored = dump();
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    form->MSFlexGrid1_DblClick(rowOf(*form, "ID34567890123456789M"));
    EXPECT_EQ(form->T11->text(), "M1-4567890123ab");
    EXPECT_EQ(form->T4->text().size(), 255);
    messages.clear();
    QTest::mouseClick(form->Command7, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{kp::MsgText(24)});
    EXPECT_EQ(dump(), stored);

    answer = QMessageBox::Yes;
    QTest::mouseClick(form->Command8, Qt::LeftButton);
    EXPECT_EQ(field("ID34567890123456789M", "ID"), "<none>");
}

// Half-width katakana beside Latin letters, as class names and nicknames are typed. Where their
// CP932 is also UTF-8 (ﾐｷ reads as з, ﾅｵA as ŵA) the import asks, showing both readings, and
// stores the one chosen (nothing when cancelled); where it is no UTF-8 (ｸﾗｽA, 1ﾈﾝAｸﾐ) it stores
// the names as typed without a question.
TEST_F(CsvFrames, HalfWidthKanaAreStoredAsTypedOrAskedAbout) {
    open();
    const auto cp932 = [](const char* text) {
        QByteArray b;
        EXPECT_TRUE(kv::text::toCp932(QString::fromUtf8(text), b));
        return b;
    };
    const QByteArray twoWays = cp932("K1,ﾐｷ,D01,,ﾅｵA,,,,,,,,,,,,,,,\r\n");
    ASSERT_TRUE(QString::fromUtf8(twoWays).toUtf8() == twoWays);  // valid UTF-8 as well
    answer = QMessageBox::Cancel;
    const QStringList cancelled = importFile(*form, writeFile("kana.csv", twoWays), messages);
    ASSERT_EQ(cancelled.size(), 1);
    EXPECT_TRUE(cancelled[0].contains(QString::fromUtf8("CP932 として: K1,ﾐｷ,D01,,ﾅｵA,"))) << cancelled[0].toStdString();
    EXPECT_TRUE(cancelled[0].contains(QString::fromUtf8("UTF-8 として: K1,з,D01,,ŵA,"))) << cancelled[0].toStdString();
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    EXPECT_EQ(rowOf(*form, "K1"), -1);

    answer = QMessageBox::Yes;  // 「CP932 として読む」
    const QStringList chosen = importFile(*form, writeFile("kana.csv", twoWays), messages);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0], cancelled[0]);
    EXPECT_EQ(chosen[1], kp::MsgText(24));
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    int row = rowOf(*form, "K1");
    ASSERT_GT(row, 0);
    EXPECT_EQ(form->GridText(row, 1), QString::fromUtf8("ﾐｷ"));
    EXPECT_EQ(form->GridText(row, 4), QString::fromUtf8("ﾅｵA"));

    answer = QMessageBox::Cancel;  // never asked
    ASSERT_EQ(importFile(*form, writeFile("class.csv", cp932("K2,ｸﾗｽA,D01,,1ﾈﾝAｸﾐ,,,,,,,,,,,,,,,\r\n")), messages),
              QStringList{kp::MsgText(24)});
    QTest::mouseClick(form->Command2, Qt::LeftButton);
    row = rowOf(*form, "K2");
    ASSERT_GT(row, 0);
    EXPECT_EQ(form->GridText(row, 1), QString::fromUtf8("ｸﾗｽA"));
    EXPECT_EQ(form->GridText(row, 4), QString::fromUtf8("1ﾈﾝAｸﾐ"));
}

// A name that CP932 cannot hold, typed on the screen: the export offers UTF-8, which reads back.
TEST_F(CsvFrames, AnExportWithACharacterCp932CannotHoldOffersUtf8) {
    kp::RawSql(kp::Db()).execute("DELETE FROM personal WHERE ID = 'C003'");  // no department: not importable
    open();
    form->Command2_Click();
    form->MSFlexGrid1_DblClick(1);
    const QString name = QString::fromUtf8("𠮷田 花子");
    form->T1->setText("Y1");
    form->T2->setText(name);
    form->Combo1->setCurrentIndex(0);
    form->Command7_Click();
    ASSERT_EQ(messages, QStringList{kp::MsgText(24)});
    form->Command2_Click();

    // No: nothing is written.
    const QString declined = dir.filePath("declined.csv");
    QTest::keyClicks(form->Text2, declined);
    answer = QMessageBox::No;
    messages.clear();
    QTest::mouseClick(form->Command5, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("\r\nY1 𠮷田 花子「𠮷」\r\n"))) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].contains("A001"));
    EXPECT_FALSE(QFile::exists(declined));

    // Yes: UTF-8 after a byte-order mark, which the import reads back.
    const QString out = dir.filePath("people.csv");
    form->Text2->setText(out);
    answer = QMessageBox::Yes;
    messages.clear();
    QTest::mouseClick(form->Command5, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], kp::MsgText(17));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(QString::fromUtf8(bytes.mid(3)).contains("\r\nY1," + name + ",D01,Sales,")) << bytes.toStdString();
    kp::RawSql(kp::Db()).execute("DELETE FROM personal");
    ASSERT_EQ(importFile(*form, out, messages, true), QStringList{kp::MsgText(24)});
    EXPECT_EQ(field("Y1", "Name"), name);
    EXPECT_EQ(people(), 3);
}

}  // namespace
