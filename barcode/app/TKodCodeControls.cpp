// TKodCode: the controls and menus as designed, the views and the window's dialogs.
#include "barcode/app/TKodCode.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

#include "barcode/app/KodOptions.h"
#include "barcode/app/KodTray.h"
#include "barcode/components/ProgramFolder.h"
#include "barcode/components/TAboutDlg.h"
#include "barcode/components/TColorPalette.h"
#include "barcode/components/THistoryEx.h"
#include "barcode/components/TSkyGroupCheckBox.h"
#include "barcode/components/TTrayIcon.h"
#include "barcode/components/TWinSpinEdit.h"
#include "barcode/encoders/symbologies.h"
#include "barcode/picture/TBarImage.h"
#include "barcode/qr/qrdraw.h"

namespace {

// Every view has this fixed client width; FormTypeClick sizes the panel, picture and status bar to
// it.
constexpr int kWidth = 351;
// Client heights of the three views (window heights 367, 204 and 108 less the frame).
constexpr int kClientHeight[3] = {319, 156, 68};
// Options panel height per view: all 221 pixels in the detailed view, only the first row (49) in
// the simple ones; ApplyShownControls hides what lies below it.
constexpr int kPanel2Height[3] = {221, 49, 49};
// Taken off the bottom of each client height for the status bar.
constexpr int kStatusHeight = 19;

QWidget* named(QWidget* w, const char* name) {
    // The object name is the designed one, so the control can be found by it; the widget is
    // returned so its geometry can be set in the same statement.
    w->setObjectName(QLatin1String(name));
    return w;
}

// The label is the input's caption: its text is what a screen reader calls the input.
void caption(QLabel* label, QWidget* input) {
    // setBuddy makes the label's mnemonic move the keyboard to the input.
    label->setBuddy(input);
    // The name is copied once: changing the label's text later does not rename the input.
    input->setAccessibleName(label->text());
}

// Marks a caption that only a screen reader reads: the window has no room for it.
constexpr const char* kSpokenOnly = "spokenOnly";

// A list without a caption on the window is read by its choice; this caption, tied to it and
// never shown, says what the list is.
void spokenCaption(QWidget* input, const QString& text) {
    // The label has the input's parent, so for a list placed on Panel2 it is a direct child there
    // too; ApplyShownControls skips it by its kSpokenOnly mark and it stays hidden.
    auto* label = new QLabel(text, input->parentWidget());
    label->setProperty(kSpokenOnly, true);
    label->hide();
    caption(label, input);
}

QAction* addItem(QMenu* m, const char* name, const QString& text, const QKeySequence& key = {}) {
    QAction* a = m->addAction(text);
    a->setObjectName(QLatin1String(name));
    // An empty sequence leaves the item without a shortcut.
    if (!key.isEmpty()) a->setShortcut(key);
    return a;
}

}  // namespace

// The rows are built before the picture, and connectControls runs last because it wires controls
// that every builder before it created.
void TKodCode::buildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    Panel2 = new QWidget(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    buildCodeRow();
    buildSymbolRows();
    buildTextRows();
    buildSizeRow();
    buildPicture(central);
    connectControls();
}

