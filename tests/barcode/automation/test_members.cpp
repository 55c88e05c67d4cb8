// The DDE execute command and the automation members, driven on the main window offscreen
// (no bus), and the activation file.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "barcode/app/TKodCode.h"
#include "barcode/automation/AutoMembers.h"
#include "barcode/automation/DdeMacro.h"
#include "tests/barcode/app/WindowFixture.h"
#include "barcode/automation/ServiceFile.h"
#include "barcode/components/ProgramFolder.h"
#include "barcode/components/TClipboardWatcher.h"
#include "barcode/components/TSkyGroupCheckBox.h"
#include "barcode/components/TWinSpinEdit.h"
#include "barcode/picture/TBarImage.h"

using namespace kd::automation;

namespace {

// The window of the app's tests, opened at once with every dialog declined.
class WindowFixture : public kdtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        open();
    }
    static bool clipboardHasPicture() {
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        return m && (m->hasFormat("image/png") || m->hasFormat("image/x-emf") || m->hasFormat("image/x-wmf"));
    }
    static bool clipboardHas(const char* mime) {
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        return m && m->hasFormat(QLatin1String(mime));
    }
};

using DdeTest = WindowFixture;

// CODE CODE39 picks list row 2. THIN counts from 1 while the list counts from 0, so THIN 2 lands
// on row 1. WRITE upper-cases the text, draws it and copies the picture. The drawn symbol text
// carries the asterisks that CODE39 puts at start and stop.
TEST_F(DdeTest, SetsOptionsDrawsAndGivesAutomaticCopyBack) {
    // The option starts off, so the final check shows the picture was copied without the option
    // being left switched on.
    ASSERT_FALSE(w->AutoCopy->isChecked());
    // Lines are split at CR LF here; the later tests also use a bare LF.
    const DdeOutcome out = RunDdeMacro(*w, "CODE CODE39\r\nTHIN 2\r\nHEIGHT 60\r\nWRITE abc-1");
    EXPECT_EQ(out.applied, 4);
    EXPECT_FALSE(out.stoppedEarly);
    EXPECT_EQ(w->CdType->currentIndex(), 2);
    EXPECT_EQ(w->ThinWd->currentIndex(), 1);
    EXPECT_EQ(w->BarHeight->Value(), 60);
    EXPECT_EQ(w->EditCode->text(), "ABC-1");
    EXPECT_TRUE(w->BarImage1->BarDisped());
    EXPECT_EQ(w->BarImage1->SymbolText(), "*ABC-1*");
    // Any of PNG, EMF or WMF counts, since this macro sets no COPYTYPE.
    EXPECT_TRUE(clipboardHasPicture());
    EXPECT_FALSE(w->AutoCopy->isChecked());
    EXPECT_TRUE(w->ClipboardWatcher1->HasOnChange());
}

// Auto copy is switched on and the watcher's handler removed first. Afterwards auto copy is still
// on and a handler is present, even though the run stopped early.
TEST_F(DdeTest, ALineWithoutABlankEndsTheCommand) {
    w->AutoCopy->setChecked(true);
    w->ClipboardWatcher1->setOnChange(nullptr);
    // An empty line, a lone CR and a key without a value each stop at their place.
    const DdeOutcome out = RunDdeMacro(*w, "HEIGHT 70\n\nHEIGHT 90\rWRITE X");
    // The empty line after HEIGHT 70 ends the run, so the lone CR and the WRITE behind it are
    // never reached.
    EXPECT_TRUE(out.stoppedEarly);
    EXPECT_EQ(out.applied, 1);
    EXPECT_EQ(w->BarHeight->Value(), 70);
    // WRITE X was never reached, so no text was set.
    EXPECT_EQ(w->EditCode->text(), "");
    EXPECT_TRUE(w->AutoCopy->isChecked());
    EXPECT_TRUE(w->ClipboardWatcher1->HasOnChange());

    // WRITE without a value is a key with no blank: it stops there, and only HEIGHT 80 counts.
    EXPECT_EQ(RunDdeMacro(*w, "HEIGHT 80\nWRITE\nHEIGHT 90").applied, 1);
    EXPECT_EQ(w->BarHeight->Value(), 80);
    // A final line break adds no empty line; an empty command does nothing at all.
    EXPECT_FALSE(RunDdeMacro(*w, "HEIGHT 85\r\n").stoppedEarly);
    // No lines at all gives zero applied lines.
    EXPECT_EQ(RunDdeMacro(*w, "").applied, 0);
}

