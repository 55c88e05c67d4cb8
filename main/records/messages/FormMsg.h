#pragma once
// The personal messages screen: the list of recent and unread messages, look-up of a person by
// code, registering (or replacing) and deleting the unread message, at the size the station
// will show it.
#include <QPersistentModelIndex>
#include <QWidget>

#include "main/shell/UnsavedChanges.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kp {

class FormMsg : public QWidget, public UnsavedChanges {
    Q_OBJECT
public:
    // Builds the screen and runs Form_Load; a failure of the load is thrown to the opener.
    explicit FormMsg(QWidget* parent = nullptr);

    void Form_Load();
    void GetMsg();
    void Command3_Click();  // look up
    void Command1_Click();  // register
    void Command2_Click();  // delete
    // A double click on a grid row: 0 the header, 1 onward the messages. False when the user
    // kept the unsaved message.
    bool MSFlexGrid1_DblClick(int row);
    void Check1_Click();
    void Text2_Change();
    void Combo1_Change();

    // The message box or its font size differs from what a look-up, a picked row or a save
    // left there.
    bool hasUnsavedChanges() const override;
    // Registers as the register button does; false when it was refused.
    bool saveChanges() override;

    // The grid in that row numbering (row 0 the header).
    int GridRows() const;
    QString GridText(int row, int col) const;

    QLabel* Label2;
    QLineEdit* Text1;
    QPushButton* Command3;
    QLineEdit* Text3;
    QLabel* Label1;
    QComboBox* Combo1;
    QPlainTextEdit* Text2;
    QLabel* Label3;
    QLabel* Label4;
    QPushButton* Command1;
    QPushButton* Command2;
    QCheckBox* Check1;
    QTableWidget* MSFlexGrid1;

private:
    void clearFields();
    // "ID「ZZZ」は登録されていません。" for the typed code.
    QString notRegistered() const;
    void selectFontSize(const QString& size);
    // The look-up by its button or Return; what it puts in the message box is not typed work.
    void lookUp();
    // What is shown now is what a pick, a look-up or a save left: nothing typed over it.
    void markShown();
    QString shownMsg_, shownSize_;
    // The row the message was picked from; invalid once the list is read again.
    QPersistentModelIndex shownRow_;
};

}  // namespace kp