void TKodCode::buildCodeRow() {
    // First row: caption, mode, flat buttons, code text over its history.
    Label4 = new QLabel(QStringLiteral("データ文字列"), Panel2);
    named(Label4, "Label4")->setGeometry(4, 4, 80, 16);
    Mode = new QLabel(QStringLiteral("Mode"), Panel2);
    named(Mode, "Mode")->setGeometry(86, 4, 124, 16);
    // The buttons' one-character captions are abbreviations: a screen reader says what they do.
    auto flat = [&](QToolButton*& b, const char* name, const QString& text, const QString& hint,
                    const QString& spoken, int x, int width) {
        b = new QToolButton(Panel2);
        named(b, name);
        b->setText(text);
        b->setToolTip(hint);
        b->setAccessibleName(spoken);
        b->setAutoRaise(true);
        // Each button sits at y 1 with height 21, within the first row's 22 pixels.
        b->setGeometry(x, 1, width, 21);
    };
    flat(SpeedButton1, "SpeedButton1", QStringLiteral("作"), QStringLiteral("作成"), QStringLiteral("作成"), 212, 22);
    flat(CopyBtn, "CopyBtn", QStringLiteral("コ"), QStringLiteral("ｺﾋﾟｰ"), QStringLiteral("コピー"), 235, 22);
    flat(ViewB1, "ViewB1", QStringLiteral("詳"), QString(), QStringLiteral("詳細表示"), 261, 22);
    flat(ViewB2, "ViewB2", QStringLiteral("簡1"), QString(), QStringLiteral("簡易表示１"), 284, 31);
    flat(ViewB3, "ViewB3", QStringLiteral("簡2"), QString(), QStringLiteral("簡易表示２"), 316, 31);
    for (QToolButton* b : {ViewB1, ViewB2, ViewB3}) {
        b->setCheckable(true);
        // Auto-exclusive buttons with one parent act like options: checking one unchecks the
        // others.
        b->setAutoExclusive(true);
    }
    ViewB1->setChecked(true);
    // Only the checked view button (ViewB1 at the start) stops Tab; FormTypeClick keeps this as
    // the view changes.
    for (QToolButton* b : {ViewB2, ViewB3}) b->setFocusPolicy(Qt::ClickFocus);
    Edit1 = new QComboBox(Panel2);
    named(Edit1, "Edit1")->setGeometry(4, 24, 343, 22);
    EditCode = new QLineEdit(Panel2);
    // A frameless line edit laid over the history list's field: from x 6 to 324 it covers the list
    // (4 to 347) but leaves its right end, where the drop-down button is, uncovered.
    named(EditCode, "EditCode")->setGeometry(6, 26, 318, 18);
    EditCode->setFrame(false);
    // Raised so it is drawn above the list and takes the clicks on the field.
    EditCode->raise();
    caption(Label4, EditCode);
    // Label4 already captions EditCode, so the history list gets a caption that is only spoken.
    spokenCaption(Edit1, QStringLiteral("データ文字列の履歴"));
}