// Each of these lines is either unreadable, out of range or unknown, and each is skipped on its
// own. By contrast, a line without a blank ends the whole run.
TEST_F(DdeTest, UnreadableValuesAreSkippedAndTheNextLinesApplied) {
    w->BarHeight->setValue(50);
    w->QRVer->setValue(4);
    const DdeOutcome out = RunDdeMacro(*w,
        "HEIGHT X\nQRVER 41\nQRVER 0\nTHIN 4\nCODE PDF417\nCHECKDIGIT YES\nBARCOL \nNOSUCHKEY 1\n"
        "POKE 305419896\nPOKE nonsense\nLEFTMARGIN 7\nTOPMARGIN -3");
    // None of these lines is a line without a blank, so the run goes to the end.
    EXPECT_FALSE(out.stoppedEarly);
    EXPECT_EQ(w->BarHeight->Value(), 50);
    EXPECT_EQ(w->QRVer->Value(), 4);
    // THIN 4 has no row, so the list keeps row 0.
    EXPECT_EQ(w->ThinWd->currentIndex(), 0);
    // PDF417 names no row, so CODE leaves the list where it was; row 1 is the UPC row in the
    // symbology table.
    EXPECT_EQ(w->CdType->currentIndex(), 1);
    EXPECT_EQ(w->LeftMargin->Value(), 7);
    EXPECT_EQ(w->TopMargin->Value(), 0);  // numbers stay in their fields' ranges
    // Out-of-range numbers are clamped, not skipped: HEIGHT 400000 becomes 110, LEFTMARGIN 101
    // becomes 100 and TOPMARGIN 51 becomes 50. The height range here is 20 to 110, narrower than
    // the automation property's 0 to 200.
    RunDdeMacro(*w, "HEIGHT 400000\nLEFTMARGIN 101\nTOPMARGIN 51");
    EXPECT_EQ(w->BarHeight->Value(), 110);
    EXPECT_EQ(w->LeftMargin->Value(), 100);
    EXPECT_EQ(w->TopMargin->Value(), 50);
    // 19 is one below the minimum, so it reads back as 20.
    RunDdeMacro(*w, "HEIGHT 19");
    EXPECT_EQ(w->BarHeight->Value(), 20);
}

// Keys and word values are matched without regard to case. Text values such as startchar and
// comment are upper-cased.
TEST_F(DdeTest, EveryKeySetsItsControl) {
    // The comment is switched on before the run, so the later check shows the run leaves it off.
    w->Comnt->setChecked(true);
    RunDdeMacro(*w,
        "code nw-7\nthin 3\ncheckdigit true\nstartchar a\nstopchar d\ncodechar 1\nheight 44\n"
        "copytype wmf\ncomment hello world\ncommentpos top\ncommentalign left\nqrver 12\nqrerr h\n"
        "barcol 255\nbackcol 65280\nvisible false");
    EXPECT_EQ(w->CdType->currentIndex(), 3);
    EXPECT_EQ(w->BarImage1->BarType(), 3);
    // thin 3 gives row 2, again one less than the value.
    EXPECT_EQ(w->ThinWd->currentIndex(), 2);
    EXPECT_TRUE(w->CHB1->isChecked());
    EXPECT_EQ(w->Edit2->text(), "A");
    EXPECT_EQ(w->Edit3->text(), "D");
    EXPECT_TRUE(w->AddCodeChar->isChecked());
    EXPECT_EQ(w->BarHeight->Value(), 44);
    EXPECT_EQ(w->CopyKind(), int(TBarImage::pbarWMF));
    // The comment text is set but the comment stays off.
    EXPECT_EQ(w->ComntStr->text(), "HELLO WORLD");
    EXPECT_FALSE(w->Comnt->isChecked());
    EXPECT_EQ(w->ComntPos->currentIndex(), 0);
    EXPECT_EQ(w->ComntAl->currentIndex(), 0);
    EXPECT_EQ(w->QRVer->Value(), 12);
    // qrerr h picks row 3, the last error level.
    EXPECT_EQ(w->QRErr->currentIndex(), 3);
    // Colour numbers keep red in the low byte: 255 is 0x0000FF, which is red, and 65280 is
    // 0x00FF00, which is green.
    EXPECT_EQ(w->BarImage1->BarColor(), QColor(255, 0, 0));
    EXPECT_EQ(w->BarImage1->BackColor(), QColor(0, 255, 0));
    // visible false is kept as tray residence on and the main form not shown.
    EXPECT_TRUE(w->TrayResident);
    EXPECT_FALSE(w->ShowMainForm);

    // CODE 93 alone selects the CODE93 row at 11. COMMENTPOS x gives row 1, and CHECKDIGIT 0
    // clears the check box.
    RunDdeMacro(*w, "CODE 93\nCOPYTYPE BMP\nCOMMENTPOS x\nCOMMENTALIGN CENTER\nVISIBLE TRUE\nCHECKDIGIT 0");
    EXPECT_EQ(w->CdType->currentIndex(), 11);
    EXPECT_EQ(w->CopyKind(), int(TBarImage::pbarBMP));
    EXPECT_EQ(w->ComntPos->currentIndex(), 1);
    EXPECT_EQ(w->ComntAl->currentIndex(), 1);
    EXPECT_FALSE(w->TrayResident);
    EXPECT_TRUE(w->ShowMainForm);
    EXPECT_FALSE(w->CHB1->isChecked());
}

