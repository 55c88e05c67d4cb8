// The barcode maker's main window, driven offscreen: settings, option lists, drawing, copy,
// save, views, notification area, clipboard watching, the hand-over receiver.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/text/cp932.h"
#include <vector>

#include "barcode/app/ScriptedRun.h"
#include "barcode/app/TKodCode.h"
#include "barcode/components/ProgramFolder.h"
#include "barcode/components/TColorPalette.h"
#include "barcode/components/THistoryEx.h"
#include "barcode/components/TSkyGroupCheckBox.h"
#include "barcode/components/TWinSpinEdit.h"
#include "barcode/picture/TBarImage.h"
#include "barcode/qr/qrdraw.h"
#include "platform/ini/inifile.h"
#include "tests/barcode/app/WindowFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/SpokenNames.h"
#include "tests/support/TestTime.h"

namespace {

using kdtest::WindowTest;

TEST_F(WindowTest, DefaultsWithoutASettingsFile) {
    TKodCode& k = open();
    EXPECT_EQ(k.windowTitle(), "Kodrixcode");
    EXPECT_EQ(k.CdType->count(), 13);
    EXPECT_EQ(k.CdType->itemText(12), QString::fromUtf8("QRｺｰﾄﾞ2"));
    EXPECT_EQ(k.CdType->currentText(), "UPC");
    EXPECT_EQ(k.ThinWd->currentIndex(), 0);
    EXPECT_EQ(k.BarHeight->Value(), 50);
    EXPECT_EQ(k.LeftMargin->Value(), 20);
    EXPECT_EQ(k.TopMargin->Value(), 5);
    EXPECT_EQ(k.QRVer->Value(), 4);
    EXPECT_EQ(k.QRErr->currentText(), "Q");
    EXPECT_TRUE(k.CopyEmf->isChecked());
    EXPECT_EQ(k.BarImage1->BarPicture(), TBarImage::pbarEMF);
    EXPECT_FALSE(k.AutoCopy->isChecked());
    EXPECT_FALSE(k.CBW->isChecked());
    EXPECT_FALSE(k.FStyle->isChecked());
    EXPECT_FALSE(k.TrayResident);
    EXPECT_TRUE(k.View1->isChecked());
    EXPECT_EQ(k.ComntPos->currentIndex(), 1);
    EXPECT_EQ(k.ComntAl->currentIndex(), 1);
    EXPECT_EQ(k.BarColorSetting, QColor(0, 0, 0));
    EXPECT_EQ(k.BackColorSetting, QColor(255, 255, 255));
    EXPECT_TRUE(k.ShowMainForm);
    EXPECT_EQ(k.Edit2->text(), "*");
    EXPECT_FALSE(k.Button1->isEnabled());  // code characters off: its group is disabled
    EXPECT_FALSE(QFile::exists(dir.filePath("Kodrixcd.ini")));
    EXPECT_EQ(k.centralWidget()->size(), QSize(351, 319));
}

// A screen reader calls every field by its caption, the picture by what it is, and the small
// buttons by what they do rather than by their one-character captions; for the one-dimensional
// and the QR layout. The lists without a caption on the window say what they are, not their choice.
TEST_F(WindowTest, EveryFieldThePictureAndTheSmallButtonsHaveAName) {
    TKodCode& k = open();
    k.show();
    for (int type : {2, 12}) {
        SCOPED_TRACE(type);
        k.CdType->setCurrentIndex(type);
        k.CdTypeChange();
        kptest::ExpectEveryInputNamed(&k);
    }
    const std::pair<QWidget*, const char*> named[] = {
        {k.EditCode, "データ文字列"}, {k.Edit2, "スタート"},     {k.Edit3, "ストップ"},   {k.QRVer, "Ver"},
        {k.QRErr, "誤り訂正"},        {k.ComntStr, "コメント"},  {k.BarHeight, "高さ"},   {k.LeftMargin, "左右"},
        {k.TopMargin, "上下"},        {k.BarImage1View, "バーコード"}, {k.Image1, "QRコード"},
        {k.SpeedButton1, "作成"},     {k.CopyBtn, "コピー"},     {k.ViewB1, "詳細表示"},
        {k.ViewB2, "簡易表示１"},     {k.ViewB3, "簡易表示２"},  {k.Edit1, "データ文字列の履歴"},
        {k.CdType, "バーコードの種類"}, {k.ThinWd, "バーの幅"},   {k.ComntPos, "コメントの位置"},
        {k.ComntAl, "コメントの配置"}, {k.ScrollBox1, "作成した画像"}};
    for (const auto& [w, name] : named) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << w->objectName().toStdString();
        const QString spoken = qobject_cast<QComboBox*>(w) ? kptest::SpokenName(w) : a->text(QAccessible::Name);
        EXPECT_EQ(spoken, QString::fromUtf8(name)) << w->objectName().toStdString();
    }
}

