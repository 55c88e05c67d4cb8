/*
 * Qt windows of an installer: a gradient backdrop carrying the title and credits, a main dialog
 * that shows one page at a time, a progress window used during a run, a four-answer confirmation
 * dialog, and a message box driven by packed flags. The main dialog fills its widgets from the
 * session in start(), then asks the page flow for each page state and copies it into the widgets
 * in render(). A click on the event button either advances the flow or, while a run is waiting,
 * ends that wait. startRun hands this window to Runs as its view, and the methods below the
 * RunView marker serve that run. They hide and show the main and status windows and block in local
 * event loops until a button quits them. Every window is resized by fitWindow after its texts
 * change, so wrapped labels fit.
 */
#include "installer/app/Windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "installer/core/Ops.h"
#include "platform/widgets/ButtonKeys.h"
#include "platform/widgets/PlainText.h"

namespace kv::setup {
namespace {

// Only CR LF pairs become LF, so a lone CR stays in the text.
QString crlfToLf(QString s) { return s.replace(QLatin1String("\r\n"), QLatin1String("\n")); }

// The name is for tests and the code; what assistive technology reads is the caption.
template <typename W>
W* named(W* w, const char* name) {
    // Returns the pointer it was given, so creating, naming and storing a widget fit in one
    // expression.
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Sizes a window to what its layout needs at its width (labels that wrap included), never
// smaller than designed, and never beyond the screen.
void fitWindow(QWidget* w, QSize designed) {
    QLayout* l = w->layout();
    // Invalidating and then activating makes the layout measure the texts set just before; without
    // it the sizes of the previous texts would be used.
    l->invalidate();
    l->activate();
    // Before the window is on a screen, a 1366 by 768 screen is assumed.
    const QSize screen = w->screen() ? w->screen()->availableSize() : QSize(1366, 768);
    // Example: designed 426 wide, layout minimum 500, screen 1366 gives a width of 500.
    const int width = std::min(std::max(designed.width(), l->totalMinimumSize().width()), screen.width());
    int height = std::max(designed.height(), l->totalMinimumSize().height());
    // Wrapping labels grow taller as the width shrinks, so the height is asked for the width just
    // chosen.
    if (l->hasHeightForWidth()) height = std::max(height, l->totalHeightForWidth(width));
    // Fixed, so the user cannot resize the window; the height stays 40 px under the screen's, e.g.
    // a wanted 900 on a 768 screen becomes 728.
    w->setFixedSize(width, std::min(height, screen.height() - 40));
}

}  // namespace

// Bits 0x0F choose the buttons and bits 0xF0 the icon, so kMbYesNo | kMbIconQuestion gives Yes and
// No with a question mark. An unknown icon value shows none, and an unknown button value shows Ok
// alone.
int QtUi::messageBox(const QString& text, const QString& caption, int flags) {
    QMessageBox box;
    box.setWindowTitle(caption);
    kv::SetPlainText(box, crlfToLf(text));
    switch (flags & 0xF0) {
    case kMbIconStop: box.setIcon(QMessageBox::Critical); break;
    case kMbIconQuestion: box.setIcon(QMessageBox::Question); break;
    case kMbIconExclamation: box.setIcon(QMessageBox::Warning); break;
    case kMbIconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (flags & 0x0F) {
    case kMbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case kMbOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    // Any result other than Yes, No or Cancel is reported as kIdOk.
    switch (box.exec()) {
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    case QMessageBox::Cancel: return kIdCancel;
    default: return kIdOk;
    }
}

// The labels are placed by coordinates, not by a layout; the credits stay hidden until setCredits.
TfrmBack::TfrmBack() {
    setObjectName(QStringLiteral("frmBack"));
    setWindowTitle(QStringLiteral("Tavsetplus Version ") + QApplication::applicationVersion());
    lblBackTitle1 = named(new QLabel(this), "lblBackTitle1");
    lblBackTitle1->setStyleSheet(QStringLiteral("color: white; font-size: 32px; font-style: italic;"));
    lblBackTitle1->move(12, 12);
    lblPrgTitle1 = named(new QLabel(this), "lblPrgTitle1");
    lblPrgTitle1->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-style: italic;"));
    lblPrgTitle1->hide();
    resize(490, 298);
}

void TfrmBack::setTitle(const QString& title) {
    lblBackTitle1->setText(title);
    // The title spans the window less 12 px on each side, never narrower than 200 px: at 490 wide
    // it is 466 px.
    lblBackTitle1->resize(std::max(width() - 24, 200), 48);
}

// The label is sized to its text plus 8 px and anchored 24 px from the right and 48 px from the
// bottom: a 150×40 label in a 490×298 window becomes 158×40 at (308, 210).
void TfrmBack::setCredits(const QString& credits) {
    lblPrgTitle1->setText(crlfToLf(credits));
    lblPrgTitle1->adjustSize();
    lblPrgTitle1->resize(lblPrgTitle1->width() + 8, lblPrgTitle1->height());
    lblPrgTitle1->move(width() - lblPrgTitle1->width() - 24, height() - lblPrgTitle1->height() - 48);
    lblPrgTitle1->show();
}

// Blue at the top fades to black at the bottom over the whole height.
void TfrmBack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Qt::blue);
    g.setColorAt(1, Qt::black);
    p.fillRect(rect(), g);
}

TfrmCustomDlg::TfrmCustomDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmCustomDlg"));
    setWindowTitle(QStringLiteral("ファイル削除の確認"));
    // Customizing the hints and keeping only the title drops the frame's buttons, so an answer
    // comes from the four buttons or from Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    lblMessage = named(new QLabel(this), "lblMessage");
    lblMessage->setWordWrap(true);
    layout->addWidget(lblMessage);
    auto* row = new QHBoxLayout;
    const struct { QPushButton** button; const char* name; const char* caption; const char* answer; } buttons[] = {
        {&btnYes, "btnYes", "はい(&Y)", "Yes"}, {&btnNo, "btnNo", "いいえ(&N)", "No"},
        {&btnDelete, "btnDelete", "すべて削除(&D)", "Delete"}, {&btnSave, "btnSave", "すべて保存(&A)", "Save"}};
    for (const auto& b : buttons) {
        *b.button = named(new QPushButton(QString::fromUtf8(b.caption), this), b.name);
        const QString answer = QString::fromLatin1(b.answer);
        // The answer is captured by value for each button; a click stores it and closes the dialog
        // as accepted.
        connect(*b.button, &QPushButton::clicked, this, [this, answer] { answer_ = answer; accept(); });
        row->addWidget(*b.button);
    }
    layout->addLayout(row);
}

QString TfrmCustomDlg::ask(const QString& text) {
    // Cleared first, so a dialog closed without a button (Escape) returns an empty string rather
    // than the previous answer.
    answer_.clear();
    lblMessage->setText(crlfToLf(text));
    // Fitted after the text is set, so the wrapped message decides the height.
    fitWindow(this, QSize(426, 121));
    exec();
    return answer_;
}

TfrmStatus::TfrmStatus(Ui& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
    setObjectName(QStringLiteral("frmStatus"));
    setWindowTitle(QStringLiteral("進行状況"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(492, 298);
    auto* layout = new QVBoxLayout(this);
    auto* grp = named(new QGroupBox(QStringLiteral("メッセージ"), this), "grpMessage");
    auto* gl = new QVBoxLayout(grp);
    lblMessage = named(new QLabel(grp), "lblMessage");
    lblMessage->setWordWrap(true);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gl->addWidget(lblMessage, 1);
    layout->addWidget(grp, 1);
    fraStatus = named(new QGroupBox(QStringLiteral("進行状況"), this), "fraStatus");
    auto* sl = new QHBoxLayout(fraStatus);
    prgStatus = named(new QProgressBar(fraStatus), "prgStatus");
    prgStatus->setRange(0, 100);
    // The bar is announced by its frame's caption.
    prgStatus->setAccessibleName(fraStatus->title());
    lblStatus = named(new QLabel(QStringLiteral("0%(0/0)"), fraStatus), "lblStatus");
    sl->addWidget(prgStatus, 1);
    sl->addWidget(lblStatus);
    // The bar and its label stay hidden until showProgress makes them visible.
    fraStatus->hide();
    layout->addWidget(fraStatus);
    btnAbort = named(new QPushButton(QStringLiteral("中断(&A)"), this), "btnAbort");
    btnAbort->setEnabled(false);
    layout->addWidget(btnAbort, 0, Qt::AlignHCenter);
    connect(btnAbort, &QPushButton::clicked, this, &TfrmStatus::btnAbortClick);
}

// The frame cannot close this window; it goes away only when the run hides it.
void TfrmStatus::closeEvent(QCloseEvent* e) { e->ignore(); }

// What the button does follows the run's state, never its caption.
void TfrmStatus::btnAbortClick() {
    // During a run a click only records a confirmed abort, which the run reads through aborted();
    // the button stays enabled, so a declined question leaves the run going.
    if (mode == Mode::Run) {
        if (ui_.messageBox(QStringLiteral("ここで処理を中断すると、すでにコピー済みのファイルなどは削除されません。\r\n一度、処理を完了してから、") +
                               unSetupString + QStringLiteral("することをおすすめします。\r\n\r\n本当にここで処理を中断しますか？"),
                           QStringLiteral("中断の確認"), kMbYesNo | kMbIconQuestion) == kIdYes)
            abortConfirmed = true;
        return;
    }
    // Disabled before the callback, so a second click cannot call onNext twice for one wait; in
    // Idle mode a click only disables the button.
    btnAbort->setEnabled(false);
    if (mode == Mode::Next && onNext) onNext();
}

// The current size is the floor, so this window grows for longer messages but never shrinks back.
void TfrmStatus::fit() { fitWindow(this, size()); }

TfrmMain::TfrmMain(Session& session, Ui& ui, Restarter& restarter, TfrmBack* back)
    : s_(session), ui_(ui), restarter_(restarter), back_(back), flow_(session) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Return presses the focused button in this window and in those it opens.
    kv::UseButtonKeysEverywhere();
    resize(kDesigned);
    auto* layout = new QVBoxLayout(this);
    buildTitleAndTextPages(layout);
    buildMainPage(layout);
    buildFinalPage(layout);

    auto* buttons = new QHBoxLayout;
    btnEvent = named(new QPushButton(this), "btnEvent");
    btnEnd = named(new QPushButton(QStringLiteral("セットアップ終了(&E)"), this), "btnEnd");
    // Both buttons stay disabled until render copies the flow's state into them.
    btnEvent->setEnabled(false);
    btnEnd->setEnabled(false);
    buttons->addWidget(btnEvent);
    buttons->addWidget(btnEnd);
    layout->addLayout(buttons);
    connect(btnEvent, &QPushButton::clicked, this, &TfrmMain::btnEventClick);
    connect(btnEnd, &QPushButton::clicked, this, &TfrmMain::btnEndClick);

    // Children of this dialog, so they are deleted with it.
    frmStatus = new TfrmStatus(ui_, this);
    frmCustomDlg = new TfrmCustomDlg(this);
    // Every page stays hidden until start renders the flow's first state.
    showOnly(nullptr);
}

void TfrmMain::buildTitleAndTextPages(QVBoxLayout* layout) {
    fraTitle = named(new QGroupBox(this), "fraTitle");
    auto* tl = new QVBoxLayout(fraTitle);
    auto* a1 = named(new QLabel(QStringLiteral("汎用インストーラ"), fraTitle), "lblTitleA1");
    a1->setStyleSheet(QStringLiteral("font-style: italic;"));
    lblTitleA2 = named(new QLabel(fraTitle), "lblTitleA2");
    lblTitleA2->setStyleSheet(QStringLiteral("font-style: italic; color: blue;"));
    lblTitleMessage = named(new QLabel(fraTitle), "lblTitleMessage");
    lblTitleMessage->setWordWrap(true);
    tl->addWidget(a1);
    tl->addWidget(lblTitleA2);
    tl->addWidget(lblTitleMessage, 1);
    layout->addWidget(fraTitle, 1);

    fraReadme = named(new QGroupBox(this), "fraReadme");
    auto* rl = new QVBoxLayout(fraReadme);
    txtReadme = named(new QPlainTextEdit(fraReadme), "txtReadme");
    txtReadme->setReadOnly(true);
    chkEULARead = named(new QCheckBox(QStringLiteral("上記「使用許諾契約書」を確認のうえ、"), fraReadme), "chkEULARead");
    rl->addWidget(txtReadme, 1);
    rl->addWidget(chkEULARead);
    layout->addWidget(fraReadme, 1);
    // Only the event button is refreshed from the flow here; the rest of the page keeps what the
    // last render set.
    connect(chkEULARead, &QCheckBox::toggled, this, [this](bool on) {
        flow_.setLicenceRead(on);
        btnEvent->setEnabled(flow_.state().eventEnabled);
    });
}

void TfrmMain::buildMainPage(QVBoxLayout* layout) {
    grpMessage = named(new QGroupBox(QStringLiteral("メッセージ"), this), "grpMessage");
    auto* ml = new QVBoxLayout(grpMessage);
    lblMessage = named(new QLabel(grpMessage), "lblMessage");
    lblMessage->setWordWrap(true);
    ml->addWidget(lblMessage);
    layout->addWidget(grpMessage);
    grpSetupFolder = named(new QGroupBox(QStringLiteral("インストールフォルダ"), this), "grpSetupFolder");
    auto* fl = new QHBoxLayout(grpSetupFolder);
    txtFolder = named(new QLineEdit(grpSetupFolder), "txtFolder");
    txtFolder->setEnabled(false);
    btnRefer = named(new QPushButton(QStringLiteral("参照(&R)"), grpSetupFolder), "btnRefer");
    btnRefer->setEnabled(false);
    fl->addWidget(txtFolder, 1);
    fl->addWidget(btnRefer);
    layout->addWidget(grpSetupFolder);
    connect(txtFolder, &QLineEdit::textChanged, this, &TfrmMain::txtFolderChange);
    // The chooser opens at the current text. Cancelling returns an empty path and changes nothing,
    // and a chosen path updates the free-space title through textChanged.
    connect(btnRefer, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("セットアップフォルダを選択してください．"), txtFolder->text());
        if (!dir.isEmpty()) txtFolder->setText(AsFolder(dir));
        // Back where the keyboard was, also when the button was pressed by its Alt key.
        btnRefer->setFocus(Qt::OtherFocusReason);
    });
    grpOption = named(new QGroupBox(QStringLiteral("インストールオプション"), this), "grpOption");
    auto* ol = new QVBoxLayout(grpOption);
    chkOverWrite = named(new QCheckBox(QStringLiteral("自動的に上書きする(同名ファイルが存在した場合は、最新ファイルをコピーします。)"), grpOption), "chkOverWrite");
    // Ticked by default, but only start enables it, and only when installing with the session
    // enabled.
    chkOverWrite->setChecked(true);
    chkOverWrite->setEnabled(false);
    ol->addWidget(chkOverWrite);
    fraShortCut = named(new QGroupBox(QStringLiteral("ショートカットの作成"), grpOption), "fraShortCut");
    auto* sl = new QHBoxLayout(fraShortCut);
    chkSCutDesktop = named(new QCheckBox(QStringLiteral("デスクトップ"), fraShortCut), "chkSCutDesktop");
    chkSCutStartMenu = named(new QCheckBox(QStringLiteral("スタートメニュー"), fraShortCut), "chkSCutStartMenu");
    chkSCutStartUp = named(new QCheckBox(QStringLiteral("スタートアップ"), fraShortCut), "chkSCutStartUp");
    chkSCutSendTo = named(new QCheckBox(QStringLiteral("送る"), fraShortCut), "chkSCutSendTo");
    for (QCheckBox* b : {chkSCutDesktop, chkSCutStartMenu, chkSCutStartUp, chkSCutSendTo}) {
        b->setEnabled(false);
        sl->addWidget(b);
    }
    ol->addWidget(fraShortCut);
    lblUnSetupInfo = named(new QLabel(grpOption), "lblUnSetupInfo");
    lblUnSetupInfo->setWordWrap(true);
    // Shown only in uninstall mode.
    lblUnSetupInfo->hide();
    ol->addWidget(lblUnSetupInfo);
    layout->addWidget(grpOption);
}

