// The station screen: its load, clock, history grid, notice box and the typed pass through it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <sys/inotify.h>
#include <unistd.h>

#include "main/data/Settings.h"
#include "main/data/SettingsNotice.h"
#include "main/shell/MsgBox.h"
#include "main/station/FormInOut.h"
#include "main/station/ReadLoop.h"
#include "main/station/Sound.h"
#include "tests/station/StationFixture.h"
#include "main/data/RawSql.h"
#include "tests/support/TestTime.h"
#include "main/data/Clock.h"

namespace {

class FormTest : public kstest::StationFixture {
protected:
    void SetUp() override {
        StationFixture::SetUp();
        addPerson("P1", "Taro");
        addPerson("P2", "Hanako");
    }
    std::unique_ptr<kp::FormInOut> open() {
        auto f = std::make_unique<kp::FormInOut>();
        f->setServices(&prompts, &sound, &mail);
        f->Form_Load();
        return f;
    }
    void stay(const QString& id, const QString& in, const QVariant& out = QVariant()) {
        kp::RawSql(kp::Db()).execute("INSERT INTO inout (id, in_date, out_date, prace, stamp, target) VALUES (?, ?, ?, 'G', 3, 'T')",
                         {id, in, out.isValid() ? out : QVariant(QMetaType::fromType<QString>())});
    }
    kstest::FakePrompts prompts;
    kstest::FakeSound sound;
    kstest::FakeMail mail;
};

TEST_F(FormTest, LoadAppliesSettings) {
    setSetting("SYSTEM", "INPUTMODE", "Felica");
    setSetting("SYSTEM", "DIGITCHK", "1");
    setSetting("SYSTEM", "FONTSIZE", "24");
    setSetting("SYSTEM", "HISTORY", "2");
    setSetting("INFORMATION", "MESSAGE", "Welcome");
    auto f = open();
    EXPECT_EQ(f->Exec_Read->text(), kp::ButtonText(14));
    EXPECT_EQ(f->Exec_End->text(), kp::ButtonText(12));
    EXPECT_EQ(f->Command2->text(), kp::ButtonText(13));
    EXPECT_EQ(f->Frame2->title(), kp::LabelText(146));
    EXPECT_EQ(f->Check2->text(), kp::LabelText(150));
    EXPECT_TRUE(f->Exec_Read->isEnabled());
    EXPECT_FALSE(f->Exec_End->isEnabled());
    EXPECT_TRUE(f->Check2->isChecked());
    EXPECT_EQ(f->Label6->font().pointSizeF(), 24);
    EXPECT_EQ(f->Label7->text(), "2 " + kp::LabelText(147));
    EXPECT_EQ(f->Text2->toPlainText(), "Welcome");
    EXPECT_FALSE(f->fullLook());
    EXPECT_EQ(f->Text2->font().pointSizeF(), 12);
    EXPECT_EQ(f->history()->columnCount(), 9);
    EXPECT_EQ(f->history()->headerData(3, Qt::Horizontal).toString(), kp::LabelText(26));
    EXPECT_FALSE(kp::StationRun().Reading);

    setSetting("SYSTEM", "INPUTMODE", "Hand");
    setSetting("SYSTEM", "FONTSIZE", "");
    EXPECT_FALSE(open()->Exec_Read->isEnabled());
    EXPECT_EQ(open()->Label6->font().pointSizeF(), 18);
}

// A settings read that fails after a save keeps what the station ran on, and says so.
TEST_F(FormTest, AFailedSettingsReadKeepsTheSettingsLastReadAndTells) {
    setSetting("SYSTEM", "INTERVAL", "10");
    setSetting("SYSTEM", "MAXNUM", "5");
    setSetting("INFORMATION", "MAIL", "1");
    auto f = open();
    ASSERT_TRUE(messages.isEmpty());
    kp::RawSql(kp::Db()).execute("ALTER TABLE Ini RENAME TO Ini_away");
    kp::SettingsEvents().changed({"SYSTEM/INTERVAL"});
    EXPECT_EQ(f->settings().interval, 10);
    EXPECT_EQ(f->settings().maxRooms, 5);
    EXPECT_TRUE(f->settings().mailMode);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromUtf8("前に読み込んだ設定のまま"))) << messages[0];
    EXPECT_TRUE(kptest::TodaysLog().contains(QString::fromUtf8("パラメータ取得失敗"))) << kptest::TodaysLog();
    kp::RawSql(kp::Db()).execute("ALTER TABLE Ini_away RENAME TO Ini");
}

