// The stay import on the extended settings screen, offscreen, driven through the controls a
// person uses (found by their names) and judged by what the screen shows.
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

#include "main/settings/FormEnhance.h"
#include "main/settings/Pickers.h"
#include "main/shell/ImportProgress.h"
#include "platform/text/cp932.h"
#include "tests/support/Fixture.h"
#include "tests/support/QtPrint.h"
#include "main/data/RawSql.h"

namespace {

class EnhanceImportTest : public kptest::ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        setSetting("STAMP", "TIME", "60");
        setSetting("STAMP", "INTERVAL", "10");  // 51 minutes earn one point
        setSetting("SYSTEM", "NAME2", "Hall");
        setSetting("TARGET", "00001", "自習");
        kp::RawSql(kp::Db()).execute("INSERT INTO personal (ID, Name, stamp) VALUES ('S001', '表 花子', 5)");
        // The people screen's frame has the same words: tell the entries apart.
        for (int n : {239, 240, 241, 242}) kp::LoadedTexts().LabelText[n] += QString(" %1").arg(n);
        form = std::make_unique<kp::FormEnhance>();
        frame = form->findChild<QGroupBox*>("Frame2");
        ASSERT_TRUE(frame);
        file = frame->findChild<QLineEdit*>("Text3");
        skip = frame->findChild<QCheckBox*>("Check2");
        replace = frame->findChild<QCheckBox*>("Check3");
        import = frame->findChild<QPushButton*>("Command2");
        ASSERT_TRUE(file && skip && replace && import);
    }
    void TearDown() override {
        kp::SetFilePicker({});
        form.reset();
        ProgramFixture::TearDown();
    }
    QString write(const QString& text) {
        const QString path = dir.filePath("stays.csv");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kv::text::toCp932Lossy(text));
        return path;
    }
    void importFile(const QString& path) {
        file->clear();
        QTest::keyClicks(file, path);
        QSignalSpy ended(frame, SIGNAL(ImportEnded()));
        QTest::mouseClick(import, Qt::LeftButton);
        ASSERT_TRUE(ended.wait(20000)) << "the import did not end";
    }
    static QStringList stays() {
        QStringList out;
        for (const kp::Row& row : kp::RawSql(kp::Db()).query("SELECT id, in_date, coalesce(out_date, '-'), prace, stamp, target "
                                                 "FROM inout ORDER BY in_date").rows) {
            QStringList f;
            for (const kp::Value& v : row) f << v.toText();
            out << f.join('|');
        }
        return out;
    }
    QString total() const { return kp::RawSql(kp::Db()).query("SELECT stamp FROM personal WHERE ID = 'S001'").text(0, 0); }

    std::unique_ptr<kp::FormEnhance> form;
    QGroupBox* frame = nullptr;
    QLineEdit* file = nullptr;
    QCheckBox *skip = nullptr, *replace = nullptr;
    QPushButton* import = nullptr;
};

TEST_F(EnhanceImportTest, TheFrameSitsOnTheScreenWithItsCaptions) {
    EXPECT_EQ(form->findChildren<QGroupBox*>("Frame2").size(), 1);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(frame->isVisibleTo(form.get()));
    EXPECT_EQ(frame->title(), kp::LabelText(239));
    const auto* label = frame->findChild<QLabel*>("Label3");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), kp::LabelText(240));
    EXPECT_EQ(label->buddy(), file);
    EXPECT_EQ(file->accessibleName(), kp::LabelText(240));
    EXPECT_EQ(skip->text(), kp::LabelText(241));
    EXPECT_EQ(replace->text(), kp::LabelText(242));
    EXPECT_EQ(import->text(), kp::ButtonText(0));
    EXPECT_EQ(frame->findChild<QPushButton*>("Command6")->text(), QString::fromUtf8("…"));
    // Between the room capacity and the step-out frames, as the screen orders them.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_LT(form->Frame1->geometry().bottom(), frame->geometry().top());
    EXPECT_LT(frame->geometry().bottom(), form->Frame3->geometry().top());

    // The import button waits for a change of the frame's inputs; other frames' changes do not
    // wake it, and its own changes leave the other buttons alone.
    EXPECT_FALSE(import->isEnabled());
    form->Text1->setText("9");
    EXPECT_FALSE(import->isEnabled());
    skip->setChecked(true);
    EXPECT_TRUE(import->isEnabled());
    EXPECT_FALSE(form->Command3->isEnabled());
}

TEST_F(EnhanceImportTest, ImportsAFileAndTellsWhatHappened) {
    const QString good = QString::fromUtf8("ID,入室,退室,目的\r\n"
                                           "s001,2026/3/2 9:00,2026/3/2 9:51,1\r\n"
                                           "S001,2026-03-03 10:00,,00001\r\n");
    skip->setChecked(true);
    importFile(write(good));
    EXPECT_EQ(messages, QStringList{kp::MsgText(24)});
    EXPECT_EQ(stays(), (QStringList{QString::fromUtf8("S001|2026/03/02 09:00:00|2026/03/02 09:51:00|Hall|1|自習"),
                                    QString::fromUtf8("S001|2026/03/03 10:00:00|-|Hall|0|自習")}));
    EXPECT_EQ(total(), "6");

    // A later line that fails names itself, and the lines before it are not kept either.
    messages.clear();
    const QStringList before = stays();
    importFile(write("S001,2026/3/4 9:00,2026/3/4 10:00,1\r\nS001,2026/3/5 9:00,2026/3/5 8:00,1\r\n"));
    EXPECT_EQ(messages, QStringList{kp::MsgText(31) + " Relation at date(Line:2)"});
    EXPECT_EQ(stays(), before);
    EXPECT_EQ(total(), "6");

    // Replacing the first stay with a shorter one takes its point back.
    messages.clear();
    replace->setChecked(true);
    importFile(write(QString::fromUtf8("ID,入室,退室,目的\r\nS001,2026/3/2 9:00,2026/3/2 9:10,1\r\n")));
    EXPECT_EQ(messages, QStringList{kp::MsgText(24)});
    EXPECT_EQ(stays().value(0), QString::fromUtf8("S001|2026/03/02 09:00:00|2026/03/02 09:10:00|Hall|0|自習"));
    EXPECT_EQ(total(), "5");

    messages.clear();
    importFile(dir.filePath("missing.csv"));
    EXPECT_EQ(messages, QStringList{kp::MsgText(5)});
}

TEST_F(EnhanceImportTest, BrowseButtonPutsTheChosenFileInTheBox) {
    struct Asked {
        QString filter, folder;
    };
    QList<Asked> asked;
    QString answer = dir.filePath("stays.csv");
    kp::SetFilePicker([&](const QString& filter, const QString& folder, QWidget*) {
        asked << Asked{filter, folder};
        return answer;
    });
    // A real dialog would wait for a person: close it, so that the test fails instead of hanging.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    guard.start(200);
    auto* browse = frame->findChild<QPushButton*>("Command6");
    ASSERT_TRUE(browse);

    file->setText(dir.filePath("old.csv"));
    import->setEnabled(false);
    QTest::mouseClick(browse, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].filter, kp::CsvFileFilter());
    EXPECT_EQ(asked[0].folder, dir.filePath("old.csv"));  // the dialog opens where the box points
    EXPECT_EQ(file->text(), answer);
    EXPECT_TRUE(import->isEnabled());

    // Cancelled, the box is emptied.
    answer.clear();
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(file->text(), QString());
}

}  // namespace
