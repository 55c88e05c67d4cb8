// The barcode maker's windows by keyboard and by ear, offscreen: Return presses the focused
// button as Space does, and no two Tab stops of a window read alike.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "barcode/app/TKodCode.h"
#include "barcode/components/TAboutDlg.h"
#include "barcode/components/TColorPalette.h"
#include "barcode/components/TSkyGroupCheckBox.h"
#include "barcode/qr/qrform.h"
#include "tests/barcode/app/WindowFixture.h"
#include "tests/support/TabStops.h"

namespace {

using kdtest::WindowTest;

// No two Tab stops of a window read alike (the same name in the same role): the main window in
// each view, for a barcode and for a QR code, each page of the QR dialog, the colour and the
// about dialogs.
TEST_F(WindowTest, NoTwoTabStopsOfAWindowReadAlike) {
    TKodCode& k = open();
    k.show();
    for (int view : {1, 2, 3})
        for (int type : {2, 12}) {
            SCOPED_TRACE(testing::Message() << "view " << view << ", type " << type);
            k.FormTypeClick(view);
            k.CdType->setCurrentIndex(type);
            k.CdTypeChange();
            EXPECT_GT(kptest::ExpectTabStopsReadApart(&k), 2);
        }
    TQRForm qr(&k, dir.path(), &k);
    qr.show();
    for (int page = 0; page < qr.PageControl1->count(); ++page) {
        SCOPED_TRACE(page);
        qr.PageControl1->setCurrentIndex(page);
        EXPECT_GT(kptest::ExpectTabStopsReadApart(&qr), 2);
    }
    qr.hide();
    TColDlg colours(&k);
    TAboutDlg about(&k);
    for (QDialog* d : {static_cast<QDialog*>(&colours), static_cast<QDialog*>(&about)}) {
        SCOPED_TRACE(d->metaObject()->className());
        d->show();
        EXPECT_GT(kptest::ExpectTabStopsReadApart(d), 0);
        d->hide();
    }
}

// Return and keypad Enter press the focused button of the window and of its QR dialog as Space
// does: the font, colour and QR dialogs open, 作成 draws, コピー copies, the dialog's 作成 composes.
TEST_F(WindowTest, ReturnPressesTheFocusedButton) {
    TKodCode& k = open();
    k.show();
    k.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&k));
    k.FormTypeClick(1);
    k.AddCodeChar->setChecked(true);  // which enables the font
    QStringList opened;
    QString composed;
    dialogs = [&](QDialog& d) {
        opened << QString::fromLatin1(d.metaObject()->className());
        if (auto* qr = qobject_cast<TQRForm*>(&d)) {
            qr->show();
            qr->Sub->setText("Hello");
            qr->PageControl1->setCurrentWidget(qr->P2);
            qr->Button1->setFocus();
            QTest::keyClick(qr->Button1, Qt::Key_Return);
            composed = qr->ComposedText();
        }
        return int(QDialog::Rejected);
    };
    struct Case {
        QAbstractButton* button;
        int type;
        Qt::Key key;
        std::function<bool()> pressed;
    };
    k.EditCode->setText("FIRST");
    const Case cases[] = {
        {k.SpeedButton1, 2, Qt::Key_Return, [&] { return k.Edit1->findText("RETURN") >= 0; }},
        {k.Button1, 2, Qt::Key_Return, [&] { return opened.contains("QFontDialog"); }},
        {k.Button2, 2, Qt::Key_Enter, [&] { return opened.contains("TColDlg"); }},
        {k.CopyBtn, 2, Qt::Key_Enter, [&] { return clipboardHasPicture(); }},
        {k.QRSubBtn, 12, Qt::Key_Return, [&] { return opened.contains("TQRForm") && composed.contains("Hello"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        k.CdType->setCurrentIndex(c.type);
        k.CdTypeChange();  // which draws, and keeps the code drawn in the history
        k.EditCode->setText("RETURN");
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(c.button->isVisible() && c.button->isEnabled());
        c.button->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.button);
        QTest::keyClick(c.button, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_TRUE(c.pressed()) << opened.join(' ').toStdString();
    }
}

}  // namespace