TEST_F(FormTest, FullLookAtLoad) {
    for (const char* id : {"A", "B", "C"}) {
        addPerson(id, id);
        stay(id, "2026/04/01 08:00:00");
    }
    setSetting("SYSTEM", "MAXMSG", "Full|Wait");
    for (const auto& [max, full] : {std::pair{"3", true}, std::pair{"4", false}, std::pair{"0", false},
                                    std::pair{"", false}}) {
        setSetting("SYSTEM", "MAXNUM", max);
        auto f = open();
        EXPECT_EQ(f->fullLook(), full) << max;
        if (full) {
            EXPECT_EQ(f->Text2->toPlainText(), "Full\nWait");
            EXPECT_EQ(f->Text2->font().pointSizeF(), 16);
        }
        EXPECT_EQ(f->GetNumberOfRooms().toText(), "3");
    }
}

TEST_F(FormTest, HistoryGrid) {
    setNow(QDateTime(QDate(2026, 4, 1), QTime(12, 0)));
    stay("P1", "2026/03/31 09:00:00", "2026/03/31 10:00:00");  // yesterday: not with HISTORY 1
    stay("P1", "2026/04/01 08:00:00", "2026/04/01 08:30:00");
    stay("P2", "2026/04/01 08:10:00");
    stay("P1", "2026/04/01 09:58:50", "2026/04/01 10:01:10");
    stay("P2", "2026/04/01 10:30:00", "2026/04/01 11:00:00");
    stay("P1", "2026/04/01 11:00:00");
    stay("GONE", "2026/04/01 11:30:00");  // no such person
    auto f = open();
    const kp::HistoryModel* g = f->history();
    auto cell = [g](int r, int c) { return g->text(r, c); };
    auto role = [g](int r, int c, int role) { return g->data(g->index(r, c), role); };
    ASSERT_EQ(g->rowCount(), 6);  // five stays and the empty row
    EXPECT_EQ(cell(0, 0), "P1");
    EXPECT_EQ(cell(0, 1), "Taro");
    EXPECT_EQ(cell(0, 2), "Sales");
    EXPECT_EQ(cell(0, 3), "2026/04/01 11:00");
    EXPECT_EQ(cell(0, 4), "");
    EXPECT_EQ(cell(0, 5), "");
    EXPECT_EQ(cell(2, 3), "2026/04/01 09:58");
    EXPECT_EQ(cell(2, 4), "2026/04/01 10:01");
    EXPECT_EQ(cell(2, 5), "3");
    EXPECT_EQ(cell(2, 6), "3");
    EXPECT_EQ(cell(2, 7), "T");
    EXPECT_EQ(cell(2, 8), "G");
    EXPECT_TRUE(role(2, 5, Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_TRUE(role(2, 1, Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
    for (int r = 0; r < 6; ++r) {
        const QVariant b = role(r, 0, Qt::BackgroundRole);
        const bool yellow = b.isValid() && b.value<QBrush>().color() == QColor(255, 255, 192);
        EXPECT_EQ(yellow, r % 2 == 0 && r < 5) << r;
    }
    EXPECT_EQ(cell(5, 0), "");
    EXPECT_EQ(g->headerData(3, Qt::Horizontal).toString(), kp::LabelText(26));
    EXPECT_EQ(f->MSFlexGrid1->currentIndex().row(), 0);
    EXPECT_TRUE(f->MSFlexGrid1->selectionModel()->isRowSelected(0));

    setSetting("SYSTEM", "HISTORY", "2");
    EXPECT_EQ(open()->history()->rowCount(), 7);
}

TEST_F(FormTest, TypedPassThroughTheScreen) {
    setSetting("SYSTEM", "INTERVAL", "10");
    setSetting("SYSTEM", "COLOR1", "255");
    auto f = open();
    f->Text1->setText("p1");
    f->Check2->setChecked(true);
    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_EQ(f->Label1->text(), "Taro ");
    EXPECT_EQ(f->Label6->text(), kp::Settings::Load().value("MESSAGE", "IN"));
    EXPECT_EQ(f->Frame1->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(f->Label1->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(f->Text1->text(), "");
    EXPECT_FALSE(f->Check2->isChecked());  // back at the setting
    EXPECT_EQ(f->history()->rowCount(), 2);
    EXPECT_EQ(stays("P1").size(), 1u);
    EXPECT_TRUE(f->Command2->isEnabled());

    // Unregistered: the red line, the input emptied, nothing recorded.
    f->Text1->setText("NOBODY1");
    f->Command2->click();
    EXPECT_EQ(f->Label3->text(), kp::LabelText(148));
    EXPECT_EQ(f->Text1->text(), "");

    // While reading, Enter does nothing.
    f->SetReadingState(true);
    f->Text1->setText("P21");
    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_TRUE(stays("P2").empty());
    f->SetReadingState(false);
    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_EQ(stays("P2").size(), 1u);
}

// A code typed at the station while a pass is under way (here while its purpose is asked) is not
// lost with the field the pass empties: it is the next pass once this one has ended, and a code
// begun after it goes on in the field.
TEST_F(FormTest, ACodeTypedDuringAPassIsTheNextPass) {
    setSetting("SYSTEM", "INTERVAL", "0");
    setSetting("SYSTEM", "DIGITCHK", "1");  // each code used whole, the queued one too
    struct TypingPrompts : kstest::FakePrompts {
        std::function<void()> during;
        std::optional<kp::Value> SelectTarget() override {
            if (during) std::exchange(during, {})();
            return FakePrompts::SelectTarget();
        }
    } typing;
    auto f = open();
    f->setServices(&typing, nullptr, nullptr);
    f->show();
    QWindow* window = f->window()->windowHandle();
    ASSERT_TRUE(window);
    typing.during = [&] {
        for (char c : std::string("P2")) QTest::keyClick(window, c);
        QTest::keyClick(window, Qt::Key_Return);
        for (char c : std::string("P1")) QTest::keyClick(window, c);
        EXPECT_EQ(f->Text1->text(), "P1");  // the field still holds the code of the pass under way
    };
    f->Text1->setText("P1");
    QTest::keyClick(f->Text1, Qt::Key_Return);
    EXPECT_EQ(typing.targets, 2);
    EXPECT_EQ(stays("P1").size(), 1u);
    EXPECT_EQ(stays("P2").size(), 1u);
    EXPECT_EQ(f->Label1->text(), "Hanako ");  // the panel shows the last pass
    EXPECT_EQ(f->Text1->text(), "P1");
    EXPECT_TRUE(f->Command2->isEnabled());
}

// Tells whether a file was opened since it began watching it.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) : fd_(inotify_init1(IN_NONBLOCK)) {
        if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (fd_ >= 0) close(fd_);
    }
    bool opened() const {
        char buf[4096];
        return fd_ >= 0 && read(fd_, buf, sizeof buf) > 0;
    }

private:
    int fd_;
};

// A name holding markup arrives as typed: on the station's name line and in a message box, and the
// picture it names is never loaded.
TEST_F(FormTest, NameWithMarkupShowsAsTyped) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const QString name = QStringLiteral("<img src=%1>Hi <font size=7 color=red>FIRE</font>").arg(picture);
    addPerson("P9", name);
    OpenWatch watch(picture);

    auto f = open();
    f->show();
    f->Text1->setText("P9");
    f->Check2->setChecked(true);
    QTest::keyClick(f->Text1, Qt::Key_Return);
    f->grab();
    EXPECT_EQ(f->Label1->text(), name + QLatin1Char(' '));
    EXPECT_EQ(f->Label1->textFormat(), Qt::PlainText);

    kp::SetMsgBoxHandler({});
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        box->grab();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown = label->text();
            format = label->textFormat();
        }
        box->accept();
    });
    kp::MsgBox(name + QStringLiteral(" ") + kp::MsgText(13));
    EXPECT_EQ(shown, name + QStringLiteral(" ") + kp::MsgText(13));
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_FALSE(watch.opened()) << "the picture named in the text was loaded";
}

