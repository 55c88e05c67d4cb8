// The station screen as the people at the door see it: readable panel colours, Japanese standard
// buttons, a caption, the scanner's keystrokes, texts that fit and a paint log that stays short.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <cmath>

#include "main/data/Settings.h"
#include "main/shell/Toolbar.h"
#include "main/station/FormInOut.h"
#include "platform/i18n/QtTranslations.h"
#include "platform/text/cp932.h"
#include "tests/station/StationFixture.h"
#include "tests/support/LabelInk.h"
#include "tests/support/TestTime.h"
#include "main/data/RawSql.h"

namespace {

// The contrast ratio of two colours as the accessibility guidelines define it.
double Contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class DoorTest : public kstest::StationFixture {
protected:
    void SetUp() override {
        StationFixture::SetUp();
        addPerson("P1", "山田太郎", "様");
    }
    std::unique_ptr<kp::FormInOut> open() {
        auto f = std::make_unique<kp::FormInOut>();
        f->setServices(&prompts, &sound, &mail);
        f->Form_Load();
        return f;
    }
    int logLines(const QString& what) const {
        QFile log(dir.filePath("kelvara" + now.toString("yyyyMMdd") + ".log"));
        if (!log.open(QIODevice::ReadOnly)) return 0;
        return static_cast<int>(kv::text::fromCp932(log.readAll()).count(what));
    }
    kstest::FakePrompts prompts;
    kstest::FakeSound sound;
    kstest::FakeMail mail;
};

// With the installed panel colours the yellow name and greeting are readable in every state of
// the panel: waiting, after an entry, after an exit.
TEST_F(DoorTest, InstalledPanelColoursKeepTheTextReadable) {
    setSetting("SYSTEM", "INTERVAL", "0");
    auto f = open();
    auto check = [&f](const char* state) {
        SCOPED_TRACE(state);
        for (QLabel* l : {f->Label1, f->Label6}) {
            const QPalette p = l->palette();
            EXPECT_GE(Contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 4.5) << l->objectName();
        }
    };
    f->IdleScreen();
    check("waiting");
    f->Text1->setText("P17");  // the last character is a check digit
    f->Command2->click();
    ASSERT_EQ(f->Label1->text(), "山田太郎 様");
    check("entry");
    at(10, 0);
    f->Text1->setText("P17");
    f->Command2->click();
    ASSERT_FALSE(stays("P1")[0][1].isNull());
    check("exit");
}

TEST_F(DoorTest, StandardButtonsReadJapanese) {
    ASSERT_TRUE(kv::LoadQtTranslations());
    QMessageBox box(QMessageBox::Question, "t", kp::MsgText(37), QMessageBox::Yes | QMessageBox::No);
    box.addButton(QMessageBox::Ok);
    box.addButton(QMessageBox::Cancel);
    auto text = [&box](QMessageBox::StandardButton b) { return box.button(b)->text().remove('&'); };
    EXPECT_TRUE(text(QMessageBox::Yes).startsWith("はい")) << text(QMessageBox::Yes);
    EXPECT_TRUE(text(QMessageBox::No).startsWith("いいえ")) << text(QMessageBox::No);
    EXPECT_TRUE(text(QMessageBox::Ok).startsWith("OK")) << text(QMessageBox::Ok);
    EXPECT_TRUE(text(QMessageBox::Cancel).startsWith("キャンセル")) << text(QMessageBox::Cancel);
}

TEST_F(DoorTest, CaptionIsTheToolbarButtons) {
    auto f = open();
    EXPECT_EQ(f->windowTitle(), kp::MenuText(kp::Toolbar::CaptionEntry(6)));
    EXPECT_FALSE(f->windowTitle().isEmpty());
    EXPECT_NE(f->windowTitle(), "FormInOut");
}

// The scanner's keystrokes reach the field as typed: the field asks for no input method.
TEST_F(DoorTest, CodeFieldTakesNoInputMethod) {
    auto f = open();
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(f->Text1, &query);
    EXPECT_FALSE(query.value(Qt::ImEnabled).toBool());
    QTest::keyClicks(f->Text1, "A1007");
    EXPECT_EQ(f->Text1->text(), "A1007");
}

// The paint that shows the window is logged; repaints of its own controls are not.
TEST_F(DoorTest, PaintIsLoggedWhenShownOnly) {
    const QString line = QStringLiteral("入退室画面 Form Paint Start");
    auto f = open();
    f->show();
    QTRY_VERIFY_WITH_TIMEOUT(f->Painted, testsupport::waitMs(2000));
    EXPECT_EQ(logLines(line), 1);
    f->Text1->setFocus();
    for (int i = 0; i < 20; ++i) {
        f->repaint(f->Text1->geometry());
        f->Timer1_Timer();
        f->repaint(f->Label5->geometry().translated(f->Frame3->pos()));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(logLines(line), 1);
    f->hide();
    f->show();
    QTRY_COMPARE_WITH_TIMEOUT(logLines(line), 2, testsupport::waitMs(2000));
}

TEST_F(DoorTest, NothingIsClipped) {
    auto f = open();
    f->Text1->setText("A1007");
    f->Label3->setText(kp::LabelText(148));
    f->Label1->setText(kp::NameLine("山田太郎", "様", ""));
    f->Label6->setText(kp::Settings::Load().value("MESSAGE", "IN"));
    f->ShowProgress(10);
    for (int i = 0; i < 40; ++i) addPerson(QStringLiteral("G%1").arg(i), "G");
    for (int i = 0; i < 40; ++i)
        kp::RawSql(kp::Db()).execute("INSERT INTO inout (id, in_date, prace, stamp, target) VALUES (?, '2026/04/01 08:00:00', 'G', 0, 'T')",
                         {QStringLiteral("G%1").arg(i)});
    f->DspHistory();
    f->show();
    QTRY_VERIFY_WITH_TIMEOUT(f->Painted, testsupport::waitMs(2000));
    for (QLabel* l : {f->Label3, f->Label2, f->Label7, f->Label1, f->Label6, f->Label4[0], f->Label4[1]})
        kptest::ExpectInkInside(l);
    for (QWidget* w : {static_cast<QWidget*>(f->Text1), static_cast<QWidget*>(f->Check2),
                       static_cast<QWidget*>(f->Command2)}) {
        EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString();
        EXPECT_TRUE(f->rect().contains(w->geometry())) << w->objectName().toStdString();
    }
    // Controls of the left column do not overlap.
    EXPECT_LE(f->Text1->geometry().bottom(), f->Check2->y());
    EXPECT_LE(f->Check2->geometry().bottom(), f->Label3->y());
    EXPECT_LE(f->Label3->geometry().bottom(), f->Label2->y());
    EXPECT_LE(f->Label2->geometry().bottom(), f->Frame3->y());

    // Every column of the history grid is in view, the scroll bar showing, and holds its header.
    QTableView* g = f->MSFlexGrid1;
    ASSERT_TRUE(g->verticalScrollBar()->isVisible());
    int total = 0;
    for (int c = 0; c < 9; ++c) {
        total += g->columnWidth(c);
        const QString header = f->history()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(g->columnWidth(c), g->horizontalHeader()->fontMetrics().horizontalAdvance(header)) << c;
    }
    EXPECT_LE(total, g->viewport()->width());
    EXPECT_GE(g->columnWidth(3), g->fontMetrics().horizontalAdvance(f->history()->text(0, 3)));
}

}  // namespace