// WRITE strips the surrounding tabs and spaces and upper-cases the rest.
TEST_F(DdeTest, WriteTrimsQrDrawsAndSaveKeepsTheNamesCase) {
    RunDdeMacro(*w, "CODE 39\nWRITE \t  tRim1 \t");
    EXPECT_EQ(w->EditCode->text(), "TRIM1");
    EXPECT_TRUE(w->BarImage1->BarDisped());

    // Choosing the QR symbology clears the bar picture's display.
    RunDdeMacro(*w, "CODE QR2");
    EXPECT_FALSE(w->BarImage1->BarDisped());
    RunDdeMacro(*w, "CODE QR2\nWRITE hello qr");
    // The QR drawing is not the bar picture component's, so its success is read from lastDrawOk.
    EXPECT_TRUE(w->lastDrawOk());

    // The name holds a space and mixed case. SAVE takes the rest of the line and adds the
    // extension chosen by COPYTYPE.
    const QString name = dir.filePath("Sub Dir/MixedCase");
    QDir().mkpath(dir.filePath("Sub Dir"));
    RunDdeMacro(*w, "CODE CODE39\nCOPYTYPE BMP\nWRITE S1\nSAVE " + name);
    EXPECT_TRUE(QFile::exists(name + ".bmp"));
}

TEST_F(DdeTest, CloseStopsTheLinesAndIsLeftToTheCaller) {
    // close is matched in lower case too. The run stops there, so HEIGHT 77 is not applied.
    const DdeOutcome out = RunDdeMacro(*w, "HEIGHT 66\nclose\nHEIGHT 77");
    EXPECT_TRUE(out.closeAsked);
    EXPECT_EQ(w->BarHeight->Value(), 66);
    EXPECT_FALSE(w->AutoCopy->isChecked());
    // Closing is done here by the caller, and it writes the settings file into the fixture's
    // folder.
    DdeClose(*w);
    EXPECT_TRUE(QFile::exists(dir.filePath("Kodrixcd.ini")));
}

using AutoTest = WindowFixture;

// The cases run in order on one window, so each read-back is the last value taken. For example,
// CodeType 13 and -1 are refused, so both read back 2. Flag properties read any non-zero write as
// 1: BoxDraw 5, AddCodeChar -3 and Visible 7 all read 1.
TEST_F(AutoTest, RangesAreKeptAndOutOfRangeWritesIgnored) {
    struct Case { const char* name; int value; int readBack; };
    const Case cases[] = {
        {"CodeType", 2, 2},   {"CodeType", 13, 2},  {"CodeType", -1, 2},  {"CodeType", 12, 12},
        {"BarScale", 2, 2},   {"BarScale", 3, 2},   {"QRVersion", 0, 0},  {"QRVersion", 41, 0},
        {"QRErrLevel", 3, 3}, {"QRErrLevel", 4, 3}, {"CommentPos", 0, 0}, {"CommentPos", 2, 0},
        {"CommentAlign", 2, 2}, {"CommentAlign", -1, 2}, {"Height", 200, 200}, {"Height", 201, 200},
        {"Height", 0, 0},     {"HMargin", 100, 100}, {"HMargin", -1, 100}, {"VMargin", 0, 0},
        {"VMargin", 101, 0},  {"BoxDraw", 5, 1},    {"BoxDraw", 0, 0},    {"AddCodeChar", -3, 1},
        {"AddComment", 1, 1}, {"AddComment", 0, 0}, {"Visible", 0, 0},    {"Visible", 7, 1},
        {"CopyType", 2, 2},   {"CopyType", 1, 1},   {"FontSize", 14, 14}, {"FontSize", 0, 14},
        {"BarColor", 0x0000FF, 0x0000FF}, {"BackColor", 0xFFFF00, 0xFFFF00},
    };
    for (const Case& c : cases) {
        // Set reports success for every case, refused values included. It fails only for an
        // unknown name or a wrong value type, as the next test shows.
        EXPECT_TRUE(SetAutoProperty(*w, c.name, c.value)) << c.name;
        EXPECT_EQ(GetAutoProperty(*w, c.name).toInt(), c.readBack) << c.name << " = " << c.value;
    }
    // The QR controls are not switched by CodeType.
    EXPECT_FALSE(w->QRPanel->isVisibleTo(w.get()));
    // The QR drawing's colours are not the picture component's.
    EXPECT_EQ(w->BarColorSetting, QColor(Qt::black));
}

