#pragma once
// The login dialog: the operator types a code and accepts; the toolbar then shows that
// operator's rights.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kp {

class FormLogin : public QWidget {
    Q_OBJECT
public:
    // Runs Form_Load: captions, the logged-out toolbar, login button shown pressed.
    explicit FormLogin(QWidget* parent = nullptr);

    void Command1_Click();

    QLineEdit* Text1;
    QPushButton* Command1;
    QLabel* Label1;

protected:
    void closeEvent(QCloseEvent* event) override;  // Form_Unload
    // Escape leaves the dialog as its toolbar button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
};

// Toolbar button 4 (and the start-up without a "P:" code) opens FormLogin.
void RegisterLogin();

}  // namespace kp