void TfrmMain::buildFinalPage(QVBoxLayout* layout) {
    fraSelectType = named(new QGroupBox(this), "fraSelectType");
    auto* fsl = new QVBoxLayout(fraSelectType);
    lblSelectTypeMsg = named(new QLabel(fraSelectType), "lblSelectTypeMsg");
    lblSelectTypeMsg->setWordWrap(true);
    // Both share a parent, so they are exclusive.
    optSelectType1 = named(new QRadioButton(fraSelectType), "optSelectType1");
    optSelectType2 = named(new QRadioButton(fraSelectType), "optSelectType2");
    fsl->addWidget(lblSelectTypeMsg, 1);
    fsl->addWidget(optSelectType1);
    fsl->addWidget(optSelectType2);
    layout->addWidget(fraSelectType, 1);
}

TfrmMain::~TfrmMain() = default;

// The main page is three groups shown together and keyed by grpMessage; nullptr hides every page.
void TfrmMain::showOnly(QWidget* page) {
    const bool main = page == grpMessage;
    fraTitle->setVisible(page == fraTitle);
    fraReadme->setVisible(page == fraReadme);
    fraSelectType->setVisible(page == fraSelectType);
    grpMessage->setVisible(main);
    grpSetupFolder->setVisible(main);
    grpOption->setVisible(main);
    // Set again on each switch because render may have changed the frame's title.
    txtReadme->setAccessibleName(fraReadme->title());
    // Refitted to the designed size each time, so the window can shrink back after a larger page.
    fitWindow(this, kDesigned);
}

