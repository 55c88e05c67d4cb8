// TKodCode: creation, the settings file and the window's values.
#include "barcode/app/TKodCode.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStandardPaths>

#include "barcode/app/KodTray.h"
#include "barcode/components/ProgramFolder.h"
#include "barcode/components/TClipboardWatcher.h"
#include "barcode/components/THistoryEx.h"
#include "barcode/components/TIniGT.h"
#include "barcode/components/TSkyGroupCheckBox.h"
#include "barcode/components/TTrayIcon.h"
#include "barcode/components/TWinSpinEdit.h"
#include "barcode/picture/TBarImage.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/PlainText.h"

namespace {

// The window reached through KodCode(); set by the constructor and cleared by the destructor only
// while it still points at that window, so destroying an older window leaves a newer one
// reachable.
TKodCode* g_kodCode = nullptr;

const QString kOptions = QStringLiteral("Options");
const QString kDesktop = QStringLiteral("Desktop");

}  // namespace

TKodCode* KodCode() { return g_kodCode; }

// The name follows the program's file name. The file sits beside the program when that folder is
// writable or the file is already there; otherwise it goes in a Kodrixcd folder under the user's
// config location, created first.
QString TKodCode::SettingsPath() {
    const QString name = TIniGT::SettingsFileNameFor(kd::ProgramFileName());
    const QString folder = kd::ProgramFolder();
    const QFileInfo dir(folder);
    const QFileInfo file(QDir(folder).filePath(name));
    // A settings file that exists beside the program is used even when read-only: the
    // settings component makes it writable.
    if (dir.isWritable() || file.exists()) return file.filePath();
    const QString config = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                               .filePath(QStringLiteral("Kodrixcd"));
    QDir().mkpath(config);
    return QDir(config).filePath(name);
}

