#include "barcode/app/TKodCode.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <cstdio>

#include "barcode/app/KodOptions.h"
#include "barcode/components/ProgramFolder.h"
#include "barcode/components/TAboutDlg.h"
#include "barcode/components/TClipboardWatcher.h"
#include "barcode/components/TColorPalette.h"
#include "barcode/components/THistoryEx.h"
#include "barcode/components/TIniGT.h"
#include "barcode/components/TSkyGroupCheckBox.h"
#include "barcode/components/TTrayIcon.h"
#include "barcode/components/TWinSpinEdit.h"
#include "barcode/picture/TBarImage.h"
#include "barcode/qr/qrdraw.h"
#include "barcode/qr/qrencode.h"
#include "platform/metafile/metafile.h"
#include "platform/text/cp932.h"

namespace {

TKodCode* g_kodCode = nullptr;

const QString kOptions = QStringLiteral("Options");
const QString kDesktop = QStringLiteral("Desktop");
constexpr int kWidth = 351;
constexpr int kQrIndex = 12;
// Client heights of the three views (window heights 367, 204 and 108 less the frame).
constexpr int kClientHeight[3] = {319, 156, 68};
constexpr int kPanel2Height[3] = {221, 49, 49};
constexpr int kStatusHeight = 19;

const char* const kTypeNames[] = {"JAN", "UPC", "CODE39", "NW-7", "ITF", "CTF", "IATA",
                                  "MATRIX", "NEC", "CUSTOMER", "CODE128", "CODE93", "QR2"};

QIcon makeTrayIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::white);
    QPainter p(&pm);
    const int bars[] = {2, 1, 1, 3, 1, 2, 2, 1, 3, 1, 1, 2};
    int x = 3;
    bool dark = true;
    for (int w : bars) {
        if (dark) p.fillRect(x, 4, w * 2 - 1, 24, Qt::black);
        x += w * 2;
        dark = !dark;
    }
    return QIcon(pm);
}

}  // namespace

TKodCode* KodCode() { return g_kodCode; }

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