void TKodCode::buildSymbolRows() {
    // Symbology, factor, frame.
    CdType = new QComboBox(Panel2);
    named(CdType, "CdType")->setGeometry(4, 52, 110, 22);
    // Items are added in table order, so a list index is the symbology's position in kSymbologies.
    for (const kd::Symbology& s : kd::kSymbologies) CdType->addItem(QString::fromUtf8(s.listName));
    ThinWd = new QComboBox(Panel2);
    named(ThinWd, "ThinWd")->setGeometry(118, 52, 60, 22);
    // Index 0, 1 or 2 stands for the factors 1, 2 and 3.
    ThinWd->addItems({QStringLiteral("1倍"), QStringLiteral("2倍"), QStringLiteral("3倍")});
    spokenCaption(CdType, QStringLiteral("バーコードの種類"));
    spokenCaption(ThinWd, QStringLiteral("バーの幅"));
    BoxDraw = new QCheckBox(QStringLiteral("外枠をつける"), Panel2);
    named(BoxDraw, "BoxDraw")->setGeometry(186, 52, 120, 22);

    // Check digit and start/stop characters; the QR options cover them.
    CDpanel = new QWidget(Panel2);
    // CDpanel and QRPanel have the same geometry; only one of them is shown at a time.
    named(CDpanel, "CDpanel")->setGeometry(4, 78, 343, 26);
    CHB1 = new QCheckBox(QStringLiteral("チェックディジット"), CDpanel);
    named(CHB1, "CHB1")->setGeometry(0, 2, 130, 22);
    auto* startCaption = new QLabel(QStringLiteral("スタート"), CDpanel);
    startCaption->setGeometry(140, 4, 50, 18);
    Edit2 = new QLineEdit(QStringLiteral("*"), CDpanel);
    named(Edit2, "Edit2")->setGeometry(192, 2, 26, 22);
    caption(startCaption, Edit2);
    auto* stopCaption = new QLabel(QStringLiteral("ストップ"), CDpanel);
    stopCaption->setGeometry(232, 4, 50, 18);
    Edit3 = new QLineEdit(QStringLiteral("*"), CDpanel);
    named(Edit3, "Edit3")->setGeometry(284, 2, 26, 22);
    caption(stopCaption, Edit3);
    // Both fields hold one character, turned to ASCII upper case as it is typed; textEdited is not
    // emitted by setText, so the correction does not call itself again.
    for (QLineEdit* e : {Edit2, Edit3}) {
        e->setMaxLength(1);
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            const QString u = kd::app::AsciiUpper(t);
            if (u != t) e->setText(u);
        });
    }
    QRPanel = new QWidget(Panel2);
    named(QRPanel, "QRPanel")->setGeometry(4, 78, 343, 26);
    // Filling its background keeps the check-digit row from showing through while the QR options
    // lie on top of it.
    QRPanel->setAutoFillBackground(true);
    auto* versionCaption = new QLabel(QStringLiteral("Ver"), QRPanel);
    versionCaption->setGeometry(0, 4, 24, 18);
    QRVer = new TWinSpinEdit(QRPanel);
    named(QRVer, "QRVer")->setGeometry(26, 2, 52, 22);
    caption(versionCaption, QRVer);
    // The version range comes from kQrVersionRange and the field starts at version 4.
    QRVer->setMinValue(kd::app::kQrVersionRange[0]);
    QRVer->setMaxValue(kd::app::kQrVersionRange[1]);
    QRVer->setValue(4);
    auto* levelCaption = new QLabel(QStringLiteral("誤り訂正"), QRPanel);
    levelCaption->setGeometry(84, 4, 50, 18);
    QRErr = new QComboBox(QRPanel);
    named(QRErr, "QRErr")->setGeometry(136, 2, 46, 22);
    caption(levelCaption, QRErr);
    QRErr->addItems({"L", "M", "Q", "H"});
    QRSubBtn = new QPushButton(QStringLiteral("&QRコード補助..."), QRPanel);
    named(QRSubBtn, "QRSubBtn")->setGeometry(190, 1, 150, 24);
    // Hidden until a QR layout; after that ApplyShownControls decides.
    QRPanel->hide();
}

void TKodCode::buildTextRows() {
    // Code characters, font, colour.
    Panel3 = new QWidget(Panel2);
    named(Panel3, "Panel3")->setGeometry(4, 106, 343, 26);
    AddCodeChar = new TSkyGroupCheckBox(QStringLiteral("コード文字列"), Panel3);
    named(AddCodeChar, "AddCodeChar")->setGeometry(0, 2, 100, 22);
    // Button1 and CharSmp below carry the same tag, 100, and both start disabled.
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
    // The comment field carries the same tag, 500, and starts disabled.
    Comnt->setTag(500);
    ComntStr = new QLineEdit(Panel5);
    named(ComntStr, "ComntStr")->setGeometry(78, 2, 264, 22);
    // The check box's text is the name a screen reader gives the comment field.
    ComntStr->setAccessibleName(Comnt->text());
    SetControlTag(ComntStr, 500);
    ComntStr->setEnabled(false);
    ComntPos = new QComboBox(Panel5);
    named(ComntPos, "ComntPos")->setGeometry(78, 28, 80, 22);
    ComntPos->addItems({QStringLiteral("上側"), QStringLiteral("下側")});
    ComntAl = new QComboBox(Panel5);
    named(ComntAl, "ComntAl")->setGeometry(162, 28, 90, 22);
    ComntAl->addItems({QStringLiteral("左寄せ"), QStringLiteral("中央"), QStringLiteral("右寄せ")});
    spokenCaption(ComntPos, QStringLiteral("コメントの位置"));
    spokenCaption(ComntAl, QStringLiteral("コメントの配置"));
}