TEST_F(WindowTest, EverySettingSurvivesCloseAndStart) {
    {
        TKodCode& k = open();
        k.CdType->setCurrentIndex(10);
        k.ThinWd->setCurrentIndex(2);
        k.CHB1->setChecked(true);
        k.AddCodeChar->setChecked(true);
        k.FormTypeClick(2);
        k.FStyleClick();
        k.AutoCopy->setChecked(true);
        k.CopyBm->setChecked(true);
        k.CBWClick();
        k.BarHeight->setValue(77);
        k.LeftMargin->setValue(33);
        k.TopMargin->setValue(9);
        k.N7Click();
        k.BoxDraw->setChecked(true);
        k.Comnt->setChecked(true);
        k.ComntPos->setCurrentIndex(0);
        k.ComntAl->setCurrentIndex(2);
        k.ComntStr->setText(QString::fromUtf8("コメント text"));
        k.QRVer->setValue(12);
        k.QRErr->setCurrentIndex(3);
        k.EditCode->setText("LAST-1");
        k.RB_Click();
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(13);
        f.setItalic(true);
        k.TextFont = f;
        closeForGood();
    }
    EXPECT_EQ(ini("Options", "TaskTary"), "1");
    EXPECT_EQ(ini("Options", "QRErrLebel"), "3");
    EXPECT_EQ(ini("Options", "BarColor"), "<none>");  // read only, never written
    TKodCode& k = open();
    EXPECT_EQ(k.CdType->currentIndex(), 10);
    EXPECT_EQ(k.ThinWd->currentIndex(), 2);
    EXPECT_TRUE(k.CHB1->isChecked());
    EXPECT_TRUE(k.AddCodeChar->isChecked());
    EXPECT_TRUE(k.Button1->isEnabled());
    EXPECT_TRUE(k.View2->isChecked());
    EXPECT_TRUE(k.ViewB2->isChecked());
    EXPECT_TRUE(k.FStyle->isChecked());
    EXPECT_TRUE(k.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(k.AutoCopy->isChecked());
    EXPECT_TRUE(k.CopyBm->isChecked());
    EXPECT_EQ(k.BarImage1->BarPicture(), TBarImage::pbarBMP);
    EXPECT_TRUE(k.CBW->isChecked());
    EXPECT_EQ(k.BarHeight->Value(), 77);
    EXPECT_EQ(k.LeftMargin->Value(), 33);
    EXPECT_EQ(k.TopMargin->Value(), 9);
    EXPECT_TRUE(k.TrayResident);
    EXPECT_TRUE(k.N7->isChecked());
    EXPECT_FALSE(k.ShowMainForm);
    EXPECT_TRUE(k.BoxDraw->isChecked());
    EXPECT_TRUE(k.Comnt->isChecked());
    EXPECT_TRUE(k.ComntStr->isEnabled());
    EXPECT_EQ(k.ComntPos->currentIndex(), 0);
    EXPECT_EQ(k.ComntAl->currentIndex(), 2);
    EXPECT_EQ(k.ComntStr->text(), QString::fromUtf8("コメント text"));
    EXPECT_EQ(k.QRVer->Value(), 12);
    EXPECT_EQ(k.QRErr->currentIndex(), 3);
    EXPECT_EQ(k.EditCode->text(), "LAST-1");
    EXPECT_EQ(k.TextFont.family(), "DejaVu Sans");
    EXPECT_EQ(k.TextFont.pointSize(), 13);
    EXPECT_TRUE(k.TextFont.italic());
    EXPECT_EQ(k.HistoryEx1->History().value(0), "LAST-1");
}

TEST_F(WindowTest, ColoursAreReadButNeverWritten) {
    {
        kv::ini::IniFile f(dir.filePath("Kodrixcd.ini"));
        f.writeString("Options", "BarColor", QString::number(0x0000FF));      // red
        f.writeString("Options", "BackColor", QString::number(0xCCFFFF));     // light yellow
        ASSERT_TRUE(f.save(dir.filePath("Kodrixcd.ini")));
    }
    TKodCode& k = open();
    EXPECT_EQ(k.BarColorSetting, QColor(255, 0, 0));
    EXPECT_EQ(k.BarImage1->BackColor(), QColor(255, 255, 0xCC));
    // The colour dialog changes them for this run only.
    dialogs = [](QDialog& d) {
        auto& c = dynamic_cast<TColDlg&>(d);
        // Red is not in the grid: the preset leaves the first cell.
        EXPECT_EQ(c.ColorPalette1->ForegroundIndex(), 0);
        c.ColorPalette1->setForegroundIndex(35);  // 0000CC
        c.ColorPalette1->setBackgroundIndex(0);
        return int(QDialog::Accepted);
    };
    k.Button2Click();
    EXPECT_EQ(k.BarColorSetting, QColor(0, 0, 0xCC));
    EXPECT_EQ(k.BarImage1->BarColor(), QColor(0, 0, 0xCC));
    closeForGood();
    EXPECT_EQ(ini("Options", "BarColor"), QString::number(0x0000FF));
}

TEST_F(WindowTest, ProgramArgumentsApplyDrawAndCopy) {
    TKodCode& k = open({"/C39", "/TN2", "/HT60", "ABC123"});
    EXPECT_EQ(k.CdType->currentIndex(), 2);
    EXPECT_EQ(k.ThinWd->currentIndex(), 1);
    EXPECT_EQ(k.BarHeight->Value(), 60);
    EXPECT_EQ(k.EditCode->text(), "ABC123");
    EXPECT_TRUE(k.AutoCopy->isChecked());
    EXPECT_TRUE(k.BarImage1->BarDisped());
    EXPECT_EQ(k.BarImage1->Code(), "ABC123");
    EXPECT_EQ(k.BarImage1->Scale(), 2);
    EXPECT_TRUE(clipboardHasPicture());
    EXPECT_EQ(k.Mode->text(), QString::fromUtf8("CODE39 2×"));
    EXPECT_FALSE(k.ExitRequested);
}

TEST_F(WindowTest, OptionListRules) {
    TKodCode& k = open();
    auto run = [&](const QStringList& lines) {
        k.OptionList = lines;
        return k.ProcessOptions();
    };
    // The last code text and the last symbology win.
    run({"/JAN", "/C39", "A1", "B2"});
    EXPECT_EQ(k.CdType->currentIndex(), 2);
    EXPECT_EQ(k.EditCode->text(), "B2");
    // The comment is upper-cased and turned on; any list without it turns it off.
    run({"/C:Hello", "/CAU", "/CAR"});
    EXPECT_EQ(k.ComntStr->text(), "HELLO");
    EXPECT_TRUE(k.Comnt->isChecked());
    EXPECT_EQ(k.ComntPos->currentIndex(), 0);
    EXPECT_EQ(k.ComntAl->currentIndex(), 2);
    run({"/BC1"});
    EXPECT_FALSE(k.Comnt->isChecked());
    EXPECT_TRUE(k.BoxDraw->isChecked());
    // Unreadable numbers leave their field; readable ones are kept in the field's range (a
    // bar height of 40,000 would be a picture of 40,000 pixels).
    run({"/HTX", "/LM100", "/TM-3", "/HT40000"});
    EXPECT_EQ(k.BarHeight->Value(), 110);
    EXPECT_EQ(k.BarImage1->BarHeight(), 110);
    EXPECT_EQ(k.LeftMargin->Value(), 100);
    EXPECT_EQ(k.TopMargin->Value(), 0);
    run({"/HT5", "/LM101", "/TM51"});
    EXPECT_EQ(k.BarHeight->Value(), 20);
    EXPECT_EQ(k.LeftMargin->Value(), 100);
    EXPECT_EQ(k.TopMargin->Value(), 50);
    run({"/QRE7", "/QRV0"});
    EXPECT_EQ(k.QRErr->currentIndex(), -1);
    EXPECT_EQ(k.QRVer->Value(), 0);
    run({"/STB", "/SP", "/NW7", "/CD1", "/CWM", "/TN3"});
    EXPECT_EQ(k.Edit2->text(), "B");
    EXPECT_EQ(k.Edit3->text(), "");
    EXPECT_TRUE(k.CHB1->isChecked());
    EXPECT_EQ(k.BarImage1->BarPicture(), TBarImage::pbarWMF);
    EXPECT_TRUE(k.CopyEmf->isChecked());  // the menu marks follow when the menu opens
    k.N2Click();
    EXPECT_TRUE(k.CopyMf->isChecked());
    // The automation start switch is never a code; "/REGSERVER" handed over is one.
    run({"X9"});
    run({"-Embedding"});
    EXPECT_EQ(k.EditCode->text(), "X9");
    run({"/REGSERVER"});
    EXPECT_EQ(k.EditCode->text(), "/REGSERVER");
    // "/SAVE:" alone saves nothing; /EXIT only sets the flag.
    const auto r = run({"/SAVE:", "/EXIT"});
    EXPECT_FALSE(r.saveAsked);
    EXPECT_TRUE(k.ExitRequested);
    // Tray options change TrayResident without the menu mark.
    run({"/VOFF"});
    EXPECT_TRUE(k.TrayResident);
    EXPECT_FALSE(k.ShowMainForm);
    EXPECT_FALSE(k.N7->isChecked());
    run({"/VON"});
    EXPECT_FALSE(k.TrayResident);
    EXPECT_TRUE(k.ShowMainForm);
}

TEST_F(WindowTest, SaveNamesFollowThePictureKind) {
    TKodCode& k = open();
    k.EditCode->setText("ABC123");
    k.CdType->setCurrentIndex(2);
    k.SetCopyKind(TBarImage::pbarBMP);
    k.RB_Click();
    struct Case {
        int kind;
        const char* name;
        const char* written;
    } cases[] = {
        {0, "label", "label.bmp"},
        {0, "label.BMP", "label.BMP"},
        {1, "label.bmp", "label.bmp.emf"},
        {1, "code.txt", "code.txt.emf"},
        {2, "Mixed/Case", "Mixed/Case.emf"},
        {1, "pic.EMF", "pic.EMF"},
    };
    QDir(dir.path()).mkpath("Mixed");
    for (const Case& c : cases) {
        k.SetCopyKind(c.kind);
        QString written;
        EXPECT_TRUE(k.SaveToFile(dir.filePath(c.name), nullptr, &written)) << c.name;
        EXPECT_EQ(written, dir.filePath(c.written));
        EXPECT_TRUE(QFile::exists(dir.filePath(c.written))) << c.written;
    }
    // A file that cannot be written is reported, also when one of that name exists already
    // somewhere else; and nothing drawn is nothing saved.
    QString error;
    EXPECT_FALSE(k.SaveToFile(dir.filePath("no/such/folder/x"), &error));
    EXPECT_FALSE(error.isEmpty());
    k.EditCode->setText("abc");  // not a JAN code
    k.CdType->setCurrentIndex(0);
    k.RB_Click();
    EXPECT_FALSE(k.SaveToFile(dir.filePath("bad"), &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.emf")));
}

TEST_F(WindowTest, QrCodeDrawsAndSavesInEitherKind) {
    TKodCode& k = open();
    k.CdType->setCurrentIndex(12);
    k.QRErr->setCurrentIndex(-1);
    k.EditCode->setText("HELLO QR");
    k.CdTypeChange();
    EXPECT_EQ(k.QRErr->currentIndex(), 1);
    EXPECT_TRUE(k.QRPanel->isVisibleTo(&k));
    EXPECT_FALSE(k.CDpanel->isVisibleTo(&k));  // covered by the QR options
    EXPECT_TRUE(k.Image1->isVisibleTo(&k));
    EXPECT_FALSE(k.BarImage1View->isVisibleTo(&k));
    EXPECT_FALSE(k.Panel3->isEnabled());
    EXPECT_FALSE(k.Panel5->isEnabled());
    EXPECT_FALSE(k.BarHeight->isEnabled());
    EXPECT_FALSE(k.Image1->picture().isNull());
    EXPECT_TRUE(k.Image1->picture().isMetafile());
    EXPECT_EQ(k.Mode->text(), QString::fromUtf8("UPC 1×"));  // the mode follows 1D drawings only
    // Saved as a bitmap after the kind changed: drawn again in that kind, not left empty.
    k.SetCopyKind(0);
    ASSERT_TRUE(k.SaveToFile(dir.filePath("qr")));
    QImage img(dir.filePath("qr.bmp"));
    EXPECT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), k.Image1->picture().width());
    // Version errors show in the status bar and keep the picture.
    k.QRVer->setValue(0);
    EXPECT_FALSE(k.StatusBar1->currentMessage().isEmpty());
    EXPECT_FALSE(k.Image1->picture().isNull());
    // Back to a 1D symbology.
    k.CdType->setCurrentIndex(2);
    k.CdTypeChange();
    EXPECT_FALSE(k.QRPanel->isVisibleTo(&k));
    EXPECT_TRUE(k.BarHeight->isEnabled());
}

TEST_F(WindowTest, CommentSpaceAndModeLabel) {
    TKodCode& k = open();
    k.TextFont = QFont(QStringLiteral("DejaVu Sans"), 10);
    k.CdType->setCurrentIndex(2);
    k.EditCode->setText("ABC");
    k.TopMargin->setValue(5);
    k.ComntStr->setText("NOTE");
    k.ComntPos->setCurrentIndex(1);
    k.Comnt->setChecked(true);
    EXPECT_EQ(k.BarImage1->BarSpaceDown(), 13 + 5);
    EXPECT_EQ(k.BarImage1->CommentDown(), "NOTE");
    EXPECT_EQ(k.BarImage1->BarSpaceUp(), 5);
    // NW-7 with the start field emptied: start "A" for the picture, nothing in the label.
    k.CdType->setCurrentIndex(3);
    k.Edit2->setText("");
    k.Edit3->setText("B");
    k.RB_Click();
    EXPECT_EQ(k.BarImage1->StartChar(), QChar('A'));
    EXPECT_EQ(k.Mode->text(), QString::fromUtf8("NW-7 1×/B"));
    k.ThinWd->setCurrentIndex(1);
    k.CHB1->setChecked(true);
    k.Edit2->setText("A");
    k.RB_Click();
    EXPECT_EQ(k.Mode->text(), QString::fromUtf8("NW-7 2×CD A/B"));
}

TEST_F(WindowTest, AutomaticCopyFollowsEveryDrawing) {
    TKodCode& k = open();
    k.CdType->setCurrentIndex(2);
    k.EditCode->setText("AUTO");
    k.AutoCopy->setChecked(true);
    k.RB_Click();
    QSignalSpy spy(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    k.BarHeight->UpClick();
    k.BarHeight->UpClick();
    EXPECT_GE(spy.count(), 2);
    EXPECT_EQ(k.BarHeight->Value(), 52);
    EXPECT_TRUE(clipboardHasPicture());
    // By hand, with the status text.
    k.AutoCopy->setChecked(false);
    QGuiApplication::clipboard()->clear();
    k.Copy1Click();
    EXPECT_TRUE(clipboardHasPicture());
    EXPECT_EQ(k.StatusBar1->currentMessage(), QString::fromUtf8("コピーしました."));
}

TEST_F(WindowTest, ClipboardWatchingTakesTextAsTheCode) {
    TKodCode& k = open();
    k.CdType->setCurrentIndex(2);
    k.CBWClick();
    ASSERT_TRUE(k.CBW->isChecked());
    QGuiApplication::clipboard()->setText("ABC\r\n");
    EXPECT_EQ(k.EditCode->text(), "ABC");
    EXPECT_EQ(k.BarImage1->Code(), "ABC");
    // With watching off the clipboard is left alone.
    k.CBWClick();
    QGuiApplication::clipboard()->setText("XYZ");
    EXPECT_EQ(k.EditCode->text(), "ABC");
    // The window's own pictures carry no text and change nothing.
    k.CBWClick();
    k.AutoCopy->setChecked(true);
    k.RB_Click();
    EXPECT_EQ(k.EditCode->text(), "ABC");
}

TEST_F(WindowTest, NotificationAreaCloseAndSessionEnd) {
    {
        TKodCode& k = open();
        QSignalSpy ended(&k, &TKodCode::Ended);
        k.show();
        k.N7Click();
        EXPECT_TRUE(k.TrayResident);
        // Closing only hides (or, without a notification area, minimises) the window.
        EXPECT_FALSE(k.close());
        EXPECT_EQ(ended.count(), 0);
        EXPECT_TRUE(k.isHidden() || k.isMinimized());
        k.Close2Click();
        EXPECT_EQ(ended.count(), 1);
        EXPECT_EQ(ini("Options", "TaskTary"), "1");
        w.reset();
    }
    {
        TKodCode& k = open();
        EXPECT_TRUE(k.TrayResident);
        EXPECT_FALSE(k.ShowMainForm);
        k.EndSession();
        EXPECT_EQ(ini("Options", "TaskTary"), "0");
        w.reset();
    }
    // An instance ended for automation writes nothing.
    QFile::remove(dir.filePath("Kodrixcd.ini"));
    TKodCode& k = open({"ZZZ"});
    k.QuitWithoutSettings();
    EXPECT_FALSE(QFile::exists(dir.filePath("Kodrixcd.ini")));
}

TEST_F(WindowTest, EndCanBeRefusedAfterTheSettingsAreWritten) {
    TKodCode& k = open();
    QSignalSpy ended(&k, &TKodCode::Ended);
    bool allow = false;
    k.OnQueryEnd = [&] { return allow; };
    k.ReallyClose = true;
    EXPECT_FALSE(k.FormCloseQuery());
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(ini("Options", "CodeType"), "1");
    allow = true;
    EXPECT_TRUE(k.FormCloseQuery());
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(WindowTest, SettingsGoToTheConfigurationFolderWhenTheProgramFolderIsNotWritable) {
    EXPECT_EQ(TKodCode::SettingsPath(), dir.filePath("Kodrixcd.ini"));
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
    kd::SetProgramFolder(dir.filePath("no-such-program-folder"));
    EXPECT_EQ(TKodCode::SettingsPath(), dir.filePath("config/Kodrixcd/Kodrixcd.ini"));
    {
        TKodCode& k = open();
        k.BarHeight->setValue(66);
        closeForGood();
    }
    EXPECT_EQ(kv::ini::IniFile(dir.filePath("config/Kodrixcd/Kodrixcd.ini")).readString("Options", "BarHeight", ""),
              "66");
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(WindowTest, ViewsSetTheWindowHeights) {
    TKodCode& k = open();
    const int heights[] = {319, 156, 68};
    const int panels[] = {221, 49, 49};
    for (int v = 1; v <= 3; ++v) {
        k.FormTypeClick(v);
        EXPECT_EQ(k.centralWidget()->height(), heights[v - 1]);
        EXPECT_EQ(k.Panel2->height(), panels[v - 1]);
        EXPECT_EQ(k.ScrollBox1->isVisibleTo(&k), v != 3);
    }
    EXPECT_TRUE(k.View3->isChecked());
    EXPECT_TRUE(k.ViewB3->isChecked());
}

// Whether a control shows at some point of its own: cut off by the window's edge or covered by
// another control, it shows nowhere.
bool ShowsSomewhere(QWidget* window, QWidget* w) {
    if (!w->isVisibleTo(window)) return false;
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    const QRect inner = r.adjusted(3, 3, -3, -3) & window->rect();
    for (const QPoint p : {inner.center(), inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()}) {
        if (!inner.contains(p)) continue;
        QWidget* at = window->childAt(p);
        if (at && (at == w || w->isAncestorOf(at))) return true;
    }
    return false;
}

// Every Tab stop of every view and layout is a control the window shows: the simple views cut
// the options off and the QR options cover the check-digit row. A key meant for a control that
// went out of view never reaches it.
TEST_F(WindowTest, TheKeyboardStaysOnShownControls) {
    TKodCode& k = open();
    k.show();
    k.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&k));
    const struct { int view, type; std::vector<QWidget*> reached, never; } cases[] = {
        {1, 2, {k.CdType, k.CHB1, k.Edit3, k.ComntPos, k.TopMargin, k.ViewB1}, {k.QRVer, k.QRSubBtn, k.ViewB2, k.ViewB3}},
        {1, 12, {k.CdType, k.QRVer, k.QRErr, k.QRSubBtn}, {k.CHB1, k.Edit2, k.Edit3, k.ComntStr, k.BarHeight}},
        {2, 2, {k.EditCode, k.Edit1, k.SpeedButton1, k.ViewB2}, {k.CdType, k.ThinWd, k.Edit3, k.BarHeight, k.ViewB1, k.ViewB3}},
        {2, 12, {k.EditCode, k.Edit1}, {k.CdType, k.QRVer, k.QRErr}},
        {3, 2, {k.EditCode, k.Edit1, k.ViewB3}, {k.CdType, k.Button2, k.ScrollBox1, k.TopMargin, k.ViewB1, k.ViewB2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << ", type " << c.type);
        k.FormTypeClick(c.view);
        k.CdType->setCurrentIndex(c.type);
        k.CdTypeChange();
        k.EditCode->setFocus();
        QSet<QWidget*> stops;
        for (int i = 0; i < 40; ++i) {
            QWidget* f = QApplication::focusWidget();
            ASSERT_NE(f, nullptr);
            stops.insert(f);
            EXPECT_TRUE(ShowsSomewhere(&k, f)) << f->objectName().toStdString() << " takes the keyboard unseen";
            QTest::keyClick(f, Qt::Key_Tab);
        }
        for (QWidget* w : c.reached) EXPECT_TRUE(stops.contains(w)) << w->objectName().toStdString();
        for (QWidget* w : c.never) EXPECT_FALSE(stops.contains(w)) << w->objectName().toStdString();
    }

    // A change of view or of layout moves the keyboard off what it hides, to a shown control;
    // the key that follows changes nothing unseen.
    k.FormTypeClick(1);
    k.CdType->setCurrentIndex(2);
    k.CdTypeChange();
    k.Edit3->setFocus();
    k.CdType->setCurrentIndex(12);
    k.CdTypeChange();
    EXPECT_EQ(QApplication::focusWidget(), k.QRVer);  // the next stop after the covered ones
    k.FormTypeClick(2);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(ShowsSomewhere(&k, QApplication::focusWidget())) << QApplication::focusWidget()->objectName().toStdString();
    k.FormTypeClick(1);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(ShowsSomewhere(&k, QApplication::focusWidget())) << QApplication::focusWidget()->objectName().toStdString();
    // A field that the QR layout disables hands the keyboard on too.
    k.CdType->setCurrentIndex(2);
    k.CdTypeChange();
    k.BarHeight->setFocus();
    k.CdType->setCurrentIndex(12);
    k.CdTypeChange();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(ShowsSomewhere(&k, QApplication::focusWidget()) && QApplication::focusWidget()->isEnabled());
    k.CdType->setFocus();
    k.FormTypeClick(2);
    ASSERT_NE(QApplication::focusWidget(), k.CdType);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(k.CdType->currentIndex(), 12);
}

TEST_F(WindowTest, HandOverAppliesLinesTurnsCopyOnAndDraws) {
    TKodCode& k = open();
    k.Comnt->setChecked(true);
    EXPECT_EQ(k.HandOver({"", "/JAN", "123456789012"}), 0);
    EXPECT_EQ(k.CdType->currentIndex(), 0);
    EXPECT_TRUE(k.AutoCopy->isChecked());
    EXPECT_FALSE(k.Comnt->isChecked());
    EXPECT_TRUE(k.BarImage1->BarDisped());
    EXPECT_TRUE(clipboardHasPicture());
    // Only empty lines: the current code is drawn again.
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(k.HandOver({"", ""}), 0);
    EXPECT_TRUE(clipboardHasPicture());
    // A code the symbology rejects gives a failing status.
    EXPECT_NE(k.HandOver({"/JAN", "abc"}), 0);
    // A QR hand-over shows the QR picture.
    EXPECT_EQ(k.HandOver({"/QR2", QString::fromUtf8("漢字テキスト")}), 0);
    EXPECT_TRUE(k.Image1->isVisibleTo(&k));
}

TEST_F(WindowTest, JobsWaitWhileBusy) {
    TKodCode& k = open();
    int ran = 0;
    k.SetBusy(true);
    k.RunWhenIdle([&] { ++ran; });
    k.RunWhenIdle([&] { ran *= 10; });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 0);
    // A drawing asked for meanwhile waits for the work in progress: it draws nothing.
    k.EditCode->setText("7654321");
    k.CdType->setCurrentIndex(0);
    k.RB_Click();
    EXPECT_TRUE(k.Busy);
    EXPECT_NE(k.BarImage1->Code(), "7654321");
    k.SetBusy(false);
    QTRY_COMPARE_WITH_TIMEOUT(ran, 10, testsupport::waitMs(2000));
    k.RunWhenIdle([&] { ++ran; });
    EXPECT_EQ(ran, 11);  // idle: at once
}

TEST_F(WindowTest, HistoryListAndItsDeletion) {
    TKodCode& k = open();
    k.CdType->setCurrentIndex(2);
    for (const char* c : {"ONE", "TWO", "THREE"}) {
        k.EditCode->setText(c);
        k.RB_Click();
    }
    EXPECT_EQ(k.Edit1->count(), 3);
    EXPECT_EQ(k.Edit1->itemText(0), "THREE");
    k.Edit1->setCurrentIndex(2);
    k.Edit1Change();
    EXPECT_EQ(k.EditCode->text(), "ONE");
    k.Edit5Click();
    EXPECT_TRUE(k.D1->isEnabled());
    dialogs = [](QDialog&) { return int(QMessageBox::Yes); };
    k.D1Click();
    EXPECT_EQ(k.Edit1->count(), 0);
    EXPECT_EQ(k.HistoryEx1->Count(), 0);
    k.Edit5Click();
    EXPECT_FALSE(k.D1->isEnabled());
}

}  // namespace

namespace {

// Counts the replacements of the clipboard's contents from now on.
struct ClipboardChanges {
    ClipboardChanges() : spy(QGuiApplication::clipboard(), &QClipboard::dataChanged) {}
    int count() const { return int(spy.count()); }
    QSignalSpy spy;
};

}  // namespace

// Clipboard-history tools keep every copy: one option list is one copy, whatever the
// options change on the way (here the comment, frame, check digit, code characters, the
// three spin fields and the picture kind, each of which draws on its own).
TEST_F(WindowTest, AnOptionListCopiesOnce) {
    {
        kv::ini::IniFile ini(dir.filePath("Kodrixcd.ini"));
        ini.writeString("Options", "AutoCopy", "1");
        ini.writeString("Options", "Comment", "1");
        ini.writeString("Desktop", "LastStr", "1234567");
        ini.writeString("Options", "CodeType", "0");
        ASSERT_TRUE(ini.save());
    }
    const QStringList options = {"/C39", "/BC1", "/CD1", "/CC1", "/HT60", "/LM10", "/TM7", "/CBM", "/TN2",
                                 "/C:NOTE", "ABC123"};
    ClipboardChanges atStart;
    TKodCode& k = open(options);
    EXPECT_EQ(atStart.count(), 1);
    EXPECT_TRUE(k.BarImage1->BarDisped());
    EXPECT_EQ(k.BarImage1->Code(), "ABC123");

    ClipboardChanges handedOver;
    EXPECT_EQ(k.HandOver(QStringList{"/BC0", "/CD0", "/HT70", "/CEM", "XYZ"}), 0);
    EXPECT_EQ(handedOver.count(), 1);
    EXPECT_EQ(k.BarImage1->Code(), "XYZ");
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/x-emf"));

    // A QR list as well.
    ClipboardChanges qr;
    EXPECT_EQ(k.HandOver(QStringList{"/QR2", "/QRV5", "/QRE1", "QR TEXT"}), 0);
    EXPECT_EQ(qr.count(), 1);

    // A start without options leaves the clipboard alone, automatic copy or not.
    w.reset();
    ClipboardChanges plain;
    open();
    EXPECT_EQ(plain.count(), 0);
}

// A refusal is never a blank picture without a word: the status bar, the list's result and
// a save's error all say why.
TEST_F(WindowTest, RefusalsShowTheirReason) {
    TKodCode& k = open();
    struct R { QStringList lines; QString says; };
    const QList<R> cases = {
        {{"/JAN", "12345678901A"}, QStringLiteral("「A」")},
        {{"/JAN", "12345"}, QStringLiteral("5桁")},
        {{"/C39", QString(3000, 'W')}, QStringLiteral("大きすぎます")},
        {{"/CST", QStringLiteral("２６３ａ")}, QStringLiteral("「ａ」")},
        {{"/QR2", "/QRV1", "/QRE3", QString(200, 'A')}, QStringLiteral("バージョン 1")},
        {{"/QR2", "/QRV1", QStringLiteral("A\U0001F600")}, QStringLiteral("2文字目")},
        {{"/C128", "<NOPE>"}, QStringLiteral("<NOPE>")},
    };
    for (const R& r : cases) {
        EXPECT_EQ(k.HandOver(r.lines), 1) << r.lines.join(' ').left(40).toStdString();
        EXPECT_TRUE(k.StatusBar1->currentMessage().contains(r.says)) << k.StatusBar1->currentMessage().toStdString();
        EXPECT_EQ(k.LastOptionResult.reason, k.StatusBar1->currentMessage());
    }
    // The save that has nothing to save names the drawing's reason too.
    const QString target = dir.filePath("none");
    EXPECT_EQ(k.HandOver({"/JAN", "abc", "/SAVE:" + target, "/EXIT"}), 1);
    EXPECT_TRUE(k.LastOptionResult.reason.contains(QStringLiteral("「a」"))) << k.LastOptionResult.reason.toStdString();
    // And a drawing that works clears the status bar.
    EXPECT_EQ(k.HandOver({"/C39", "OK"}), 0);
    EXPECT_TRUE(k.StatusBar1->currentMessage().isEmpty());
}

// "AB\0CD" cut at the NUL would be drawn and saved as "AB" with a good status.
TEST_F(WindowTest, AHandOverWithANulIsRefusedWhole) {
    TKodCode& k = open();
    const QString target = dir.filePath("nul");
    EXPECT_EQ(k.HandOver({"/C39", "/CBM", "/SAVE:" + target, QStringLiteral("AB") + QChar(0) + "CD"}), 1);
    EXPECT_FALSE(QFile::exists(target + ".bmp"));
    EXPECT_TRUE(k.LastOptionResult.reason.contains("NUL"));
    EXPECT_TRUE(k.StatusBar1->currentMessage().contains("NUL"));
    EXPECT_NE(k.EditCode->text(), "AB");
}

// A code holding line breaks must not add sections or keys of its own to the settings file; a
// comment holding them is not stored, and the close says so.
TEST_F(WindowTest, SettingsValuesNeverBreakTheirLine) {
    QStringList boxes;
    dialogs = [&boxes](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) boxes << box->text();
        return int(QDialog::Accepted);
    };
    TKodCode& k = open();
    const QString injected = QStringLiteral("ABC\r\n[Injected]\r\nKey=1\nCodeType=7\rX");
    k.EditCode->setText(injected);
    k.ComntStr->setText(injected);
    k.CdType->setCurrentIndex(2);
    k.RB_Click();
    closeForGood();
    const kv::ini::IniFile ini(dir.filePath("Kodrixcd.ini"));
    EXPECT_FALSE(ini.hasSection("Injected"));
    EXPECT_EQ(ini.readString("Options", "CodeType", "?"), "2");
    EXPECT_EQ(ini.readString("Desktop", "LastStr", "?"), "ABC[Injected]Key=1CodeType=7X");
    EXPECT_EQ(ini.readString("Options", "ComntStr", "?"), "?");
    EXPECT_EQ(ini.readString("HistoryEx1", "0", "?"), "ABC[Injected]Key=1CodeType=7X");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8("コメントに改行があります: 設定ファイルに保存できません。"))) << boxes[0].toStdString();
}