TKodCode::TKodCode(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
    g_kodCode = this;
    setObjectName(QStringLiteral("KodCode"));
    setWindowTitle(QStringLiteral("Kodrixcode"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    QFont f(QStringLiteral("Noto Sans CJK JP"));
    f.setPixelSize(12);
    setFont(f);
    ExecDialog = [](QDialog& d) { return d.exec(); };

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

    buildControls();
    buildMenus();
    connect(BarImage1, &TBarImage::OnPaintedBar, this, [this] { BarImage1PaintedBar(); });
    // Restoring the settings sets many properties of the picture: it is drawn once, after.
    BarImage1->BeginUpdate();
    BarImage1->setCode(QStringLiteral("1234567"));
    FormCreate(arguments);
}

TKodCode::~TKodCode() {
    if (g_kodCode == this) g_kodCode = nullptr;
}

int TKodCode::execDialog(QDialog& d) { return ExecDialog ? ExecDialog(d) : d.exec(); }

void TKodCode::buildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);

    Panel2 = new QWidget(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    // First row: caption, mode, flat buttons, code text over its history.
    Label4 = new QLabel(QStringLiteral("データ文字列"), Panel2);
    named(Label4, "Label4")->setGeometry(4, 4, 80, 16);
    Mode = new QLabel(QStringLiteral("Mode"), Panel2);
    named(Mode, "Mode")->setGeometry(86, 4, 124, 16);
    auto flat = [&](QToolButton*& b, const char* name, const QString& text, const QString& hint,
                    int x, int width) {
        b = new QToolButton(Panel2);
        named(b, name);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setGeometry(x, 1, width, 21);
    };
    flat(SpeedButton1, "SpeedButton1", QStringLiteral("作"), QStringLiteral("作成"), 212, 22);
    flat(CopyBtn, "CopyBtn", QStringLiteral("コ"), QStringLiteral("ｺﾋﾟｰ"), 235, 22);
    flat(ViewB1, "ViewB1", QStringLiteral("詳"), QString(), 261, 22);
    flat(ViewB2, "ViewB2", QStringLiteral("簡1"), QString(), 284, 31);
    flat(ViewB3, "ViewB3", QStringLiteral("簡2"), QString(), 316, 31);
    for (QToolButton* b : {ViewB1, ViewB2, ViewB3}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
    }
    ViewB1->setChecked(true);
    Edit1 = new QComboBox(Panel2);
    named(Edit1, "Edit1")->setGeometry(4, 24, 343, 22);
    EditCode = new QLineEdit(Panel2);
    named(EditCode, "EditCode")->setGeometry(6, 26, 318, 18);
    EditCode->setFrame(false);
    EditCode->raise();

    // Symbology, factor, frame.
    CdType = new QComboBox(Panel2);
    named(CdType, "CdType")->setGeometry(4, 52, 110, 22);
    CdType->addItems({"JAN", "UPC", "CODE39", "NW-7", "ITF", "CTF", "IATA", "MATRIX", "NEC",
                      "CUSTOMER", "CODE128", "CODE93"});
    ThinWd = new QComboBox(Panel2);
    named(ThinWd, "ThinWd")->setGeometry(118, 52, 60, 22);
    ThinWd->addItems({QStringLiteral("1倍"), QStringLiteral("2倍"), QStringLiteral("3倍")});
    BoxDraw = new QCheckBox(QStringLiteral("外枠をつける"), Panel2);
    named(BoxDraw, "BoxDraw")->setGeometry(186, 52, 120, 22);

    // Check digit and start/stop characters; the QR options cover them.
    CDpanel = new QWidget(Panel2);
    named(CDpanel, "CDpanel")->setGeometry(4, 78, 343, 26);
    CHB1 = new QCheckBox(QStringLiteral("チェックディジット"), CDpanel);
    named(CHB1, "CHB1")->setGeometry(0, 2, 130, 22);
    (new QLabel(QStringLiteral("スタート"), CDpanel))->setGeometry(140, 4, 50, 18);
    Edit2 = new QLineEdit(QStringLiteral("*"), CDpanel);
    named(Edit2, "Edit2")->setGeometry(192, 2, 26, 22);
    (new QLabel(QStringLiteral("ストップ"), CDpanel))->setGeometry(232, 4, 50, 18);
    Edit3 = new QLineEdit(QStringLiteral("*"), CDpanel);
    named(Edit3, "Edit3")->setGeometry(284, 2, 26, 22);
    for (QLineEdit* e : {Edit2, Edit3}) {
        e->setMaxLength(1);
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            const QString u = kd::app::AsciiUpper(t);
            if (u != t) e->setText(u);
        });
    }
    QRPanel = new QWidget(Panel2);
    named(QRPanel, "QRPanel")->setGeometry(4, 78, 343, 26);
    QRPanel->setAutoFillBackground(true);
    (new QLabel(QStringLiteral("Ver"), QRPanel))->setGeometry(0, 4, 24, 18);
    QRVer = new TWinSpinEdit(QRPanel);
    named(QRVer, "QRVer")->setGeometry(26, 2, 52, 22);
    QRVer->setMinValue(kd::app::kQrVersionRange[0]);
    QRVer->setMaxValue(kd::app::kQrVersionRange[1]);
    QRVer->setValue(4);
    (new QLabel(QStringLiteral("誤り訂正"), QRPanel))->setGeometry(84, 4, 50, 18);
    QRErr = new QComboBox(QRPanel);
    named(QRErr, "QRErr")->setGeometry(136, 2, 46, 22);
    QRErr->addItems({"L", "M", "Q", "H"});
    QRSubBtn = new QPushButton(QStringLiteral("&QRコード補助..."), QRPanel);
    named(QRSubBtn, "QRSubBtn")->setGeometry(190, 1, 150, 24);
    QRPanel->hide();

    // Code characters, font, colour.
    Panel3 = new QWidget(Panel2);
    named(Panel3, "Panel3")->setGeometry(4, 106, 343, 26);
    AddCodeChar = new TSkyGroupCheckBox(QStringLiteral("コード文字列"), Panel3);
    named(AddCodeChar, "AddCodeChar")->setGeometry(0, 2, 100, 22);
    AddCodeChar->setTag(100);
    Button1 = new QPushButton(QStringLiteral("フォント(&F)..."), Panel3);
    named(Button1, "Button1")->setGeometry(102, 1, 92, 24);
    SetControlTag(Button1, 100);
    Button1->setEnabled(false);
    CharSmp = new QLabel(QStringLiteral("123ABC"), Panel3);
    named(CharSmp, "CharSmp")->setGeometry(198, 2, 70, 22);
    CharSmp->setFont(QFont(QStringLiteral("Arial"), 10));
    SetControlTag(CharSmp, 100);
    CharSmp->setEnabled(false);
    Button2 = new QPushButton(QStringLiteral("色(&C)..."), Panel3);
    named(Button2, "Button2")->setGeometry(272, 1, 70, 24);

    // Comment.
    Panel5 = new QWidget(Panel2);
    named(Panel5, "Panel5")->setGeometry(4, 134, 343, 52);
    Comnt = new TSkyGroupCheckBox(QStringLiteral("コメント"), Panel5);
    named(Comnt, "Comnt")->setGeometry(0, 2, 76, 22);
    Comnt->setTag(500);
    ComntStr = new QLineEdit(Panel5);
    named(ComntStr, "ComntStr")->setGeometry(78, 2, 264, 22);
    SetControlTag(ComntStr, 500);
    ComntStr->setEnabled(false);
    ComntPos = new QComboBox(Panel5);
    named(ComntPos, "ComntPos")->setGeometry(78, 28, 80, 22);
    ComntPos->addItems({QStringLiteral("上側"), QStringLiteral("下側")});
    ComntAl = new QComboBox(Panel5);
    named(ComntAl, "ComntAl")->setGeometry(162, 28, 90, 22);
    ComntAl->addItems({QStringLiteral("左寄せ"), QStringLiteral("中央"), QStringLiteral("右寄せ")});

    // Bar height and margins.
    auto spin = [&](TWinSpinEdit*& s, const char* name, const QString& caption, int x, int lo,
                    int hi) {
        (new QLabel(caption, Panel2))->setGeometry(x, 194, 30, 18);
        s = new TWinSpinEdit(Panel2);
        named(s, name)->setGeometry(x + 32, 192, 76, 22);
        s->setMinValue(lo);
        s->setMaxValue(hi);
    };
    using namespace kd::app;
    spin(BarHeight, "BarHeight", QStringLiteral("高さ"), 4, kBarHeightRange[0], kBarHeightRange[1]);
    spin(LeftMargin, "LeftMargin", QStringLiteral("左右"), 118, kLeftMarginRange[0], kLeftMarginRange[1]);
    spin(TopMargin, "TopMargin", QStringLiteral("上下"), 232, kTopMarginRange[0], kTopMarginRange[1]);

    // The picture.
    ScrollBox1 = new QScrollArea(central);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setBackgroundRole(QPalette::Mid);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("PictureHolder"));
    BarImage1View = new QLabel(holder);
    BarImage1View->setObjectName(QStringLiteral("BarImage1View"));
    BarImage1View->move(0, 0);
    Image1 = new kd::qr::QrPictureView(holder);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(0, 0);
    Image1->hide();
    ScrollBox1->setWidget(holder);
    ScrollBox1->setWidgetResizable(false);

    StatusBar1 = new QStatusBar(central);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    // The picture component as designed.
    BarImage1->setAutoSize(true);
    BarImage1->setBarFont(font());
    BarImage1->setBarSpaceUp(5);
    BarImage1->setBarSpaceDown(5);
    BarImage1->setMatch(true);

    // Handlers. Lists react to the user's choice only; boxes to every change of state (a
    // change made by code counts as a click); spin fields to every change of value.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { RB_Click(); });
    connect(CopyBtn, &QToolButton::clicked, this, [this] { Copy1Click(); });
    connect(ViewB1, &QToolButton::clicked, this, [this] { FormTypeClick(1); });
    connect(ViewB2, &QToolButton::clicked, this, [this] { FormTypeClick(2); });
    connect(ViewB3, &QToolButton::clicked, this, [this] { FormTypeClick(3); });
    connect(Edit1, &QComboBox::activated, this, [this] { Edit1Change(); });
    connect(CdType, &QComboBox::activated, this, [this] { CdTypeChange(); });
    connect(BoxDraw, &QCheckBox::toggled, this, [this] { RB_Click(); });
    connect(CHB1, &QCheckBox::toggled, this, [this] { RB_Click(); });
    connect(Comnt, &QCheckBox::toggled, this, [this] { RB_Click(); });
    connect(AddCodeChar, &QCheckBox::toggled, this, [this] { AddCodeCharClick(); });
    connect(QRErr, &QComboBox::activated, this, [this] { RB_Click(); });
    connect(ComntPos, &QComboBox::activated, this, [this] { RB_Click(); });
    connect(ComntAl, &QComboBox::activated, this, [this] { RB_Click(); });
    for (TWinSpinEdit* s : {QRVer, BarHeight, LeftMargin, TopMargin})
        s->OnChange = [this](QObject*) { RB_Click(); };
    connect(QRSubBtn, &QPushButton::clicked, this, [this] { QRSubBtnClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(ComntStr, &QLineEdit::returnPressed, this, [this] { RB_Click(); });
    for (QWidget* w : {static_cast<QWidget*>(EditCode), static_cast<QWidget*>(Edit1),
                       static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3)})
        w->installEventFilter(this);
}