void TfrmMain::start() {
    lblTitleA2->setText(QStringLiteral("Tavsetplus(on ") + s_.osName + ')');
    // Copied so the status window can name the action in its abort question.
    frmStatus->unSetupString = s_.unSetupString;
    const QString title = s_.uninstallMode() ? s_.titleUnSetup : s_.titleSetup;
    setWindowTitle(title);
    if (back_) {
        back_->setTitle(title);
        back_->setCredits(s_.credits);
    }
    // With an error the widgets keep their built state, but the flow still begins and render shows
    // what it gives for that case.
    if (s_.error.isEmpty()) {
        const QString word = s_.uninstallMode() ? s_.unSetupString : s_.setupString;
        txtFolder->setText(s_.folder);
        grpOption->setTitle(word + QStringLiteral("オプション"));
        const struct { QCheckBox* box; const Choice& c; } boxes[] = {
            {chkSCutDesktop, s_.desktop}, {chkSCutStartMenu, s_.startMenu}, {chkSCutStartUp, s_.startUp}, {chkSCutSendTo, s_.sendTo}};
        for (const auto& b : boxes) {
            // A box takes the session's caption when it is non-empty, and in uninstall mode
            // always, even when it is empty.
            if (!b.c.caption.isEmpty() || s_.uninstallMode()) b.box->setText(b.c.caption);
            b.box->setChecked(b.c.ticked);
            b.box->setEnabled(b.c.enabled);
            b.box->setVisible(b.c.visible);
        }
        // The folder is enabled yet read-only, so it can be read and selected but not edited; the
        // browse button stays disabled.
        if (s_.uninstallMode()) {
            txtFolder->setEnabled(true);
            txtFolder->setReadOnly(true);
            chkOverWrite->hide();
            fraShortCut->setTitle(QStringLiteral("ファイルの追加削除"));
            lblUnSetupInfo->setText(QStringLiteral("　") + s_.unSetupString +
                                    QStringLiteral("フォルダの中で、コピーされたファイル以外に追加削除するファイルをチェック(選択)してください。"));
            lblUnSetupInfo->show();
        } else {
            txtFolder->setEnabled(s_.enabled);
            btnRefer->setEnabled(s_.enabled);
            chkOverWrite->setEnabled(s_.enabled);
        }
        // Run after the captions and the frame title above are final, since the accessible names
        // are built from them.
        nameShortcutBoxes();
        // Called directly so the title shows the free space even when setText left the text
        // unchanged and emitted nothing.
        txtFolderChange();
    }
    flow_.begin();
    render();
    if (!s_.uninstallMode() && s_.error.isEmpty()) {
        // Every check is shown in order. A refusing one moves the flow to its refused state and
        // focuses End, and the checks after it are still shown.
        for (const Session::Check& c : s_.installChecks()) {
            ui_.messageBox(c.text, c.caption, c.flags);
            if (c.refuse) {
                flow_.refuse();
                render();
                btnEnd->setFocus();
            }
        }
    }
}

