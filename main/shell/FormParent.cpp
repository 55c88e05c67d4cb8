#include "main/shell/FormParent.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "main/data/Catalogue.h"
#include "main/shell/CmdExec.h"
#include "main/data/CommonFunction.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Screens.h"
#include "main/shell/ToolbarIcons.h"
#include "main/shell/UnsavedChanges.h"
#include "main/data/Settings.h"
#include "platform/widgets/ButtonKeys.h"

namespace kp {
namespace {

FormParent*& instance() {
    static FormParent* w = nullptr;
    return w;
}

}  // namespace

FormParent::FormParent(QWidget* parent)
    : QMainWindow(parent), mdi_(new QMdiArea(this)), bar_(new QToolBar(this)), toolbar_(this) {
    setObjectName(QStringLiteral("FormParent"));
    instance() = this;
    setCentralWidget(mdi_);
    // The inner area scrolls to whatever part of a child window lies outside it.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    bar_->setObjectName(QStringLiteral("Toolbar1"));
    bar_->setMovable(false);
    bar_->setFloatable(false);
    bar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar_->setIconSize(QSize(32, 32));
    bar_->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, bar_);
    for (int p = 1; p <= Toolbar::kButtons; ++p) {
        QAction* a = nullptr;
        if (Toolbar::IsFunctionButton(p)) {
            a = bar_->addAction(ToolbarIcon(p), QString());
            a->setCheckable(true);
            // Every change of the checked state that the toolbar did not make itself is a click:
            // a mouse click, a key, or assistive technology toggling the button.
            connect(a, &QAction::toggled, this, [this, p] {
                if (!syncing_) Toolbar1_ButtonClick(p);
            });
        } else {
            // Positions without a caption or a function only space the buttons.
            a = bar_->addSeparator();
        }
        a->setObjectName(QStringLiteral("Button%1").arg(p));
        actions_[static_cast<size_t>(p)] = a;
        toolbar_.setEnabled(p, true);
    }
    // The toolbar is the program's only menu: its buttons take the focus by Tab, in their order,
    // and each opens by its own key.
    kv::UseButtonKeysEverywhere();
    for (int p = 1; p <= Toolbar::kButtons; ++p) {
        if (!Toolbar::IsFunctionButton(p)) continue;
        QAction* a = actions_[static_cast<size_t>(p)];
        a->setShortcut(QKeySequence(Toolbar::ShortcutText(p)));
        a->setShortcutContext(Qt::WindowShortcut);
        if (QWidget* b = bar_->widgetForAction(a)) b->setFocusPolicy(Qt::TabFocus);
    }
    // Tab runs round the open screen alone; F6 moves between the toolbar and the screen, as
    // between the panes of a window on the desktop.
    auto* panes = new QAction(this);
    panes->setObjectName(QStringLiteral("SwitchPane"));
    panes->setShortcuts({QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)});
    panes->setShortcutContext(Qt::WindowShortcut);
    addAction(panes);
    connect(panes, &QAction::triggered, this, &FormParent::SwitchPane);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now) return;
        if (bar_->isAncestorOf(now)) lastOnBar_ = now;
        else if (mdi_->isAncestorOf(now)) lastInScreen_ = now;
    });

    for (int i = 1; i <= 3; ++i) {
        panels_[static_cast<size_t>(i)] = new QLabel(this);
        panels_[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Panel%1").arg(i));
        panels_[static_cast<size_t>(i)]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels_[static_cast<size_t>(i)]->setMinimumWidth(i == 1 ? 0 : 160);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(panels_[1], 1);
    statusBar()->addPermanentWidget(panels_[2]);
    statusBar()->addPermanentWidget(panels_[3]);
    ToolbarChanged();
}

FormParent::~FormParent() {
    toolbar_.setHost(nullptr);
    // Child windows still in the area die with it, after this object is gone: none may call back.
    // One may no longer be listed by button (being closed) while it is still in the area.
    for (const auto& [b, sub] : open_) disconnect(sub, nullptr, this, nullptr);
    for (QMdiSubWindow* sub : findChildren<QMdiSubWindow*>()) disconnect(sub, nullptr, this, nullptr);
    if (instance() == this) instance() = nullptr;
}

FormParent* FormParent::Instance() { return instance(); }

void FormParent::MDIForm_Load() {
    LoadLabelIni();
    WriteLog(QString::fromUtf8("iniファイルよりラベル配列取得完了"));
    setWindowTitle(AppNameText(0));
    SetStatusText(3, AppNameText(1));
    for (int p = 1; p <= Toolbar::kButtons; ++p) {
        const int entry = Toolbar::CaptionEntry(p);
        if (entry < 0) continue;
        QAction* a = actions_[static_cast<size_t>(p)];
        a->setText(MenuText(entry));
        a->setToolTip(QStringLiteral("%1 (%2)").arg(MenuText(entry), a->shortcut().toString(QKeySequence::NativeText)));
    }
    WriteLog(QString::fromUtf8("ツールバーCaptionセット完了"));

    CmdExecObject() = CreateCmdExec();
    CmdExecObject()->Begin();

    // The title bar offers no system menu and no minimize, maximize or close button; the frame
    // stays sizable. The program ends through the toolbar only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    const Settings s = Settings::Load();
    setWindowTitle(AppNameText(0) + QStringLiteral(" R593 ") + s.name2());
    WriteLog(QString::fromUtf8("タイトル設定完了"));

    if (!Session().LoginCode.isEmpty()) {
        toolbar_.Set(2);
        WriteLog(QString::fromUtf8("スタートアップログイン指定あり"));
    } else {
        ShowScreen(4);
        WriteLog(QString::fromUtf8("ログイン画面表示完了"));
    }
}

void FormParent::Toolbar1_ButtonClick(int position) {
    toolbar_.ButtonClick(position);
    ToolbarChanged();
}

void FormParent::SetStatusText(int panel, const QString& text) {
    if (panel < 1 || panel > 3) return;
    panels_[static_cast<size_t>(panel)]->setText(text);
    if (panel == 2) emit presentCountChanged(text);
}

QString FormParent::StatusText(int panel) const {
    if (panel < 1 || panel > 3) return {};
    return panels_[static_cast<size_t>(panel)]->text();
}

QWidget* FormParent::Screen(int button) const {
    const auto it = open_.find(button);
    if (it == open_.end() || !it->second) return nullptr;
    return it->second->widget();
}

QWidget* FormParent::ShowScreen(int button) {
    const auto it = open_.find(button);
    if (it != open_.end() && it->second) {
        it->second->show();
        mdi_->setActiveSubWindow(it->second);
        return it->second->widget();
    }
    const ScreenFactory make = ScreenFactoryFor(button);
    if (!make) return nullptr;
    const QString className = ScreenClassName(button);
    QWidget* screen = nullptr;
    try {
        screen = make();
    } catch (const std::exception& e) {
        MsgError(e, this);
        return nullptr;
    }
    if (!screen) return nullptr;
    if (screen->objectName().isEmpty()) screen->setObjectName(className);
    addScreen(button, screen);
    return screen;
}

QMdiSubWindow* FormParent::addScreen(int button, QWidget* screen) {
    const Qt::WindowFlags own = screen->windowFlags();
    const QSize wanted = screen->testAttribute(Qt::WA_Resized) ? screen->size() : screen->sizeHint();
    auto* sub = new QMdiSubWindow;
    sub->setObjectName(screen->objectName() + QStringLiteral("Window"));
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWidget(screen);
    if (own.testFlag(Qt::FramelessWindowHint)) {
        sub->setWindowFlags(Qt::FramelessWindowHint);
    } else if (own.testFlag(Qt::CustomizeWindowHint)) {
        // The screen chose the buttons of its title bar.
        sub->setWindowFlags(own & (Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    }
    sub->setWindowTitle(screen->windowTitle());
    sub->installEventFilter(this);
    mdi_->addSubWindow(sub);
    open_[button] = sub;
    // A child window closed by its own frame or by its screen releases the screen's button.
    connect(sub, &QObject::destroyed, this, [this, sub, button] {
        for (auto it = open_.begin(); it != open_.end(); ++it) {
            if (it->second == sub) {
                const int b = it->first;
                open_.erase(it);
                toolbar_.setPressed(b, false);
                break;
            }
        }
        // Once the area has settled: with no screen left the keyboard stays in the toolbar.
        QTimer::singleShot(0, this, [this, button] { focusToolbarWhenIdle(button); });
    });
    // The title bar and frame come on top of the screen's own size.
    const QSize frame = sub->sizeHint() - screen->sizeHint();
    if (wanted.isValid() && frame.isValid()) sub->resize(roomFor(screen, wanted, frame) + frame);
    else sub->adjustSize();
    sub->show();
    mdi_->setActiveSubWindow(sub);
    return sub;
}

void FormParent::focusToolbarWhenIdle(int button) {
    // Qt hands the focus of a closed window to the next control in the chain (the first toolbar
    // button, the end of the program): it goes where the clerk can go on instead.
    if (ending_ || !childWindows().isEmpty()) return;
    if (QWidget* target = toolbarButtonFor(button)) target->setFocus(Qt::OtherFocusReason);
}

QWidget* FormParent::toolbarButtonFor(int preferred) const {
    QWidget* target = nullptr;
    for (int p : {preferred, 4}) {
        if (!Toolbar::IsFunctionButton(p) || !actions_[static_cast<size_t>(p)]->isEnabled()) continue;
        target = bar_->widgetForAction(actions_[static_cast<size_t>(p)]);
        if (target) break;
    }
    for (int p = 1; !target && p <= Toolbar::kButtons; ++p)
        if (Toolbar::IsFunctionButton(p) && actions_[static_cast<size_t>(p)]->isEnabled())
            target = bar_->widgetForAction(actions_[static_cast<size_t>(p)]);
    return target;
}

namespace {

bool TakesTab(const QWidget* w) {
    return w && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus);
}

// `last` when it is a control of `pane` that can have the keyboard now, else the pane's first Tab
// stop.
QWidget* LastStopIn(QWidget* pane, QWidget* last) {
    if (TakesTab(last) && pane->isAncestorOf(last)) return last;
    for (QWidget* w = pane->nextInFocusChain(); w && w != pane; w = w->nextInFocusChain())
        if (TakesTab(w) && pane->isAncestorOf(w)) return w;
    return nullptr;
}

}  // namespace

void FormParent::SwitchPane() {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    if (!sub) sub = mdi_->currentSubWindow();
    QWidget* screen = sub && !sub->isHidden() ? sub->widget() : nullptr;
    const QWidget* now = QApplication::focusWidget();
    QWidget* target = nullptr;
    if (screen && !(now && screen->isAncestorOf(now))) target = LastStopIn(screen, lastInScreen_);
    if (!target) {
        target = LastStopIn(bar_, lastOnBar_);
        if (!target) target = toolbarButtonFor(4);
    }
    if (target) target->setFocus(Qt::ShortcutFocusReason);
}

// A screen whose layout lets it shrink takes no more than the area's room, but never less than its
// layout needs; the area scrolls to the rest.
QSize FormParent::roomFor(const QWidget* screen, QSize wanted, QSize frame) const {
    if (!screen->layout() || !mdi_->isVisible()) return wanted;
    return wanted.boundedTo(mdi_->maximumViewportSize() - frame).expandedTo(screen->minimumSizeHint());
}

void FormParent::ShowMaximised() {
    if (const QScreen* display = screen()) setGeometry(display->availableGeometry());
    showMaximized();
}

int FormParent::buttonOf(QMdiSubWindow* sub) const {
    for (const auto& [b, s] : open_)
        if (s == sub) return b;
    return 0;
}

void FormParent::forget(QMdiSubWindow* sub) {
    for (auto it = open_.begin(); it != open_.end();) {
        if (it->second == sub) it = open_.erase(it);
        else ++it;
    }
}

bool FormParent::closeSub(QMdiSubWindow* sub) {
    if (!sub) return true;
    const int button = buttonOf(sub);
    forget(sub);
    if (!sub->close()) {
        // The screen refused to unload; it stays open.
        if (button) open_[button] = sub;
        return false;
    }
    mdi_->removeSubWindow(sub);
    return true;
}

bool FormParent::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && !ending_) {
        auto* sub = qobject_cast<QMdiSubWindow*>(watched);
        if (sub && !MayClose(sub->widget())) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FormParent::UnloadScreen(QWidget* screen) {
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        if (sub->widget() != screen) continue;
        const int button = buttonOf(sub);
        closeSub(sub);
        if (button && !Screen(button)) toolbar_.setPressed(button, false);
        return;
    }
}

QList<QMdiSubWindow*> FormParent::childWindows() const {
    QList<QMdiSubWindow*> list;
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (!sub->isHidden()) list << sub;
    return list;
}

void FormParent::OpenScreen(int button) {
    if (!ShowScreen(button)) toolbar_.setPressed(button, false);
}

void FormParent::CloseScreen(int button) {
    const auto it = open_.find(button);
    if (it == open_.end()) return;
    closeSub(it->second);
}

bool FormParent::CloseActiveScreen() {
    QMdiSubWindow* sub = mdi_->activeSubWindow();
    if (!sub) sub = mdi_->currentSubWindow();
    return !sub || sub->isHidden() || closeSub(sub);
}

bool FormParent::CloseAllScreens() {
    for (QMdiSubWindow* sub : childWindows())
        if (!closeSub(sub)) return false;
    return true;
}

void FormParent::EndProgram() {
    ending_ = true;
    QCoreApplication::exit(0);
}

void FormParent::ShowMessage(const QString& text) { MsgBox(text, MsgButtons::Ok, this); }

void FormParent::closeEvent(QCloseEvent* event) {
    if (ending_) {
        event->accept();
        return;
    }
    // Only the end sequence ends the program; a close request is a press of the End button.
    if (toolbar_.enabled(2)) Toolbar1_ButtonClick(2);
    else ShowMessage(QString::fromUtf8("終了する権限がありません。終了の権限を持つ担当者でログインしてから閉じてください。"));
    event->setAccepted(ending_);
}

void FormParent::ToolbarChanged() {
    const QScopedValueRollback<bool> guard(syncing_, true);
    for (int p = 1; p <= Toolbar::kButtons; ++p) {
        QAction* a = actions_[static_cast<size_t>(p)];
        if (!a) continue;
        a->setEnabled(toolbar_.enabled(p));
        if (a->isCheckable()) a->setChecked(toolbar_.pressed(p));
    }
}

}  // namespace kp