// A code the settings file's encoding cannot hold and a comment that cannot be stored, at one
// close: the box tells both, and the rest is stored.
TEST_F(WindowTest, ACodeAndACommentBothRefusedAreBothTold) {
    QByteArray cp932;
    ASSERT_TRUE(kv::text::toCp932(QString::fromUtf8("[Options]\r\nComntStr=後藤\r\n"), cp932));
    {
        QFile f(dir.filePath("Kodrixcd.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(cp932) == cp932.size());
    }
    QStringList boxes;
    dialogs = [&boxes](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) boxes << box->text();
        return int(QDialog::Accepted);
    };
    TKodCode& k = open();
    k.EditCode->setText(QString::fromUtf8("A😀"));
    k.ComntStr->setText("a\nb");
    k.CdType->setCurrentIndex(2);
    closeForGood();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QString::fromUtf8("コメントに改行があります"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QString::fromUtf8("コードの文字「😀」"))) << boxes[0].toStdString();
    const kv::ini::IniFile ini(dir.filePath("Kodrixcd.ini"));
    EXPECT_EQ(ini.readString("Options", "ComntStr", "?"), QString::fromUtf8("後藤"));
    EXPECT_EQ(ini.readString("Options", "CodeType", "?"), "2");
}

// Numbers read from the settings file outside their fields' ranges are their defaults.
TEST_F(WindowTest, SettingsNumbersStayInTheirRanges) {
    {
        kv::ini::IniFile ini(dir.filePath("Kodrixcd.ini"));
        ini.writeString("Options", "BarHeight", "400000");
        ini.writeString("Options", "LeftMargin", "-5");
        ini.writeString("Options", "TopMargin", "99");
        ASSERT_TRUE(ini.save());
    }
    TKodCode& k = open();
    EXPECT_EQ(k.BarHeight->Value(), 50);
    EXPECT_EQ(k.LeftMargin->Value(), 20);
    EXPECT_EQ(k.TopMargin->Value(), 5);
}

