/*
 * The login screen is a password field with a caption and a button. Form_Load sets the captions,
 * shows the logged-out toolbar and marks button 4 pressed. Accepting stores the normalised code in
 * the session and asks for toolbar set 2; if that throws, the session ends and the error is shown.
 * Accepting or pressing Escape both clear the field and leave through FormParent when a main
 * window exists. closeEvent releases button 4 however the screen closes.
 */
#include "main/shell/FormLogin.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/data/CommonFunction.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/shell/FormParent.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Screens.h"
#include "main/shell/Style.h"
#include "main/shell/Toolbar.h"

namespace kp {

void RegisterLogin() {
    RegisterScreen(4, QStringLiteral("FormLogin"), [] { return static_cast<QWidget*>(new FormLogin); });
}

FormLogin::FormLogin(QWidget* parent)
    : QWidget(parent), Text1(new QLineEdit(this)), Command1(new QPushButton(this)),
      Label1(new QLabel(this)) {
    setObjectName(QStringLiteral("FormLogin"));
    // A title bar with only a close button; FormParent carries these flags over to the child
    // window's frame.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Text1->setObjectName(QStringLiteral("Text1"));
    Command1->setObjectName(QStringLiteral("Command1"));
    Label1->setObjectName(QStringLiteral("Label1"));
    // Typed characters show as "*".
    Text1->setEchoMode(QLineEdit::Password);
    Text1->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    Text1->setMinimumWidth(180);

    auto* row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(Text1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &FormLogin::Command1_Click);
    // Return in the field logs in just as the button does.
    connect(Text1, &QLineEdit::returnPressed, this, &FormLogin::Command1_Click);
    Form_Load();
}

void FormLogin::Form_Load() {
    Command1->setText(ButtonText(13));
    style::SetCaption(Label1, Text1, LabelText(3));
    setWindowTitle(MenuText(2));
    ToolbarSet(0);
    // Button 4 stays pressed while the screen is open; closeEvent releases it.
    if (Toolbar* t = MainToolbar()) t->setPressed(4, true);
    WriteLog(QString::fromUtf8("ログイン画面表示完了"));
    Text1->setFocus();
}

void FormLogin::Command1_Click() {
    WriteLog(QString::fromUtf8("Login_ツールバーメニュー設定開始"));
    // The code typed in any case, with blanks around it, is the same operator.
    Session().LoginCode = LoginCodeOf(Text1->text());
    try {
        ToolbarSet(2);
    } catch (const std::exception& e) {
        // The code could not be checked: nobody is logged in.
        EndSession();
        MsgError(e, this);
    }
    WriteLog(QString::fromUtf8("Login_ツールバーメニュー設定完了"));
    // Cleared whether or not the login succeeded, so no typed code stays in the field.
    Text1->clear();
    // Through the main window, its list of open screens and the button's pressed state follow the
    // close; without one the widget simply closes.
    if (FormParent* w = FormParent::Instance()) w->UnloadScreen(this);
    else close();
}

void FormLogin::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape leaves the screen; every other key, Escape with a modifier included, gets
    // the default handling.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    Text1->clear();
    if (FormParent* w = FormParent::Instance()) w->UnloadScreen(this);
    else close();
}

void FormLogin::closeEvent(QCloseEvent* event) {
    // Runs on every path out, whether by the frame, by Escape or after a login, so the button
    // never stays pressed.
    if (Toolbar* t = MainToolbar()) t->setPressed(4, false);
    event->accept();
}

}  // namespace kp
