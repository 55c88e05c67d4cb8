#pragma once
// The card-layout window: a picture of an ID card with the texts each line of the card shows.
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QGroupBox;
class QKeyEvent;
class QLabel;

namespace kp {

class FormBarCodeInfo : public QWidget {
    Q_OBJECT
public:
    explicit FormBarCodeInfo(QWidget* parent = nullptr);
    void Form_Load();
    void Command1_Click();

    QGroupBox* Frame1;
    QLabel* Picture1;
    QLineEdit *Text1, *Text2, *Text3, *Text4;
    QPlainTextEdit* Text5;
    QPushButton* Command1;

protected:
    // Escape closes the window as its close button does.
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace kp