TEST_F(AutoTest, TextsAndTypes) {
    // Unlike the macro's WRITE, the Code property keeps the letter case and draws nothing.
    EXPECT_TRUE(SetAutoProperty(*w, "Code", QStringLiteral("abc")));
    EXPECT_EQ(w->EditCode->text(), "abc");
    EXPECT_FALSE(w->BarImage1->BarDisped() && w->BarImage1->Code() == "abc");  // nothing drawn
    EXPECT_TRUE(SetAutoProperty(*w, "Comment", QStringLiteral("c1")));
    EXPECT_EQ(GetAutoProperty(*w, "Comment").toString(), "c1");
    EXPECT_TRUE(SetAutoProperty(*w, "FontName", QStringLiteral("DejaVu Sans")));
    EXPECT_EQ(GetAutoProperty(*w, "FontName").toString(), "DejaVu Sans");
    // An int for a text property, or a text for a number property, is refused.
    EXPECT_FALSE(SetAutoProperty(*w, "Code", 5));
    EXPECT_FALSE(SetAutoProperty(*w, "Height", QStringLiteral("60")));
    EXPECT_FALSE(SetAutoProperty(*w, "NoSuch", 1));
    // An unknown name reads as an invalid QVariant.
    EXPECT_FALSE(GetAutoProperty(*w, "NoSuch").isValid());
}

TEST_F(AutoTest, ExecuteLeavesExactlyTheNewSymbolOrNothing) {
    SetAutoProperty(*w, "CodeType", 2);
    // CopyType 1 is EMF, which the clipboard check below looks for.
    SetAutoProperty(*w, "CopyType", 1);
    SetAutoProperty(*w, "Code", QStringLiteral("CARD-1"));
    QString error;
    ASSERT_TRUE(AutoExecute(*w, &error)) << error.toStdString();
    // Execute switches auto copy on, unlike the macro run, which leaves it as it found it.
    EXPECT_TRUE(w->AutoCopy->isChecked());
    EXPECT_TRUE(clipboardHas("image/x-emf"));

    // A code the symbology rejects: an error, and the earlier picture is gone.
    SetAutoProperty(*w, "CodeType", 0);
    SetAutoProperty(*w, "Code", QStringLiteral("not digits"));
    EXPECT_FALSE(AutoExecute(*w, &error));
    // The code is given in the error with the first character the encoder refused.
    EXPECT_TRUE(error.contains(QStringLiteral("「n」"))) << error.toStdString();  // the encoder's reason
    // A failed Execute removes the earlier picture instead of leaving a stale one.
    EXPECT_FALSE(clipboardHasPicture());

    // QR: an empty text draws nothing either; the encoder's reason reaches the caller.
    SetAutoProperty(*w, "CodeType", 12);
    SetAutoProperty(*w, "Code", QStringLiteral("qr text"));
    EXPECT_TRUE(AutoExecute(*w));
    EXPECT_TRUE(clipboardHasPicture());
    SetAutoProperty(*w, "Code", QString());
    EXPECT_FALSE(AutoExecute(*w, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("空"))) << error.toStdString();
    EXPECT_FALSE(clipboardHasPicture());
    // A version 1 symbol at the highest error level cannot hold 100 characters.
    SetAutoProperty(*w, "QRVersion", 1);
    SetAutoProperty(*w, "QRErrLevel", 3);
    SetAutoProperty(*w, "Code", QString(100, 'A'));
    EXPECT_FALSE(AutoExecute(*w, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("文字数オーバー"))) << error.toStdString();
}