TKodCode::TKodCode(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), idleJobs_(this, [this] { return Busy; }) {
    g_kodCode = this;
    setObjectName(QStringLiteral("KodCode"));
    setWindowTitle(QStringLiteral("Kodrixcode"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QFont f(QStringLiteral("Noto Sans CJK JP"));
    f.setPixelSize(12);
    setFont(f);
    // The default dialog runner is a plain modal exec; it can be replaced, and execDialog falls
    // back to exec when it is empty.
    ExecDialog = [](QDialog& d) { return d.exec(); };
    // Return presses the focused button here and in the dialogs, as in the station program.
    kv::UseButtonKeysEverywhere();

    // Each component is a child of the window, so Qt deletes it with the window.
    Ini = new TIniGT(this);
    Ini->setObjectName(QStringLiteral("Ini"));
    HistoryEx1 = new THistoryEx(this);
    HistoryEx1->setObjectName(QStringLiteral("HistoryEx1"));
    ClipboardWatcher1 = new TClipboardWatcher(this);
    ClipboardWatcher1->setObjectName(QStringLiteral("ClipboardWatcher1"));
    TrayIcon1 = new TTrayIcon(this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    BarImage1 = new TBarImage(this);
    BarImage1->setObjectName(QStringLiteral("BarImage1"));

    // Controls and menus come first: FormCreate and ReadSettings write to them (Edit1, CBW, the
    // option fields).
    buildControls();
    buildMenus();
    connect(BarImage1, &TBarImage::OnPaintedBar, this, [this] { BarImage1PaintedBar(); });
    // Restoring the settings sets many properties of the picture: it is drawn once, after.
    BarImage1->BeginUpdate();
    // Set while updates are held, so it causes no drawing of its own.
    BarImage1->setCode(QStringLiteral("1234567"));
    FormCreate(arguments);
}

TKodCode::~TKodCode() {
    if (g_kodCode == this) g_kodCode = nullptr;
}

int TKodCode::execDialog(QDialog& d) { return ExecDialog ? ExecDialog(d) : d.exec(); }

// The text goes in as plain text, and the box runs through execDialog so a replaced runner
// applies.
void TKodCode::showError(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, QString(), QMessageBox::Ok, this);
    kv::SetPlainText(box, text);
    execDialog(box);
}

void TKodCode::FormCreate(const QStringList& arguments) {
    Loading = true;
    ReallyClose = Busy = ExitRequested = false;
    // The application font is the default that ReadKodState falls back to; ReadSettings then
    // replaces it with the stored font.
    TextFont = QApplication::font();

    Ini->setFileName(SettingsPath());
    HistoryEx1->setIniPath(Ini->Path());
    HistoryEx1->setComboBox(Edit1);
    // One read of the settings file for all that the window restores.
    Ini->BeginUpdate();
    ReadSettings();

    BarImage1->setBarColor(BarColorSetting);
    BarImage1->setBackColor(BackColorSetting);
    HistoryEx1->LoadHistory();

    // FormType is read here rather than taken from the state; a value outside 1 to 3 selects form
    // 1, e.g. a stored 5 gives FormTypeClick(1).
    const int formType = Ini->ReadInteger(kOptions, QStringLiteral("FormType"), 1);
    Ini->EndUpdate();
    if (formType >= 1 && formType <= 3) FormTypeClick(formType);
    else FormTypeClick(1);
    FStyleClick();

    N7->setChecked(TrayResident);
    OptionList.clear();
    BarImage1->EndUpdate();
    // The picture as restored, never copied: a start without options leaves the clipboard alone.
    if (arguments.isEmpty()) BarImage1->Redraw();
    Loading = false;

    // A start without arguments whose stored type is QR runs the code-type change handler; one
    // with arguments applies them and keeps the outcome in LastOptionResult.
    if (arguments.isEmpty()) {
        if (codeType() == kd::app::kQrCodeType) CdTypeChange();
    } else {
        LastOptionResult = applyOptionList(arguments, true);
    }

    // Residency and clipboard watching are applied last, once Loading is false and any option list
    // has run.
    SetTrayResident(TrayResident);
    WatchClipboard(CBW->isChecked());
}

void TKodCode::ReadSettings() {
    const kd::app::KodState st = kd::app::ReadKodState(*Ini, TextFont);
    showState(st);
    // Marked here, inverted back (and applied) by FStyleClick once the window is built.
    FStyle->setChecked(!st.formStyle);
    AutoCopy->setChecked(st.autoCopy);
    markCopyKind(st.copyKind);
    // A negative copy kind leaves the picture's kind as it was.
    if (st.copyKind >= 0) BarImage1->setBarPicture(st.copyKind);
    CBW->setChecked(st.cbWatch);
    TrayResident = st.trayResident;
    BarColorSetting = st.barColor;
    BackColorSetting = st.backColor;
    // The placement goes straight from the Desktop section onto the window, not through the
    // state's placement.
    Ini->ReadPlacement(kDesktop, QStringLiteral("Windows"), this);
    TextFont = st.font;
    TextFontColor = st.fontColor;
    CharSmp->setFont(TextFont);
    BarImage1->setBarFont(TextFont);
    BarImage1->setBarFontColor(TextFontColor);
}

// Sets only the values that map one-to-one onto controls; style, copy kind, clipboard watch, tray,
// colours and font are set by ReadSettings.
void TKodCode::showState(const kd::app::KodState& st) {
    setCodeType(st.codeType);
    ThinWd->setCurrentIndex(st.thin);
    CHB1->setChecked(st.checkDigit);
    AddCodeChar->setChecked(st.addCodeChar);
    BoxDraw->setChecked(st.boxDraw);
    Edit2->setText(st.startChar);
    Edit3->setText(st.stopChar);
    BarHeight->setValue(st.barHeight);
    LeftMargin->setValue(st.leftMargin);
    TopMargin->setValue(st.topMargin);
    ComntStr->setText(st.comntStr);
    Comnt->setChecked(st.comment);
    ComntPos->setCurrentIndex(st.comntPos);
    ComntAl->setCurrentIndex(st.comntAl);
    QRVer->setValue(st.qrVersion);
    QRErr->setCurrentIndex(st.qrLevel);
    EditCode->setText(st.code);
}

// Reads the controls back into a state, the inverse of showState plus what ReadSettings keeps in
// fields.
kd::app::KodState TKodCode::state() const {
    kd::app::KodState st;
    st.codeType = codeType();
    st.thin = ThinWd->currentIndex();
    st.checkDigit = CHB1->isChecked();
    st.addCodeChar = AddCodeChar->isChecked();
    st.formType = View1->isChecked() ? 1 : View2->isChecked() ? 2 : 3;
    st.formStyle = FStyle->isChecked();
    st.autoCopy = AutoCopy->isChecked();
    st.copyKind = markedCopyKind();
    st.cbWatch = CBW->isChecked();
    st.barHeight = int(BarHeight->Value());
    st.leftMargin = int(LeftMargin->Value());
    st.topMargin = int(TopMargin->Value());
    st.trayResident = TrayResident;
    st.boxDraw = BoxDraw->isChecked();
    st.comment = Comnt->isChecked();
    st.comntPos = ComntPos->currentIndex();
    st.comntAl = ComntAl->currentIndex();
    st.comntStr = ComntStr->text();
    st.qrVersion = int(QRVer->Value());
    st.qrLevel = QRErr->currentIndex();
    st.barColor = BarColorSetting;
    st.backColor = BackColorSetting;
    st.code = EditCode->text();
    st.startChar = Edit2->text();
    st.stopChar = Edit3->text();
    st.font = TextFont;
    st.fontColor = TextFontColor;
    // The size comes from the normal geometry when valid, so a maximised window stores its
    // restored size, placed at the frame's top-left: a frame at (100, 50) with a 400 by 300 normal
    // size gives right 500, bottom 350; show is 3 maximised, 2 minimised, else 1.
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    const QPoint at = frameGeometry().topLeft();
    st.placement = {isMaximized() ? 3 : isMinimized() ? 2 : 1, at.x(), at.y(), at.x() + r.width(),
                    at.y() + r.height()};
    st.placementStored = true;
    return st;
}

// Returns "" when all was written. The history is saved only when the state write was not refused
// whole, and its failure becomes the error only when the state write gave none, e.g. state written
// and history refused with a reason gives the settings-path failure message.
QString TKodCode::WriteSettings() {
    QString error = kd::app::WriteKodState(*Ini, state());
    // A write refused whole leaves the file as it was, the history's entries included.
    if (QString history; Ini->LastWriteError().isEmpty() && !HistoryEx1->SaveHistory(&history) && !history.isEmpty() &&
                         error.isEmpty())
        error = kd::app::SettingsWriteFailure(Ini->Path(), history);
    return error;
}
