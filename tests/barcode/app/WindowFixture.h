/*
 * Test fixture that gives each test an empty temporary folder as the barcode maker's program
 * folder and opens its main window there. Every dialog the window would run goes to the test's
 * `dialogs` function, or is rejected when none is set. TearDown destroys the window before it
 * resets the program folder and file name, and ini() reads back the settings file written in that
 * folder.
 */
#pragma once
// The barcode maker's main window opened offscreen on a program folder of its own, with its
// dialogs answered by the test.
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "barcode/app/TKodCode.h"
#include "barcode/components/ProgramFolder.h"
#include "platform/ini/inifile.h"

namespace kdtest {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kd::SetProgramFolder(dir.path());
        kd::SetProgramFileName(QStringLiteral("Kodrixcd"));
        // The clipboard starts empty, so clipboardHasPicture sees only what this test copied.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override {
        w.reset();
        kd::SetProgramFolder({});
        kd::SetProgramFileName({});
    }
    TKodCode& open(const QStringList& args = {}) {
        w = std::make_unique<TKodCode>(args);
        // Without a `dialogs` answer, every dialog counts as rejected, so no test blocks on a
        // modal window.
        w->ExecDialog = [this](QDialog& d) { return dialogs ? dialogs(d) : int(QDialog::Rejected); };
        return *w;
    }
    void closeForGood() {
        // With ReallyClose set, FormCloseQuery must return true; otherwise the test stops here.
        w->ReallyClose = true;
        ASSERT_TRUE(w->FormCloseQuery());
        w.reset();
    }
    QString ini(const QString& section, const QString& key) {
        return kv::ini::IniFile(dir.filePath("Kodrixcd.ini")).readString(section, key, "<none>");
    }
    static bool clipboardHasPicture() {
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        return m && (m->hasImage() || m->hasFormat("image/x-emf") || m->hasFormat("image/bmp"));
    }

    QTemporaryDir dir;
    std::unique_ptr<TKodCode> w;
    std::function<int(QDialog&)> dialogs;
};

}  // namespace kdtest