void TKodCode::buildSizeRow() {
    // Bar height and margins.
    auto spin = [&](TWinSpinEdit*& s, const char* name, const QString& text, int x, int lo,
                    int hi) {
        auto* label = new QLabel(text, Panel2);
        label->setGeometry(x, 194, 30, 18);
        s = new TWinSpinEdit(Panel2);
        named(s, name)->setGeometry(x + 32, 192, 76, 22);
        caption(label, s);
        s->setMinValue(lo);
        s->setMaxValue(hi);
    };
    using namespace kd::app;
    // The minimum and maximum of each field come from kd::app's range tables.
    spin(BarHeight, "BarHeight", QStringLiteral("高さ"), 4, kBarHeightRange[0], kBarHeightRange[1]);
    spin(LeftMargin, "LeftMargin", QStringLiteral("左右"), 118, kLeftMarginRange[0], kLeftMarginRange[1]);
    spin(TopMargin, "TopMargin", QStringLiteral("上下"), 232, kTopMarginRange[0], kTopMarginRange[1]);
}

void TKodCode::buildPicture(QWidget* central) {
    // The picture.
    ScrollBox1 = new QScrollArea(central);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setBackgroundRole(QPalette::Mid);
    ScrollBox1->setAccessibleName(QStringLiteral("作成した画像"));
    // The holder has no parent of its own; setWidget hands it to the scroll area.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("PictureHolder"));
    BarImage1View = new QLabel(holder);
    BarImage1View->setObjectName(QStringLiteral("BarImage1View"));
    // Both picture views sit at the holder's origin; Image1 starts hidden, so the one-dimensional
    // view shows first.
    BarImage1View->move(0, 0);
    BarImage1View->setAccessibleName(QStringLiteral("バーコード"));
    Image1 = new kd::qr::QrPictureView(holder);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(0, 0);
    Image1->setAccessibleName(QStringLiteral("QRコード"));
    Image1->hide();
    ScrollBox1->setWidget(holder);
    // The holder keeps its own size, so a picture larger than the view is scrolled rather than
    // shrunk.
    ScrollBox1->setWidgetResizable(false);

    StatusBar1 = new QStatusBar(central);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // The window has a fixed size, so the status bar shows no size grip.
    StatusBar1->setSizeGripEnabled(false);

    // The picture component as designed.
    BarImage1->setAutoSize(true);
    // The bar text starts in the window's font until Button1Click picks another.
    BarImage1->setBarFont(font());
    BarImage1->setBarSpaceUp(5);
    BarImage1->setBarSpaceDown(5);
    BarImage1->setMatch(true);
}

void TKodCode::connectControls() {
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
    // The casts give the braced list one element type, QWidget*.
    for (QWidget* w : {static_cast<QWidget*>(EditCode), static_cast<QWidget*>(Edit1),
                       static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3)})
        w->installEventFilter(this);
}

bool TKodCode::eventFilter(QObject* watched, QEvent* e) {
    // Enter released in the code, history, start or stop field draws.
    if (e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The release of Enter draws, not the press, and auto-repeat is ignored, so holding the
        // key down draws once.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !k->isAutoRepeat())
            RB_Click();
    }
    // The event is passed on to the base filter, not swallowed here, so the field still receives
    // it.
    return QMainWindow::eventFilter(watched, e);
}