void TfrmMain::render() {
    const PageState& st = flow_.state();
    lblTitleMessage->setText(crlfToLf(st.titleMessage));
    lblMessage->setText(crlfToLf(st.message));
    fraReadme->setTitle(st.frameCaption);
    txtReadme->setPlainText(st.text);
    // "ssVertical" wraps lines to the width; any other value leaves them unwrapped.
    txtReadme->setLineWrapMode(st.scrollBars == QLatin1String("ssVertical") ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    chkEULARead->setVisible(st.licence && st.licenceBox);
    btnEvent->setText(st.eventCaption);
    btnEnd->setText(st.endCaption);
    btnEvent->setEnabled(st.eventEnabled);
    btnEnd->setEnabled(st.endEnabled);
    switch (st.page) {  // last: the window fits the page with its texts
    case Page::Title: showOnly(fraTitle); break;
    case Page::Text: showOnly(fraReadme); break;
    case Page::Main: showOnly(grpMessage); break;
    case Page::None: showOnly(nullptr); break;
    }
}

void TfrmMain::nameShortcutBoxes() {
    // A screen reader announces the outer group on entering: each box says its own group too.
    for (QCheckBox* b : {chkSCutDesktop, chkSCutStartMenu, chkSCutStartUp, chkSCutSendTo})
        b->setAccessibleName(fraShortCut->title() + QStringLiteral("：") + QString(b->text()).remove(QLatin1Char('&')));
}

void TfrmMain::txtFolderChange() {
    // An empty folder measures "/", and a negative result counts as a failure.
    const qint64 free = GetFreeSpace(txtFolder->text().isEmpty() ? QStringLiteral("/") : txtFolder->text());
    const QString word = s_.uninstallMode() ? s_.unSetupString : s_.setupString;
    grpSetupFolder->setTitle(free < 0 ? word + QStringLiteral("フォルダ(空き容量：関数失敗<致命的エラー>")
                                      : word + QStringLiteral("フォルダ(空き容量：") + QLocale(QLocale::English).toString(free) + QStringLiteral("Byte)"));
    txtFolder->setAccessibleName(word + QStringLiteral("フォルダ"));
}

void TfrmMain::btnEventClick() {
    // Disabled before quitting, so a quick second click cannot quit the loop again.
    if (waiting_) {  // a run waits on its failure details or final page
        btnEvent->setEnabled(false);
        waiting_->quit();
        return;
    }
    // The run's local event loops still deliver clicks, and this flag keeps them from advancing
    // the flow or starting a second run.
    if (running_) return;
    const PageFlow::Action action = flow_.next(txtFolder->text());
    render();
    // onAction, when set, takes the place of startRun.
    if (action != PageFlow::Action::None) {
        if (onAction) onAction(action);
        else startRun(action);
    }
}

void TfrmMain::startRun(PageFlow::Action action) {
    running_ = true;
    InstallChoices c;
    // The choices are read from the widgets at the moment the run starts.
    c.folder = txtFolder->text();
    c.overwrite = chkOverWrite->isChecked();
    c.desktop = chkSCutDesktop->isChecked();
    c.startMenu = chkSCutStartMenu->isChecked();
    c.startUp = chkSCutStartUp->isChecked();
    c.sendTo = chkSCutSendTo->isChecked();
    s_.desktop.ticked = c.desktop;
    s_.startMenu.ticked = c.startMenu;
    // The run is given this window as its view.
    Runs runs(s_, *this, restarter_);
    lastOutcome = action == PageFlow::Action::Install ? runs.install(c) : runs.uninstall();
    lastIncomplete = runs.incomplete;
    running_ = false;
    frmStatus->hide();
    if (lastOutcome == RunOutcome::Aborted)
        ui_.messageBox(QStringLiteral("処理を中断しました。"), QStringLiteral("中断"), kMbIconExclamation);
    // Accepted whatever the outcome; the caller reads lastOutcome and lastIncomplete.
    accept();
}

void TfrmMain::btnEndClick() {
    // Asks only when the flow says so, and any answer but Yes keeps the dialog open.
    if (flow_.endNeedsQuestion() &&
        ui_.messageBox(s_.setupString + '/' + s_.unSetupString + QStringLiteral("は終了していません。\r\n終了してもよろしいですか？"),
                       QStringLiteral("終了確認"), kMbYesNo | kMbIconQuestion) != kIdYes)
        return;
    // QDialog::reject is called by name because this class's reject does nothing.
    QDialog::reject();
}

// Escape and closing the frame both go through reject, so both are ignored, and the End button is
// the only way out.
void TfrmMain::reject() {}

// RunView -------------------------------------------------------------------------------------

void TfrmMain::begin() {
    hide();
    // The abort flag is cleared so a confirmation from an earlier run cannot stop this one.
    frmStatus->mode = TfrmStatus::Mode::Run;
    frmStatus->btnAbort->setText(QStringLiteral("中断(&A)"));
    frmStatus->abortConfirmed = false;
    frmStatus->show();
    // End stays hidden for the rest of the run.
    btnEnd->hide();
}

void TfrmMain::showStatus(const QString& text) {
    frmStatus->lblMessage->setText(crlfToLf(text));
    frmStatus->fit();
}

void TfrmMain::showProgress(bool visible, int percent, const QString& label) {
    frmStatus->fraStatus->setVisible(visible);
    frmStatus->prgStatus->setValue(percent);
    frmStatus->lblStatus->setText(label);
    frmStatus->fit();
}

void TfrmMain::setAbortEnabled(bool enabled) { frmStatus->btnAbort->setEnabled(enabled); }

bool TfrmMain::aborted() {
    // Posted events are delivered before the flag is read.
    QCoreApplication::sendPostedEvents();
    return frmStatus->abortConfirmed;
}

// Blocks the caller while events, clicks included, are still processed.
void TfrmMain::pause(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void TfrmMain::waitForNext() {
    QEventLoop loop;
    frmStatus->mode = TfrmStatus::Mode::Next;
    frmStatus->btnAbort->setText(QStringLiteral("次へ(&N)"));
    frmStatus->btnAbort->setEnabled(true);
    frmStatus->btnAbort->setFocus();
    QApplication::beep();
    // The callback quits this loop and captures it by reference, so it is cleared below before the
    // loop goes out of scope.
    frmStatus->onNext = [&loop] { loop.quit(); };
    loop.exec();
    frmStatus->onNext = nullptr;
    frmStatus->mode = TfrmStatus::Mode::Idle;
}

void TfrmMain::waitForEvent() {
    QEventLoop loop;
    // Points at the loop only while it runs, which is how btnEventClick tells a wait from a page
    // step.
    waiting_ = &loop;
    btnEvent->setEnabled(true);
    show();
    frmStatus->hide();
    loop.exec();
    waiting_ = nullptr;
}

void TfrmMain::showDetails(const QString& caption, const QString& text) {
    fraReadme->setTitle(caption);
    txtReadme->setPlainText(crlfToLf(text));
    chkEULARead->hide();
    btnEvent->setText(QStringLiteral("続行(&C)"));
    showOnly(fraReadme);
    waitForEvent();
    hide();
    // Half a second passes with neither window shown before the status window returns.
    pause(500);
    frmStatus->show();
}

int TfrmMain::finalPage(const QString& message, const QString& option1, const QString& option2, const QString& button) {
    lblSelectTypeMsg->setText(crlfToLf(message));
    optSelectType1->setText(option1);
    optSelectType2->setText(option2);
    // With no second option it is hidden and disabled, so the result is then always 1.
    optSelectType2->setVisible(!option2.isEmpty());
    optSelectType2->setEnabled(!option2.isEmpty());
    optSelectType1->setChecked(true);
    btnEvent->setText(button);
    showOnly(fraSelectType);
    // The page starts on its choice, and Return there presses the page's button.
    optSelectType1->setFocus(Qt::OtherFocusReason);
    // Default only while waiting, so Return presses it from the radio buttons and no longer
    // afterwards.
    btnEvent->setDefault(true);
    waitForEvent();
    btnEvent->setDefault(false);
    hide();
    return optSelectType2->isChecked() ? 2 : 1;
}

// Returns "Yes", "No", "Delete" or "Save", or an empty string when the dialog is closed with
// Escape.
QString TfrmMain::askShared(const QString& text) { return frmCustomDlg->ask(text); }

}  // namespace kv::setup