TEST_F(FormTest, ClockAndReadButtons) {
    setNow(QDateTime(QDate(2026, 4, 1), QTime(9, 5, 30)));
    auto f = open();
    EXPECT_EQ(f->Label4[1]->text(), "04/01");
    EXPECT_EQ(f->Label4[0]->text(), "09:05");
    // The running timer shows the clock's new time and blinks the dot.
    f->Timer1->setInterval(20);
    setNow(QDateTime(QDate(2026, 4, 2), QTime(10, 17, 0)));
    QTRY_COMPARE_WITH_TIMEOUT(f->Label4[0]->text(), QString("10:17"), testsupport::waitMs(2000));
    EXPECT_EQ(f->Label4[1]->text(), "04/02");
    auto dot = [&f] { return f->Label5->palette().color(QPalette::WindowText); };
    const QColor first = dot();
    QTRY_VERIFY_WITH_TIMEOUT(dot() != first, testsupport::waitMs(2000));
    QTRY_VERIFY_WITH_TIMEOUT(dot() == first, testsupport::waitMs(2000));

    // The read loop with a reader that finds no card, started and stopped by the buttons.
    int reads = 0;
    kp::InstallReadLoop([&reads] {
        ++reads;
        return QStringLiteral("IDM:");
    });
    f->Exec_Read->setEnabled(true);
    f->Exec_Read->click();
    EXPECT_TRUE(kp::StationRun().Reading);
    EXPECT_FALSE(f->Exec_Read->isEnabled());
    EXPECT_TRUE(f->Exec_End->isEnabled());
    EXPECT_FALSE(f->Command2->isEnabled());
    EXPECT_FALSE(f->Check2->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(reads >= 2 && !f->Label2->text().isEmpty(), testsupport::waitMs(5000));
    f->Exec_End->click();
    QTRY_VERIFY_WITH_TIMEOUT(f->Exec_Read->isEnabled(), testsupport::waitMs(5000));
    EXPECT_FALSE(kp::StationRun().Reading);
    EXPECT_FALSE(f->Exec_End->isEnabled());
    EXPECT_TRUE(f->Command2->isEnabled());
    EXPECT_TRUE(f->Check2->isEnabled());
    kp::FormInOut::SetCardReader({});
}

TEST_F(FormTest, AutoReadStartsOnTheFirstPaintOnly) {
    setSetting("SYSTEM", "AUTO", "1");
    setSetting("SYSTEM", "INPUTMODE", "Hand");
    kp::FormInOut::SetCardReader([] { return QStringLiteral("IDM:"); });
    auto f = open();
    EXPECT_FALSE(f->Exec_Read->isEnabled());
    EXPECT_FALSE(f->readLoop().running());
    f->show();
    QTRY_VERIFY_WITH_TIMEOUT(f->Painted, testsupport::waitMs(2000));
    QTRY_VERIFY_WITH_TIMEOUT(f->readLoop().running(), testsupport::waitMs(2000));
    // Stopped by hand, it stays stopped however often the screen is painted again.
    f->Exec_End_Click();
    EXPECT_FALSE(f->readLoop().running());
    f->hide();
    f->show();
    f->repaint();
    QTest::qWait(20);
    EXPECT_FALSE(f->readLoop().running());
    kp::FormInOut::SetCardReader({});
}

// Without an audio output the player says so, loads nothing and the passes go on as usual: the
// entry and the exit are recorded and shown, and the player asked the system once.
TEST_F(FormTest, SoundsWithoutAnAudioDevicePlayNothingAndDoNotWait) {
    setSetting("SYSTEM", "INTERVAL", "0");
    for (const char* name : {"piko.wav", "pikabu.wav"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KELVARA_SOURCE_DIR "/data/sound/") + name, dir.filePath("sound/") + name));
    int probes = 0;
    kp::EffectSoundPlayer player([&probes] {
        ++probes;
        return false;
    });
    auto f = std::make_unique<kp::FormInOut>();
    f->setServices(&prompts, &player, &mail);
    f->Form_Load();
    QElapsedTimer t;
    t.start();
    for (const char* direction : {"entry", "exit"}) {
        SCOPED_TRACE(direction);
        f->Text1->setText("P10");
        f->Command2->click();
        EXPECT_EQ(f->Label1->text(), "Taro ");
        EXPECT_FALSE(f->Label6->text().isEmpty());
        EXPECT_EQ(f->Text1->text(), "");
        EXPECT_TRUE(f->Command2->isEnabled());
    }
    player.play(dir.filePath("sound/missing.wav"));
    player.play(QString());
    EXPECT_LT(t.elapsed(), 2000);
    const kp::Rows rows = stays("P1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0][1].isNull());  // entered and left
    EXPECT_FALSE(player.hasDevice());
    EXPECT_EQ(player.loadedSounds(), 0);
    EXPECT_EQ(probes, 1);

    // With an output the same player loads each sound once, ahead of its first play.
    kp::EffectSoundPlayer withDevice([] { return true; });
    withDevice.preload(dir.filePath("sound/piko.wav"));
    withDevice.preload(dir.filePath("sound/piko.wav"));
    withDevice.play(dir.filePath("sound/missing.wav"));
    EXPECT_TRUE(withDevice.hasDevice());
    EXPECT_EQ(withDevice.loadedSounds(), 1);
    // The sample loads on Qt's own loader thread: a sound dropped while it loads leaves the
    // loader's objects behind at exit, which the sanitizer suite's leak check reports.
    QElapsedTimer waited;
    waited.start();
    while (withDevice.loading() && waited.elapsed() < 10000) QTest::qWait(20);
    EXPECT_FALSE(withDevice.loading());
}

}  // namespace

