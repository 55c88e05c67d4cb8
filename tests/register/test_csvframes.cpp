// The people screen's import and export frames offscreen, driven through their controls.
#include <QCheckBox>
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
    EXPECT_EQ(gridIds(), (QStringList{"A001", "B002", "C003", "P100", "P101", "P102"}));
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
    EXPECT_EQ(lines.size(), 1 + 6 + 1);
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

}  // namespace