TEST_F(AutoTest, SaveFileReportsWhetherTheFileWasWritten) {
    SetAutoProperty(*w, "CodeType", 2);
    // CopyType 0 saves BMP, and the extension is added to the name given.
    SetAutoProperty(*w, "CopyType", 0);
    SetAutoProperty(*w, "Code", QStringLiteral("SAVE1"));
    ASSERT_TRUE(AutoExecute(*w));
    EXPECT_EQ(AutoSaveFile(*w, dir.filePath("plain")), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath("plain.bmp")));
    // A folder that does not exist gives 0, not an exception.
    EXPECT_EQ(AutoSaveFile(*w, dir.filePath("no/such/folder/x")), 0);
    // An older file of that name does not count as written.
    QFile old(dir.filePath("stale.bmp"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    SetAutoProperty(*w, "CodeType", 0);
    SetAutoProperty(*w, "Code", QStringLiteral("bad"));
    // This Execute fails, so there is no new picture to save.
    AutoExecute(*w);
    EXPECT_EQ(AutoSaveFile(*w, dir.filePath("stale")), 0);
}

// A name that says no file, or not where, is refused: nothing lands hidden in a folder or in
// whatever folder the service runs in.
TEST_F(AutoTest, SaveFileRefusesNamesWithoutAFileOrAFolder) {
    SetAutoProperty(*w, "CodeType", 2);
    SetAutoProperty(*w, "CopyType", 1);
    SetAutoProperty(*w, "Code", QStringLiteral("NAME1"));
    ASSERT_TRUE(AutoExecute(*w));
    QTemporaryDir here;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(here.path()));
    // The names are: empty, a bare file name, a relative path, a folder with a trailing slash, a
    // dot, an extension alone (a hidden file), and a path that goes back up to its folder.
    for (const QString& name : {QString(), QStringLiteral("5"), QStringLiteral("sub/x"), dir.path() + "/",
                                dir.filePath("."), dir.filePath(".emf"), dir.filePath("x/..")}) {
        EXPECT_EQ(AutoSaveFile(*w, name), 0) << name.toStdString();
    }
    // The folder is restored before the checks, so a failure does not leave later tests in the
    // temporary folder.
    QDir::setCurrent(before);
    const auto files = [](const QString& folder) {
        // Hidden files are listed too, so a file named only .emf would show.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    EXPECT_TRUE(files(here.path()).isEmpty()) << files(here.path()).join(' ').toStdString();
    EXPECT_TRUE(files(dir.path()).filter(".emf").isEmpty()) << files(dir.path()).join(' ').toStdString();
    // A full name still saves, so the refusals above came from the names and not from the picture.
    EXPECT_EQ(AutoSaveFile(*w, dir.filePath("named")), 1);
}

TEST_F(AutoTest, ShowHidesAndShows) {
    w->show();
    // 0 hides the window and clears ShowMainForm; 3 shows it again and sets ShowMainForm.
    AutoShow(*w, 0);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->ShowMainForm);
    AutoShow(*w, 3);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->ShowMainForm);
}