namespace {

// After a pass the grid takes the pass's stay alone; it is refilled only on a new day or by hand.
// Either way it shows what a full refill would.
TEST_F(FormTest, HistoryTakesThePassStay) {
    setSetting("SYSTEM", "INTERVAL", "0");
    at(9, 0);
    stay("P2", "2026/03/31 20:00:00");  // inside since yesterday: not in today's grid
    auto f = open();
    kp::HistoryModel* g = f->history();
    int resets = 0, inserted = 0, changed = 0;
    QObject::connect(g, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(g, &QAbstractItemModel::rowsInserted, [&inserted] { ++inserted; });
    QObject::connect(g, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    auto sameAsRefill = [&] {
        kp::HistoryModel full;
        full.load(kp::Db(), kp::GetSQL(kp::StmtHistory, kp::Moment{kp::Now()}, 1));
        ASSERT_EQ(g->rowCount(), full.rowCount());
        for (int r = 0; r < full.rowCount(); ++r)
            for (int c = 0; c < kp::HistoryModel::kColumns; ++c) EXPECT_EQ(g->text(r, c), full.text(r, c)) << r << "," << c;
    };
    auto typed = [&f](const char* code) {
        f->Text1->setText(QString::fromLatin1(code) + "0");
        f->Command2->click();
    };
    typed("P1");  // entry: a new first row
    EXPECT_EQ(inserted, 1);
    sameAsRefill();
    typed("P2");  // the exit of yesterday's stay adds no row
    EXPECT_EQ(inserted, 1);
    sameAsRefill();
    at(9, 0, 30);
    typed("P1");  // exit in the same minute: the row changes
    EXPECT_EQ(changed, 1);
    sameAsRefill();
    at(9, 0, 50);
    typed("P1");  // entry again in that minute: a second row, the closed one kept
    EXPECT_EQ(inserted, 2);
    sameAsRefill();
    EXPECT_EQ(resets, 0);
    at(0, 5, 0, 1);  // the next day: refilled, yesterday's stays gone
    typed("P2");
    EXPECT_EQ(resets, 1);
    sameAsRefill();
    f->DspHistory();  // by hand
    EXPECT_EQ(resets, 2);
}

// The reads of every pass go through indexes: a person's stays newest first, the present count.
// Only stays that begin at one moment are sorted (the open one first), never the person's stays.
TEST_F(FormTest, PassReadsUseIndexes) {
    for (const kp::Statement& st : {kp::GetSQL(kp::StmtStaysOfPerson, QStringLiteral("P1")),
                                    kp::GetSQL(kp::StmtCountPresent), kp::GetSQL(kp::StmtHistoryStay, QStringLiteral("P1"))}) {
        const kp::Rows plan = kp::RawSql(kp::Db()).query("EXPLAIN QUERY PLAN " + st.text(), st.values());
        QString all;
        for (size_t r = 0; r < plan.size(); ++r) all += plan.text(r, static_cast<int>(plan.columns.size()) - 1) + "\n";
        SCOPED_TRACE(st.number);
        EXPECT_FALSE(all.contains("SCAN i ") || all.contains("SCAN inout")) << all;
        EXPECT_FALSE(all.contains("TEMP B-TREE") && !all.contains("TEMP B-TREE FOR RIGHT PART OF ORDER BY")) << all;
        EXPECT_TRUE(all.contains("INDEX")) << all;
    }
}

}  // namespace