bool TKodCode::eventFilter(QObject* watched, QEvent* e) {
    // Enter released in the code, history, start or stop field draws.
    if (e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !k->isAutoRepeat())
            RB_Click();
    }
    return QMainWindow::eventFilter(watched, e);
}

void TKodCode::buildMenus() {
    auto act = [this](QMenu* m, const char* name, const QString& text, const QKeySequence& key = {}) {
        QAction* a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) a->setShortcut(key);
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    N10 = act(file, "N10", QStringLiteral("名前を付けて保存(&A)..."));
    file->addSeparator();
    Close1 = act(file, "Close1", QStringLiteral("閉じる(&X)"));

    Edit5 = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Copy1 = act(Edit5, "Copy1", QStringLiteral("コピー(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
    N2 = Edit5->addMenu(QStringLiteral("コピーの種類"));
    N2->setObjectName(QStringLiteral("N2"));
    auto* kinds = new QActionGroup(this);
    CopyMf = act(N2, "CopyMf", QStringLiteral("メタファイル(WMF)"));
    CopyEmf = act(N2, "CopyEmf", QStringLiteral("拡張メタファイル(EMF)"));
    CopyBm = act(N2, "CopyBm", QStringLiteral("ビットマップ(BMP)"));
    for (QAction* a : {CopyMf, CopyEmf, CopyBm}) {
        a->setCheckable(true);
        kinds->addAction(a);
    }
    Edit5->addSeparator();
    AutoCopy = act(Edit5, "AutoCopy", QStringLiteral("自動コピー(&A)"));
    AutoCopy->setCheckable(true);
    Edit5->addSeparator();
    D1 = act(Edit5, "D1", QStringLiteral("編集履歴の削除(&D)"));
    D1->setEnabled(false);

    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    V1 = act(view, "V1", QStringLiteral("作成"), QKeySequence(Qt::CTRL | Qt::Key_M));
    view->addSeparator();
    CBW = act(view, "CBW", QStringLiteral("クリップボード監視"), QKeySequence(Qt::CTRL | Qt::Key_W));
    CBW->setCheckable(true);
    view->addSeparator();
    QMenu* modes = view->addMenu(QStringLiteral("表示モード"));
    auto* views = new QActionGroup(this);
    View1 = act(modes, "View1", QStringLiteral("詳細"));
    View2 = act(modes, "View2", QStringLiteral("簡易１"));
    View3 = act(modes, "View3", QStringLiteral("簡易２"));
    for (QAction* a : {View1, View2, View3}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    View1->setChecked(true);
    FStyle = act(view, "FStyle", QStringLiteral("手前に表示"), QKeySequence(Qt::CTRL | Qt::Key_F));
    FStyle->setCheckable(true);
    N7 = act(view, "N7", QStringLiteral("タスクトレイ常駐"), QKeySequence(Qt::CTRL | Qt::Key_T));
    N7->setCheckable(true);
    view->addSeparator();
    Font1 = act(view, "Font1", QStringLiteral("フォント(&F)..."));
    C1 = act(view, "C1", QStringLiteral("バーコードの色(&C)..."));

    QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    Contents1 = act(help, "Contents1", QStringLiteral("目次(&C)..."));
    help->addSeparator();
    KodrixA1 = act(help, "KodrixA1", QStringLiteral("Kodrixcordについて(&A)..."));

    TrayMenu = new QMenu(this);
    Open1 = act(TrayMenu, "Open1", QStringLiteral("開く(&O)"));
    TrayMenu->addSeparator();
    Close2 = act(TrayMenu, "Close2", QStringLiteral("閉じる(&X)"));
    TrayIcon1->setIcon(makeTrayIcon());
    TrayIcon1->setTipHelp(QStringLiteral("Kodrixcode"));
    TrayIcon1->setRBPopupMenu(TrayMenu);
    TrayIcon1->OnDblClick = [this](QObject*) { Open1Click(); };

    // Menu items act only on the user's triggering; marks set by code run nothing.
    connect(N10, &QAction::triggered, this, [this] { N10Click(); });
    connect(Close1, &QAction::triggered, this, [this] { Close2Click(); });
    connect(Close2, &QAction::triggered, this, [this] { Close2Click(); });
    connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
    connect(Edit5, &QMenu::aboutToShow, this, [this] { Edit5Click(); });
    connect(N2, &QMenu::aboutToShow, this, [this] { N2Click(); });
    connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(); });
    connect(CopyMf, &QAction::triggered, this, [this] { SetCopyKind(2); });
    connect(CopyEmf, &QAction::triggered, this, [this] { SetCopyKind(1); });
    connect(CopyBm, &QAction::triggered, this, [this] { SetCopyKind(0); });
    connect(D1, &QAction::triggered, this, [this] { D1Click(); });
    connect(V1, &QAction::triggered, this, [this] { RB_Click(); });
    // The checkable items have already inverted their mark when triggered; the handlers
    // below invert it themselves, so they put the mark back first.
    connect(CBW, &QAction::triggered, this, [this](bool on) {
        CBW->setChecked(!on);
        CBWClick();
    });
    connect(FStyle, &QAction::triggered, this, [this](bool on) {
        FStyle->setChecked(!on);
        FStyleClick();
    });
    connect(N7, &QAction::triggered, this, [this](bool on) {
        N7->setChecked(!on);
        N7Click();
    });
    connect(View1, &QAction::triggered, this, [this] { FormTypeClick(1); });
    connect(View2, &QAction::triggered, this, [this] { FormTypeClick(2); });
    connect(View3, &QAction::triggered, this, [this] { FormTypeClick(3); });
    connect(Font1, &QAction::triggered, this, [this] { Button1Click(); });
    connect(C1, &QAction::triggered, this, [this] { Button2Click(); });
    connect(Contents1, &QAction::triggered, this, [this] { Contents1Click(); });
    connect(KodrixA1, &QAction::triggered, this, [this] { KodrixA1Click(); });
}

void TKodCode::FormCreate(const QStringList& arguments) {
    Loading = true;
    CdType->addItem(QStringLiteral("QRｺｰﾄﾞ2"));
    ReallyClose = Busy = ExitRequested = false;
    TextFont = QApplication::font();

    Ini->setFileName(SettingsPath());
    HistoryEx1->setIniPath(Ini->Path());
    HistoryEx1->setComboBox(Edit1);
    ReadSettings();

    BarImage1->setBarColor(BarColorSetting);
    BarImage1->setBackColor(BackColorSetting);
    HistoryEx1->LoadHistory();

    const int formType = Ini->ReadInteger(kOptions, QStringLiteral("FormType"), 1);
    if (formType >= 1 && formType <= 3) FormTypeClick(formType);
    else FormTypeClick(1);
    FStyleClick();

    N7->setChecked(TrayResident);
    OptionList.clear();
    BarImage1->EndUpdate();
    // The picture as restored, never copied: a start without options leaves the clipboard alone.
    if (arguments.isEmpty()) BarImage1->Redraw();
    Loading = false;

    if (arguments.isEmpty()) {
        if (CdType->currentIndex() == kQrIndex) CdTypeChange();
    } else {
        LastOptionResult = applyOptionList(arguments, true);
    }

    if (TrayResident) {
        TrayIcon1->setVisible(true);
        ShowMainForm = false;
    } else {
        TrayIcon1->setVisible(false);
        ShowMainForm = true;
    }
    if (CBW->isChecked()) ClipboardWatcher1->setOnChange([this](QObject*) { ClipboardWatcher1Change(); });
    else ClipboardWatcher1->setOnChange(nullptr);
}

void TKodCode::ReadSettings() {
    const kd::app::KodState st = kd::app::ReadKodState(*Ini, TextFont);
    showState(st);
    // Marked here, inverted back (and applied) by FStyleClick once the window is built.
    FStyle->setChecked(!st.formStyle);
    AutoCopy->setChecked(st.autoCopy);
    switch (st.copyKind) {
    case TBarImage::pbarWMF: CopyMf->setChecked(true); break;
    case TBarImage::pbarEMF: CopyEmf->setChecked(true); break;
    case TBarImage::pbarBMP: CopyBm->setChecked(true); break;
    default: break;
    }
    if (st.copyKind >= 0) BarImage1->setBarPicture(st.copyKind);
    CBW->setChecked(st.cbWatch);
    TrayResident = st.trayResident;
    BarColorSetting = st.barColor;
    BackColorSetting = st.backColor;
    Ini->ReadPlacement(kDesktop, QStringLiteral("Windows"), this);
    TextFont = st.font;
    TextFontColor = st.fontColor;
    CharSmp->setFont(TextFont);
    BarImage1->setBarFont(TextFont);
    BarImage1->setBarFontColor(TextFontColor);
}

void TKodCode::showState(const kd::app::KodState& st) {
    CdType->setCurrentIndex(st.codeType);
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

kd::app::KodState TKodCode::state() const {
    kd::app::KodState st;
    st.codeType = CdType->currentIndex();
    st.thin = ThinWd->currentIndex();
    st.checkDigit = CHB1->isChecked();
    st.addCodeChar = AddCodeChar->isChecked();
    st.formType = View1->isChecked() ? 1 : View2->isChecked() ? 2 : 3;
    st.formStyle = FStyle->isChecked();
    st.autoCopy = AutoCopy->isChecked();
    st.copyKind = CopyMf->isChecked() ? int(TBarImage::pbarWMF)
                : CopyEmf->isChecked() ? int(TBarImage::pbarEMF)
                : CopyBm->isChecked() ? int(TBarImage::pbarBMP) : -1;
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
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    const QPoint at = frameGeometry().topLeft();
    st.placement = {isMaximized() ? 3 : isMinimized() ? 2 : 1, at.x(), at.y(), at.x() + r.width(),
                    at.y() + r.height()};
    st.placementStored = true;
    return st;
}

void TKodCode::WriteSettings() { kd::app::WriteKodState(*Ini, state()); }

// ---------------------------------------------------------------------------------------------
// Drawing

void TKodCode::SetBusy(bool on) {
    Busy = on;
    if (!on && !idleJobs_.empty() && !drainScheduled_) {
        drainScheduled_ = true;
        QTimer::singleShot(0, this, [this] { drainIdleJobs(); });
    }
}

void TKodCode::RunWhenIdle(std::function<void()> job) {
    if (!Busy && idleJobs_.empty()) {
        job();
        return;
    }
    idleJobs_.push_back(std::move(job));
    if (!Busy && !drainScheduled_) {
        drainScheduled_ = true;
        QTimer::singleShot(0, this, [this] { drainIdleJobs(); });
    }
}

void TKodCode::drainIdleJobs() {
    drainScheduled_ = false;
    while (!Busy && !idleJobs_.empty()) {
        auto job = std::move(idleJobs_.front());
        idleJobs_.pop_front();
        job();
    }
}

void TKodCode::RB_Click() {
    if (Loading || Busy) return;
    DrawNow();
}

void TKodCode::DrawNow() {
    SetBusy(true);
    drawing_ = true;
    StatusBar1->clearMessage();
    if (CdType->currentIndex() == kQrIndex) {
        DrawQRCode();
    } else {
        // Every property would redraw on its own: the picture is drawn once, at the end.
        BarImage1->BeginUpdate();
        kd::app::SetUpBarImage(*BarImage1, state());
        BarImage1->EndUpdate();
        BarImage1->Redraw();
    }
    // A refusal is never a blank picture without a word.
    if (!lastDrawOk()) StatusBar1->showMessage(lastDrawError());
    HistoryEx1->Add(EditCode->text());
    drawing_ = false;
    SetBusy(false);
}

bool TKodCode::lastDrawOk() const { return kd::app::DrawingOk(state(), *BarImage1, drawn_); }

QString TKodCode::lastDrawError() const { return kd::app::DrawingError(state(), *BarImage1, drawn_); }

QString TKodCode::NulCharacterReason() { return QStringLiteral("引き渡された文字列に NUL 文字（U+0000）があります"); }

void TKodCode::showPicture() {
    // A window that is never shown (a scripted run) has no use for a screen copy.
    if (!isVisible()) return;
    const QImage shown = BarImage1->PictureIsMetafile() ? BarImage1->Metafile().toImage()
                                                        : BarImage1->Bitmap();
    BarImage1View->setPixmap(QPixmap::fromImage(shown));
    BarImage1View->resize(shown.size());
    if (CdType->currentIndex() != kQrIndex && ScrollBox1->widget())
        ScrollBox1->widget()->resize(shown.size());
}

void TKodCode::BarImage1PaintedBar() {
    showPicture();
    UpdateModeLabel();
    // Only the drawing that counts goes to the clipboard: not the pictures made while the
    // settings are restored or while an option list is being applied.
    if (AutoCopy->isChecked() && !Loading && !refreshOnly_ && (!Busy || drawing_)) BarImage1->CopyToClipboard();
}

void TKodCode::DrawQRCode() {
    QString status;
    kd::app::DrawQrSymbol(state(), BarImage1->BarPicture(), AutoCopy->isChecked() && !refreshOnly_, *Image1,
                          drawn_, status);
    if (!status.isEmpty()) StatusBar1->showMessage(status);
    if (drawn_.qrOk && ScrollBox1->widget()) ScrollBox1->widget()->resize(Image1->size());
}

void TKodCode::UpdateModeLabel() {
    const int type = CdType->currentIndex();
    QString text = type >= 0 && type <= 12 ? QLatin1String(kTypeNames[type]) : QStringLiteral("UnKnown");
    const int thin = ThinWd->currentIndex();
    text += thin >= 0 && thin <= 2 ? QStringLiteral(" %1×").arg(thin + 1) : QStringLiteral(" ?×");
    if (CHB1->isChecked()) text += QStringLiteral("CD ");
    if (type == 3) {
        if (!Edit2->text().isEmpty()) text += Edit2->text().at(0);
        text += '/';
        if (!Edit3->text().isEmpty()) text += Edit3->text().at(0);
    }
    Mode->setText(text);
}

void TKodCode::ApplyCodeTypeLayout() {
    const bool qr = CdType->currentIndex() == kQrIndex;
    QRPanel->setVisible(qr);
    Image1->setVisible(qr);
    BarImage1View->setVisible(!qr);
    for (QWidget* w : {Panel3, Panel5, static_cast<QWidget*>(LeftMargin),
                       static_cast<QWidget*>(TopMargin), static_cast<QWidget*>(BarHeight)})
        w->setEnabled(!qr);
}

void TKodCode::CdTypeChange() {
    if (QRErr->currentIndex() < 0) QRErr->setCurrentIndex(1);
    ApplyCodeTypeLayout();
    RB_Click();
}

// ---------------------------------------------------------------------------------------------
// Option lists and the hand-over

TKodCode::OptionResult TKodCode::ProcessOptions() { return runOptions({}); }

TKodCode::OptionResult TKodCode::runOptions(const std::function<void()>& beforeDrawing) {
    using K = kd::app::OptionAction::Kind;
    OptionResult result;
    SetBusy(true);
    // The options' own changes draw nothing (their handlers' drawings wait for Busy, the
    // picture holds its rebuilds): the one drawing at the end counts.
    BarImage1->BeginUpdate();
    kd::app::KodState st = state();
    st.comment = false;
    QString saveName;
    optionListHasExit_ = false;
    const qsizetype n = OptionList.size();
    for (qsizetype i = 0; i < n && i < OptionList.size(); ++i) {
        const kd::app::OptionAction a = kd::app::ParseOptionLine(OptionList.at(i));
        if (kd::app::ApplyOptionToState(st, a)) continue;
        switch (a.kind) {
        case K::Skip:
        case K::AutomationSwitch: break;
        case K::Minimise:
            if (isVisible()) showMinimized();
            else setWindowState(windowState() | Qt::WindowMinimized);
            break;
        case K::TrayClose:
            TrayResident = true;
            FormCloseQuery();
            break;
        case K::Save: saveName = a.text; break;
        case K::CopyKind: BarImage1->setBarPicture(a.value); break;
        case K::TrayOff:
            TrayResident = true;
            TrayIcon1->setVisible(true);
            ShowMainForm = false;
            break;
        case K::TrayOn:
            TrayResident = false;
            TrayIcon1->setVisible(false);
            ShowMainForm = true;
            break;
        case K::Exit:
            ExitRequested = true;
            optionListHasExit_ = true;
            break;
        default: break;
        }
    }
    showState(st);
    BarImage1->EndUpdate();
    if (beforeDrawing) beforeDrawing();
    DrawNow();
    result.drawn = lastDrawOk();
    result.reason = lastDrawError();
    if (!saveName.isEmpty()) {
        result.saveAsked = true;
        QString error;
        result.saved = SaveToFile(saveName, &error, &result.savedPath);
        if (!result.saved) {
            result.reason = error;
            // A scripted run (/EXIT) reports through its exit status and stderr, not a box
            // nobody sees.
            if (!optionListHasExit_) showError(QStringLiteral("Kodrixcode"), error);
        }
    }
    return result;
}

TKodCode::OptionResult TKodCode::applyOptionList(const QStringList& lines, bool atStart) {
    OptionList = lines;
    // Turned on before the list's drawing, so that this one drawing is what reaches the
    // clipboard (rather than drawing a second time once it is on).
    AutoCopy->setChecked(true);
    return runOptions([this, atStart] {
        // The symbology options only select the list entry; the window follows them (at
        // the start as the code-type change does, giving the QR level list its default).
        if (atStart && CdType->currentIndex() == kQrIndex && QRErr->currentIndex() < 0)
            QRErr->setCurrentIndex(1);
        ApplyCodeTypeLayout();
    });
}

int TKodCode::HandOver(const QStringList& lines) {
    for (const QString& line : lines) {
        if (line.contains(QChar(0))) {
            // Cut at the NUL, the code would be another one than the one sent.
            LastOptionResult = OptionResult();
            LastOptionResult.reason = NulCharacterReason();
            StatusBar1->showMessage(LastOptionResult.reason);
            return LastOptionResult.exitStatus();
        }
    }
    LastOptionResult = applyOptionList(lines, false);
    return LastOptionResult.exitStatus();
}

bool TKodCode::EndIfExitRequested() {
    if (!ExitRequested) return false;
    // Ends even when the window lives in the notification area; "TaskTary" is kept.
    ReallyClose = true;
    return FormCloseQuery();
}

// ---------------------------------------------------------------------------------------------
// Copy and save

int TKodCode::CopyKind() const { return BarImage1->BarPicture(); }

void TKodCode::SetCopyKind(int kind) {
    BarImage1->setBarPicture(kind);
    N2Click();
}

void TKodCode::N2Click() {
    switch (BarImage1->BarPicture()) {
    case TBarImage::pbarWMF: CopyMf->setChecked(true); break;
    case TBarImage::pbarEMF: CopyEmf->setChecked(true); break;
    default: CopyBm->setChecked(true); break;
    }
}

void TKodCode::Copy1Click() {
    if (CdType->currentIndex() == kQrIndex) Image1->picture().copyToClipboard();
    else BarImage1->CopyToClipboard();
    StatusBar1->showMessage(QStringLiteral("コピーしました."));
}

bool TKodCode::SaveToFile(const QString& name, QString* error, QString* writtenPath) {
    return kd::app::SaveSymbol(state(), *BarImage1, *Image1, drawn_, [this] { DrawQRCode(); }, name, error,
                               writtenPath);
}

void TKodCode::N10Click() {
    QFileDialog dlg(this, QStringLiteral("バーコードに名前を付けて保存する"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters({QStringLiteral("BMPﾌｧｲﾙ(*.bmp)"), QStringLiteral("ﾒﾀﾌｧｲﾙ(*.emf)"),
                        QStringLiteral("全てのﾌｧｲﾙ(*)")});
    if (execDialog(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    QString error;
    if (!SaveToFile(dlg.selectedFiles().constFirst(), &error)) showError(windowTitle(), error);
}

void TKodCode::showError(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    execDialog(box);
}

// ---------------------------------------------------------------------------------------------
// Views, style, notification area

void TKodCode::FormTypeClick(int view) {
    if (view < 1 || view > 3) return;
    QAction* items[] = {View1, View2, View3};
    QToolButton* buttons[] = {ViewB1, ViewB2, ViewB3};
    items[view - 1]->setChecked(true);
    buttons[view - 1]->setChecked(true);
    const int client = kClientHeight[view - 1];
    const int p2 = kPanel2Height[view - 1];
    Panel2->setGeometry(0, 0, kWidth, p2);
    const int pictureHeight = client - p2 - kStatusHeight;
    ScrollBox1->setVisible(view != 3);
    ScrollBox1->setGeometry(0, p2, kWidth, std::max(0, pictureHeight));
    StatusBar1->setGeometry(0, client - kStatusHeight, kWidth, kStatusHeight);
    centralWidget()->setFixedSize(kWidth, client);
    const int menu = menuBar()->sizeHint().height();
    setFixedSize(kWidth, client + menu);
}

void TKodCode::FStyleClick() {
    FStyle->setChecked(!FStyle->isChecked());
    const bool wasVisible = isVisible();
    const int type = CdType->currentIndex();
    const int thin = ThinWd->currentIndex();
    setWindowFlag(Qt::WindowStaysOnTopHint, FStyle->isChecked());
    CdType->setCurrentIndex(type);
    ThinWd->setCurrentIndex(thin);
    if (wasVisible) show();
}

void TKodCode::HideToTray() {
    ShowMainForm = false;
    if (TrayIcon1->Shown()) {
        hide();
    } else {
        // No notification area: minimise, so that the window stays reachable.
        if (isVisible()) showMinimized();
        else setWindowState(windowState() | Qt::WindowMinimized);
    }
}

void TKodCode::N7Click() {
    N7->setChecked(!N7->isChecked());
    TrayResident = N7->isChecked();
    TrayIcon1->setVisible(TrayResident);
    ShowMainForm = !TrayResident;
}

void TKodCode::Open1Click() {
    ShowMainForm = true;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TKodCode::Show(int mode) {
    if (mode != 0) {
        ShowMainForm = true;
        show();
    } else {
        ShowMainForm = false;
        hide();
    }
}

void TKodCode::StartShowing() {
    if (TrayResident) {
        HideToTray();
        if (!TrayIcon1->Shown()) show();  // shown minimised
        return;
    }
    if (ShowMainForm) show();
}

void TKodCode::Close2Click() {
    TrayIcon1->setVisible(false);
    ReallyClose = true;
    if (FormCloseQuery()) return;
}

bool TKodCode::FormCloseQuery() {
    if (ended_) return true;
    if (TrayResident && !ReallyClose) {
        HideToTray();
        return false;
    }
    if (WriteSettingsOnClose) {
        WriteSettings();
        HistoryEx1->SaveHistory();
    }
    if (WriteSettingsOnClose && OnQueryEnd && !OnQueryEnd()) return false;
    ClipboardWatcher1->setOnChange(nullptr);
    ended_ = true;
    TrayIcon1->setVisible(false);
    hide();
    emit Ended();
    return true;
}

void TKodCode::closeEvent(QCloseEvent* e) {
    if (FormCloseQuery()) e->accept();
    else e->ignore();
}

void TKodCode::EndSession() {
    ReallyClose = true;
    TrayResident = false;
    FormCloseQuery();
}

void TKodCode::QuitWithoutSettings() {
    WriteSettingsOnClose = false;
    ReallyClose = true;
    FormCloseQuery();
}

void TKodCode::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
    QMainWindow::changeEvent(e);
}

void TKodCode::setMenuIcons() {
    // The menu icons, by their places in the image list. Loaded when the window is first
    // shown: a scripted run never shows its menus.
    const QStyle::StandardPixmap icons[] = {
        QStyle::SP_DialogCloseButton, QStyle::SP_DialogSaveButton, QStyle::SP_TrashIcon,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogInfoView, QStyle::SP_DialogHelpButton,
        QStyle::SP_BrowserReload, QStyle::SP_DesktopIcon};
    QAction* withIcon[] = {Close1, N10, D1, Copy1, Font1, Contents1, V1, C1};
    for (int i = 0; i < 8; ++i) withIcon[i]->setIcon(style()->standardIcon(icons[i]));
}

void TKodCode::showEvent(QShowEvent* e) {
    if (!shownOnce_) {
        shownOnce_ = true;
        setMenuIcons();
    }
    QMainWindow::showEvent(e);
    if (!e->spontaneous()) {
        showPicture();
        FormShow();
    }
}

void TKodCode::FormShow() {
    if (!EditCode->text().isEmpty()) redrawForScreen();
}

void TKodCode::FormActivate() {
    ClipboardWatcher1->setOnChange([this](QObject*) { ClipboardWatcher1Change(); });
    redrawForScreen();
}

void TKodCode::redrawForScreen() {
    // Showing or activating the window draws the same symbol again for the screen; the
    // clipboard already holds it from the drawing that made it.
    refreshOnly_ = true;
    RB_Click();
    refreshOnly_ = false;
}

// ---------------------------------------------------------------------------------------------
// Clipboard watching, history, dialogs

void TKodCode::CBWClick() {
    CBW->setChecked(!CBW->isChecked());
    if (CBW->isChecked()) ClipboardWatcher1->setOnChange([this](QObject*) { ClipboardWatcher1Change(); });
    else ClipboardWatcher1->setOnChange(nullptr);
}

void TKodCode::ClipboardWatcher1Change() {
    if (!CBW->isChecked()) return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    QString text = data->text();
    text.removeIf([](QChar c) { return c.unicode() < 32; });
    EditCode->setText(text);
    BarImage1->setCode(text);
}

void TKodCode::Edit1Change() {
    EditCode->setText(Edit1->currentText());
    RB_Click();
}

void TKodCode::Edit5Click() { D1->setEnabled(Edit1->count() > 0); }

void TKodCode::D1Click() {
    QMessageBox box(QMessageBox::Information, windowTitle(), QStringLiteral("編集履歴を削除しますか?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    if (execDialog(box) != QMessageBox::Yes) return;
    HistoryEx1->Clear();
    Edit1->clear();
}

void TKodCode::Button1Click() {
    QFontDialog dlg(TextFont, this);
    if (execDialog(dlg) != QDialog::Accepted) return;
    TextFont = dlg.selectedFont();
    CharSmp->setFont(TextFont);
    BarImage1->setBarFont(TextFont);
    RB_Click();
}

void TKodCode::Button2Click() {
    TColDlg dlg(this);
    dlg.ColorPalette1->SelectForegroundColor(BarImage1->BarColor());
    dlg.ColorPalette1->SelectBackgroundColor(BarImage1->BackColor());
    if (execDialog(dlg) != QDialog::Accepted) return;
    BarColorSetting = dlg.ColorPalette1->GetForegroundColor();
    BackColorSetting = dlg.ColorPalette1->GetBackgroundColor();
    BarImage1->setBarColor(BarColorSetting);
    BarImage1->setBackColor(BackColorSetting);
}

void TKodCode::AddCodeCharClick() { BarImage1->setSymbolDisp(AddCodeChar->isChecked()); }

void TKodCode::KodrixA1Click() {
    TAboutDlg dlg(this);
    execDialog(dlg);
}

void TKodCode::QRSubBtnClick() {
    TQRForm dlg(this, kd::ProgramFolder(), this);
    execDialog(dlg);
}

void TKodCode::Contents1Click() {
    // The help is an HTML page beside the program, when one is installed.
    const QString help = QDir(kd::ProgramFolder()).filePath(QStringLiteral("Kodrixcd.html"));
    if (QFileInfo::exists(help)) QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

void TKodCode::setEditCodeText(const QString& text) { EditCode->setText(text); }

kd::qr::QrPicture TKodCode::qrPicture() const { return Image1->picture(); }