TEST(ServiceFileTest, WrittenAndRemovedUnderTheDataFolder) {
    QTemporaryDir data;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // The data folder is redirected, so the service file lands in a temporary folder. The old
    // value is restored at the end, and an unset variable is unset again.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    EXPECT_EQ(ServiceFilePath(), data.filePath("dbus-1/services/org.kelvara.Kodrixcd.service"));
    EXPECT_EQ(ServiceFileText("/opt/k/Kodrixcd"),
              "[D-BUS Service]\nName=org.kelvara.Kodrixcd\nExec=\"/opt/k/Kodrixcd\" /AUTOMATION\n");
    // Double quotes for the bus's shell-like split, a backslash before what they do not
    // hold, and every backslash doubled for the file's own escapes.
    struct Q { const char* path; const char* exec; };
    // Inside the double quotes, a backslash goes before each double quote, dollar sign and
    // backquote. Then every backslash is doubled. For example, a"b becomes a\"b and then a\\"b in
    // the file. Spaces and single quotes need nothing.
    for (const Q& q : {Q{"/opt/my k/it's/Kodrixcd", "\"/opt/my k/it's/Kodrixcd\""},
                       Q{"/opt/a\"b/Kodrixcd", "\"/opt/a\\\\\"b/Kodrixcd\""},
                       Q{"/opt/$HOME`x`/Kodrixcd", "\"/opt/\\\\$HOME\\\\`x\\\\`/Kodrixcd\""},
                       Q{"/opt/back\\slash/Kodrixcd", "\"/opt/back\\\\\\\\slash/Kodrixcd\""}})
        EXPECT_TRUE(ServiceFileText(q.path).contains(QStringLiteral("Exec=%1 /AUTOMATION").arg(q.exec)))
            << ServiceFileText(q.path).toStdString();
    // No quoting carries a line break: refused, with the reason.
    EXPECT_TRUE(ServiceFileText("/opt/two\nlines/Kodrixcd").isEmpty());

    QString error;
    // The path goes in double quotes, with one fixed argument after it.
    ASSERT_TRUE(RegisterServer("/opt/k/Kodrixcd", &error)) << error.toStdString();
    QFile f(ServiceFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Exec=\"/opt/k/Kodrixcd\" /AUTOMATION"));
    f.close();
    // A path with a line break is refused, and the error names control characters.
    EXPECT_FALSE(RegisterServer("/opt/two\nlines/Kodrixcd", &error));
    EXPECT_TRUE(error.contains("control characters")) << error.toStdString();
    EXPECT_TRUE(UnregisterServer(&error));
    EXPECT_FALSE(QFile::exists(ServiceFilePath()));
    // Removing a file that is not there still counts as success.
    EXPECT_TRUE(UnregisterServer(&error));  // nothing to remove

    // A data folder that cannot take the file.
    ASSERT_TRUE(QDir(data.filePath("dbus-1")).removeRecursively());
    // A plain file where the dbus-1 folder should be keeps the services folder from being made.
    QFile blocker(data.filePath("dbus-1"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(RegisterServer("/opt/k/Kodrixcd", &error));
    EXPECT_FALSE(error.isEmpty());
    // isNull tells an unset variable from an empty one, so the environment is put back exactly.
    if (saved.isNull()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", saved);
}

}  // namespace

// What the bus daemon itself makes of the file: it lists the name only when it accepts the
// file, and starts exactly the program at the quoted path.
TEST(ServiceFileTest, TheBusDaemonStartsTheProgramInAFolderWithQuotes) {
    const QString runSession = QStandardPaths::findExecutable("dbus-run-session");
    const QString gdbus = QStandardPaths::findExecutable("gdbus");
    // Without these tools on the system, the test is skipped instead of failing.
    if (runSession.isEmpty() || gdbus.isEmpty()) GTEST_SKIP() << "dbus-run-session or gdbus missing";
    QTemporaryDir root;
    // The folder name holds each character the quoting handles: single and double quotes, a dollar
    // sign, backquotes, a backslash and spaces.
    const QString folder = root.filePath(QStringLiteral("it's \"odd\" $HOME `x` \\ folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = QDir(folder).filePath("Kodrixcd");
    const QString ran = root.filePath("ran.txt");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes the path it was started by and its first argument into ran.txt, which
        // lies outside the odd folder.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$0\" \"$1\" > '%1'\n").arg(ran).toUtf8());
    }
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", root.filePath("data").toUtf8());
    QString error;
    ASSERT_TRUE(RegisterServer(program, &error)) << error.toStdString();
    // Each call starts its own session bus through dbus-run-session, so the bus reads the service
    // file from the redirected data folder. gdbus gives up after 3 seconds and the process after
    // 20.
    const auto onBus = [&](const QString& method, const QStringList& args) {
        QProcess p;
        p.start(runSession, QStringList{"--", gdbus, "call", "--session", "--timeout", "3", "--dest", "org.freedesktop.DBus",
                                        "--object-path", "/org/freedesktop/DBus", "--method",
                                        "org.freedesktop.DBus." + method} + args);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    };
    // The daemon lists the name only if it accepted the file.
    EXPECT_TRUE(onBus("ListActivatableNames", {}).contains("org.kelvara.Kodrixcd"));
    // The program ends at once without taking the name: the call only starts it.
    onBus("StartServiceByName", {"org.kelvara.Kodrixcd", "0"});
    QFile out(ran);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << "the bus did not start the program";
    // The exact path and the single argument arrive intact, so the daemon split the Exec line as
    // intended.
    EXPECT_EQ(QString::fromUtf8(out.readAll()), program + "|/AUTOMATION");
    if (saved.isNull()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", saved);
}