void TKodCode::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    N10 = addItem(file, "N10", QStringLiteral("名前を付けて保存(&A)..."));
    file->addSeparator();
    Close1 = addItem(file, "Close1", QStringLiteral("閉じる(&X)"));

    Edit5 = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    Edit5->setObjectName(QStringLiteral("Edit5"));
    Copy1 = addItem(Edit5, "Copy1", QStringLiteral("コピー(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
    N2 = Edit5->addMenu(QStringLiteral("コピーの種類"));
    N2->setObjectName(QStringLiteral("N2"));
    // A QActionGroup is exclusive by default, so one copy kind is marked at a time.
    auto* kinds = new QActionGroup(this);
    CopyMf = addItem(N2, "CopyMf", QStringLiteral("メタファイル(WMF)"));
    CopyEmf = addItem(N2, "CopyEmf", QStringLiteral("拡張メタファイル(EMF)"));
    CopyBm = addItem(N2, "CopyBm", QStringLiteral("ビットマップ(BMP)"));
    for (QAction* a : {CopyMf, CopyEmf, CopyBm}) {
        a->setCheckable(true);
        kinds->addAction(a);
    }
    Edit5->addSeparator();
    AutoCopy = addItem(Edit5, "AutoCopy", QStringLiteral("自動コピー(&A)"));
    AutoCopy->setCheckable(true);
    Edit5->addSeparator();
    D1 = addItem(Edit5, "D1", QStringLiteral("編集履歴の削除(&D)"));
    // Starts disabled; Edit5Click enables it when the history has entries.
    D1->setEnabled(false);

    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    V1 = addItem(view, "V1", QStringLiteral("作成"), QKeySequence(Qt::CTRL | Qt::Key_M));
    view->addSeparator();
    CBW = addItem(view, "CBW", QStringLiteral("クリップボード監視"), QKeySequence(Qt::CTRL | Qt::Key_W));
    CBW->setCheckable(true);
    view->addSeparator();
    QMenu* modes = view->addMenu(QStringLiteral("表示モード"));
    // Exclusive as well: one view item is marked.
    auto* views = new QActionGroup(this);
    View1 = addItem(modes, "View1", QStringLiteral("詳細"));
    View2 = addItem(modes, "View2", QStringLiteral("簡易１"));
    View3 = addItem(modes, "View3", QStringLiteral("簡易２"));
    for (QAction* a : {View1, View2, View3}) {
        a->setCheckable(true);
        views->addAction(a);
    }
    View1->setChecked(true);
    FStyle = addItem(view, "FStyle", QStringLiteral("手前に表示"), QKeySequence(Qt::CTRL | Qt::Key_F));
    FStyle->setCheckable(true);
    N7 = addItem(view, "N7", QStringLiteral("タスクトレイ常駐"), QKeySequence(Qt::CTRL | Qt::Key_T));
    N7->setCheckable(true);
    view->addSeparator();
    Font1 = addItem(view, "Font1", QStringLiteral("フォント(&F)..."));
    C1 = addItem(view, "C1", QStringLiteral("バーコードの色(&C)..."));

    QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    Contents1 = addItem(help, "Contents1", QStringLiteral("目次(&C)..."));
    help->addSeparator();
    KodrixA1 = addItem(help, "KodrixA1", QStringLiteral("Kodrixcordについて(&A)..."));

    // The tray needs TrayIcon1 to exist already; its menu items become Open1 and Close2, so
    // connectMenus can only run after this.
    tray_ = std::make_unique<kd::app::KodTray>(*this, *TrayIcon1, [this] { Open1Click(); });
    TrayMenu = tray_->Menu;
    Open1 = tray_->Open;
    Close2 = tray_->Close;
    connectMenus();
}

void TKodCode::connectMenus() {
    // Menu items act only on the user's triggering; marks set by code run nothing.
    connect(N10, &QAction::triggered, this, [this] { N10Click(); });
    connect(Close1, &QAction::triggered, this, [this] { Close2Click(); });
    connect(Close2, &QAction::triggered, this, [this] { Close2Click(); });
    connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
    connect(Edit5, &QMenu::aboutToShow, this, [this] { Edit5Click(); });
    connect(N2, &QMenu::aboutToShow, this, [this] { N2Click(); });
    connect(Copy1, &QAction::triggered, this, [this] { Copy1Click(); });
    // The numbers follow the picture kinds: 2 metafile picture, 1 enhanced metafile, 0 bitmap.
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
    // The Font and Colour items run the same handlers as Button1 and Button2.
    connect(Font1, &QAction::triggered, this, [this] { Button1Click(); });
    connect(C1, &QAction::triggered, this, [this] { Button2Click(); });
    connect(Contents1, &QAction::triggered, this, [this] { Contents1Click(); });
    connect(KodrixA1, &QAction::triggered, this, [this] { KodrixA1Click(); });
}

void TKodCode::setMenuIcons() {
    // The menu icons, by their places in the image list. Loaded when the window is first
    // shown: a scripted run never shows its menus.
    const QStyle::StandardPixmap icons[] = {
        QStyle::SP_DialogCloseButton, QStyle::SP_DialogSaveButton, QStyle::SP_TrashIcon,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogInfoView, QStyle::SP_DialogHelpButton,
        QStyle::SP_BrowserReload, QStyle::SP_DesktopIcon};
    // Paired with icons by index; the loop's count of 8 matches the length of both arrays.
    QAction* withIcon[] = {Close1, N10, D1, Copy1, Font1, Contents1, V1, C1};
    for (int i = 0; i < 8; ++i) withIcon[i]->setIcon(style()->standardIcon(icons[i]));
}

// ---------------------------------------------------------------------------------------------
// Views and style

void TKodCode::FormTypeClick(int view) {
    // A view outside 1 to 3 changes nothing.
    if (view < 1 || view > 3) return;
    // The focus is taken before any control is hidden, so KeepKeyboardShown knows where the
    // keyboard was.
    QWidget* keyboard = focusWidget();
    QAction* items[] = {View1, View2, View3};
    QToolButton* buttons[] = {ViewB1, ViewB2, ViewB3};
    items[view - 1]->setChecked(true);
    // The menu item and the button are marked together; their exclusive groups unmark the other
    // two.
    buttons[view - 1]->setChecked(true);
    // As in a group of options, Tab stops on the view shown; the arrow keys move between them.
    for (QToolButton* b : buttons) b->setFocusPolicy(b->isChecked() ? Qt::TabFocus : Qt::ClickFocus);
    const int client = kClientHeight[view - 1];
    const int p2 = kPanel2Height[view - 1];
    Panel2->setGeometry(0, 0, kWidth, p2);
    // For example view 2: 156 - 49 - 19 = 88 pixels of picture; view 3: 68 - 49 - 19 = 0, and the
    // picture is hidden there.
    const int pictureHeight = client - p2 - kStatusHeight;
    ScrollBox1->setVisible(view != 3);
    ScrollBox1->setGeometry(0, p2, kWidth, std::max(0, pictureHeight));
    StatusBar1->setGeometry(0, client - kStatusHeight, kWidth, kStatusHeight);
    centralWidget()->setFixedSize(kWidth, client);
    const int menu = menuBar()->sizeHint().height();
    // The window is fixed to the client height plus the menu bar's height.
    setFixedSize(kWidth, client + menu);
    // Controls are shown or hidden to match the new panel height before the keyboard is moved on.
    ApplyShownControls();
    KeepKeyboardShown(keyboard);
}

void TKodCode::ApplyShownControls() {
    // The simple views cut the options panel off below its first row, and the QR options cover
    // the check-digit row: what is cut off or covered is hidden, so that Tab never stops there.
    // Shown first, hidden after: a control that goes with the keyboard hands it to a shown one.
    const int bottom = Panel2->height();
    QList<QWidget*> hidden;
    // Only Panel2's direct children are rows; controls inside CDpanel, QRPanel, Panel3 and Panel5
    // go with their row.
    for (QWidget* row : Panel2->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (row->property(kSpokenOnly).toBool()) continue;
        // bottom() is y + height - 1; with a height of 49, Edit1 (24 to 45) is shown and CdType
        // (52 to 73) is hidden.
        bool shown = row->geometry().bottom() < bottom;
        // The two rows share a place; qrLayout_ picks which one shows.
        if (row == CDpanel) shown = shown && !qrLayout_;
        else if (row == QRPanel) shown = shown && qrLayout_;
        if (shown) row->show();
        else hidden << row;
    }
    // Hiding comes after all showing, so a control that loses the keyboard can pass it to a row
    // that is already shown.
    for (QWidget* row : hidden) row->hide();
}

void TKodCode::KeepKeyboardShown(QWidget* was) {
    QWidget* now = focusWidget();
    // Nothing moves while the focused control is still shown and enabled.
    if (now && now->isVisibleTo(this) && now->isEnabled()) return;
    // Without a remembered control the current one is the starting point; with neither, nothing
    // moves.
    if (!was) was = now;
    if (!was) return;
    // The keyboard goes on from where it was to the next control that is shown and takes it.
    for (QWidget* w = was->nextInFocusChain(); w && w != was; w = w->nextInFocusChain()) {
        // Only a control of this window that is shown, enabled and stops Tab can take the
        // keyboard.
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TKodCode::FStyleClick() {
    // The mark is inverted here; the menu handler restores Qt's inversion first.
    FStyle->setChecked(!FStyle->isChecked());
    const bool wasVisible = isVisible();
    const int type = CdType->currentIndex();
    const int thin = ThinWd->currentIndex();
    // Changing a window flag on a shown window hides it in Qt, hence the show afterwards when it
    // was visible before.
    setWindowFlag(Qt::WindowStaysOnTopHint, FStyle->isChecked());
    // The two list positions read before the flag change are set back after it.
    CdType->setCurrentIndex(type);
    ThinWd->setCurrentIndex(thin);
    if (wasVisible) show();
}

// ---------------------------------------------------------------------------------------------
// History and dialogs

void TKodCode::Edit1Change() {
    // Picking from the history copies the choice into the code field and draws it.
    EditCode->setText(Edit1->currentText());
    RB_Click();
}

// Deleting the history is offered only when the history list holds entries.
void TKodCode::Edit5Click() { D1->setEnabled(Edit1->count() > 0); }

void TKodCode::D1Click() {
    QMessageBox box(QMessageBox::Information, windowTitle(), QStringLiteral("編集履歴を削除しますか?"),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Only Yes clears both the stored history and the list; No or closing the box keeps them.
    if (execDialog(box) != QMessageBox::Yes) return;
    HistoryEx1->Clear();
    Edit1->clear();
}

void TKodCode::Button1Click() {
    // The dialog opens on the current bar text font.
    QFontDialog dlg(TextFont, this);
    if (execDialog(dlg) != QDialog::Accepted) return;
    TextFont = dlg.selectedFont();
    // The chosen font goes to the sample label and to the picture component, then the symbol is
    // drawn again.
    CharSmp->setFont(TextFont);
    BarImage1->setBarFont(TextFont);
    RB_Click();
}

void TKodCode::Button2Click() {
    TColDlg dlg(this);
    // The dialog opens on the component's current colours.
    dlg.ColorPalette1->SelectForegroundColor(BarImage1->BarColor());
    dlg.ColorPalette1->SelectBackgroundColor(BarImage1->BackColor());
    if (execDialog(dlg) != QDialog::Accepted) return;
    // The colours are kept in the settings fields and applied to BarImage1.
    BarColorSetting = dlg.ColorPalette1->GetForegroundColor();
    BackColorSetting = dlg.ColorPalette1->GetBackgroundColor();
    BarImage1->setBarColor(BarColorSetting);
    BarImage1->setBackColor(BackColorSetting);
}

// The code characters under the bars follow the check box.
void TKodCode::AddCodeCharClick() { BarImage1->setSymbolDisp(AddCodeChar->isChecked()); }

void TKodCode::KodrixA1Click() {
    TAboutDlg dlg(this);
    execDialog(dlg);
}

void TKodCode::QRSubBtnClick() {
    // The dialog gets this window as its host, through which it reads the QR picture and sets the
    // code text.
    TQRForm dlg(this, kd::ProgramFolder(), this);
    execDialog(dlg);
}

void TKodCode::Contents1Click() {
    // The help is an HTML page beside the program, when one is installed.
    const QString help = QDir(kd::ProgramFolder()).filePath(QStringLiteral("Kodrixcd.html"));
    // Without the file nothing opens and no message is shown.
    if (QFileInfo::exists(help)) QDesktopServices::openUrl(QUrl::fromLocalFile(help));
}

// TQRFormHost: the QR dialog writes its text into the code field, without drawing.
void TKodCode::setEditCodeText(const QString& text) { EditCode->setText(text); }

kd::qr::QrPicture TKodCode::qrPicture() const { return Image1->picture(); }