// A scripted run without the window leaves the same settings file, input history, saved
// picture, outcome and clipboard as the window's own scripted run.
TEST_F(WindowTest, AScriptedRunWithoutTheWindowLeavesWhatTheWindowLeaves) {
    const QString iniPath = dir.filePath("Kodrixcd.ini");
    {
        // Settings as a user leaves them: another view, a comment, a history.
        TKodCode& k = open({"/NEC", "/C:OLD", "/HT70", "OLD1"});
        k.FormTypeClick(2);
        closeForGood();
    }
    QFile base(iniPath);
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    const QByteArray stored = base.readAll();
    base.close();
    auto readAll = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    auto restore = [&] {
        QFile f(iniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(stored);
    };
    const QStringList cases[] = {
        {"/C128", "/CBM", "/SAVE:%1/x", "ABC123", "/EXIT"},
        {"/QR2", "/QRV2", "/QRE9", "/CEM", "/SAVE:%1/q", "HELLO", "/EXIT"},
        {"/NW7", "/STA", "/SPBC", "/CD1", "/CC1", "/TN2", "/BC1", "/CWM", "/SAVE:%1/n.emf", "123", "/EXIT"},
        {"/C39", "/HT400000", "/LM-7", "/TM99", "/C:note", "/CAU", "/CAR", "/SAVE:%1/c", "abc", "/EXIT"},
        {"/JAN", "12345", "/EXIT"},
        {"/QR2", "/QRE7", "/SAVE:%1/e", "LEVEL", "/EXIT"},
        {"/C39", "/C:" + QString(32768, 'N'), "/SAVE:%1/l", "LONG", "/EXIT"},
        // A failed run stores nothing of what it was given.
        {"/QR2", "/QRV41", "/C:new", "HELLO", "/EXIT"},
        // A comment the settings file cannot keep is refused, naming it.
        {"/C39", QString::fromUtf8("/C:𠮷"), "ABC", "/EXIT"},
        {"/C39", "/C:A\nB", "ABC", "/EXIT"},
    };
    for (const QStringList& c : cases) {
        SCOPED_TRACE(c.join(' ').toStdString());
        QStringList byWindow, without;
        for (const QString& a : c) {
            byWindow << a.arg(dir.filePath("w"));
            without << a.arg(dir.filePath("s"));
        }
        QDir().mkpath(dir.filePath("w"));
        QDir().mkpath(dir.filePath("s"));

        restore();
        TKodCode& k = open(byWindow);
        k.EndScriptedRun();
        const TKodCode::OptionResult expected = k.LastOptionResult;
        w.reset();
        const QByteArray expectedIni = readAll(iniPath);
        if (expected.exitStatus() != 0) EXPECT_EQ(expectedIni, stored);

        restore();
        QGuiApplication::clipboard()->clear();
        const auto got = kd::app::RunScriptedWithoutWindow(without);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(KodCode(), nullptr);
        for (QWidget* widget : QApplication::allWidgets())
            EXPECT_EQ(qobject_cast<QLineEdit*>(widget), nullptr) << "a text field was built";
        EXPECT_EQ(readAll(iniPath), expectedIni);
        EXPECT_EQ(got->exitStatus(), expected.exitStatus());
        EXPECT_EQ(QString(got->reason).replace(dir.filePath("s"), dir.filePath("w")).toStdString(),
                  expected.reason.toStdString());
        EXPECT_EQ(got->saveAsked, expected.saveAsked);
        EXPECT_EQ(got->saved, expected.saved);
        if (expected.saved) {
            EXPECT_EQ(QFileInfo(got->savedPath).fileName(), QFileInfo(expected.savedPath).fileName());
            EXPECT_EQ(readAll(got->savedPath), readAll(expected.savedPath));
        }
        if (expected.drawn) EXPECT_TRUE(clipboardHasPicture());
    }
}

// A settings write that fails is told, and the file stays as it was: a box when a person closes
// the window (a comment the file cannot keep names the comment), the reason and status 1 for a
// scripted run with or without the window.
TEST_F(WindowTest, ASettingsWriteThatFailsIsTold) {
    const QString iniPath = dir.filePath("Kodrixcd.ini");
    QStringList boxes;
    dialogs = [&boxes](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) boxes << box->text();
        return int(QDialog::Accepted);
    };
    auto readAll = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    open({"/C39", "OLD"});
    closeForGood();

    // A comment CP932 cannot hold: the settings file keeps it (in UTF-8), without a word.
    open().ComntStr->setText(QString::fromUtf8("a𠮷b"));
    w->EditCode->setText("KEPT");
    closeForGood();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_EQ(ini("Options", "ComntStr"), QString::fromUtf8("a𠮷b"));
    EXPECT_EQ(ini("Desktop", "LastStr"), "KEPT");

    // A full disk, the settings file a link to a file there.
    kptest::FullDisk disk;
    if (!disk.ready()) GTEST_SKIP() << disk.why().toStdString();
    const QByteArray kept = readAll(iniPath);
    ASSERT_TRUE(disk.put("Kodrixcd.ini", kept));
    ASSERT_TRUE(QFile::remove(iniPath));
    ASSERT_TRUE(QFile::link(disk.filePath("Kodrixcd.ini"), iniPath));
    disk.fill();
    boxes.clear();
    open().EditCode->setText("NEW");
    closeForGood();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8("設定ファイル「%1」に設定を保存できません: ").arg(iniPath))) << boxes[0].toStdString();

    TKodCode& k = open({"/C39", "NEW", "/EXIT"});
    EXPECT_EQ(k.EndScriptedRun(), 1);
    EXPECT_TRUE(k.LastOptionResult.reason.startsWith(QString::fromUtf8("設定ファイル「%1」に設定を保存できません: ").arg(iniPath)))
        << k.LastOptionResult.reason.toStdString();
    w.reset();
    const auto run = kd::app::RunScriptedWithoutWindow({"/C39", "NEW", "/EXIT"});
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->exitStatus(), 1);
    EXPECT_TRUE(run->reason.startsWith(QString::fromUtf8("設定ファイル「%1」に設定を保存できません: ").arg(iniPath)))
        << run->reason.toStdString();
    EXPECT_EQ(boxes.size(), 1) << "a scripted run shows no box";
    EXPECT_EQ(readAll(disk.filePath("Kodrixcd.ini")), kept);
}

// The runs that need the window (it acts on the window or the notification area, or no
// placement is stored to keep) are left to it, with nothing done.
TEST_F(WindowTest, AScriptedRunThatNeedsTheWindowIsLeftToIt) {
    const QString iniPath = dir.filePath("Kodrixcd.ini");
    EXPECT_FALSE(kd::app::RunScriptedWithoutWindow({"/C39", "ABC", "/EXIT"}).has_value());
    EXPECT_FALSE(QFileInfo::exists(iniPath));
    open();
    closeForGood();
    const QByteArray stored = [&] {
        QFile f(iniPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const QString& windowLine : {"/S", "/ST", "/VOFF", "/VON", "/AUTOMATION"}) {
        EXPECT_FALSE(kd::app::RunScriptedWithoutWindow({"/C39", windowLine, "ABC", "/EXIT"}).has_value()) << windowLine.toStdString();
    }
    EXPECT_FALSE(kd::app::RunScriptedWithoutWindow({"/C39", "ABC"}).has_value());
    QFile f(iniPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), stored);
    EXPECT_TRUE(kd::app::RunScriptedWithoutWindow({"/C39", "ABC", "/EXIT"}).has_value());
}
