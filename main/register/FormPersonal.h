#pragma once
// The people register screen: search by ID, name and departments, the grid of people, and the
// edit frame that registers, changes and deletes one person. The rules live in PeopleRegister;
// this widget shows and forwards, the CSV frames to PeopleCsv.
#include <QString>
#include <QWidget>
#include <optional>

#include "main/register/CardButton.h"
#include "main/register/PeopleRegister.h"
#include "main/shell/UnsavedChanges.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kp {

class FrozenGrid;
class PeopleGridModel;
class FormBarCodeInfo;

class FormPersonal : public QWidget, public UnsavedChanges {
    Q_OBJECT
public:
    // Builds the screen and runs Form_Load; a failure of the load is thrown to the opener.
    explicit FormPersonal(QWidget* parent = nullptr);
    ~FormPersonal() override;

    void Form_Load();
    void Command2_Click();
    // A double click on grid row `row`: 0 the header, 1 the marker row, 2 onward the people; a
    // row past the end is an empty place. False when the user kept the fields' unsaved changes.
    bool MSFlexGrid1_DblClick(int row);
    void SetEditEnabled(bool flag);
    void Check1_Click();
    void Text1_Change();
    void Text2_Change();
    void Command10_Click();
    // The card button's work on these people (the grid's rows): the site's names read from the
    // settings, a progress window unless CardDeps counts, and the outcome shown.
    CardSheetResult MakeCards(const std::vector<CardPerson>& people);
    void Command11_Click();
    void Command7_Click();
    void Command8_Click();
    void Command1_Click();
    void Command4_Click();
    void Command6_Click();  // browse for the file to import
    void Command3_Click();  // import
    void Command9_Click();  // browse for the file to export to
    void Command5_Click();  // export the listed people

    // The grid in the same row numbering (row 0 the header).
    int GridRows() const;
    QString GridText(int row, int col) const;
    bool PersonalNewRecord() const { return newRecord_; }
    // The person's fields hold changes since the person was picked or saved; saving is 登録.
    bool hasUnsavedChanges() const override;
    bool saveChanges() override;

    // Search frame
    QGroupBox* Frame1;
    QLineEdit* ID_Key;
    QPushButton* Command4;
    QLineEdit* Name_Key;
    QListWidget* List1;
    QPushButton* Command2;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    FrozenGrid* MSFlexGrid1;
    // Edit frame
    QGroupBox* Frame3;
    QLineEdit *T1, *T2, *T3, *T4, *T5, *T7, *T8, *T9, *T11, *T12, *T13, *T14, *T15, *T16, *T17;
    QLineEdit* Text3;
    QPushButton* Command1;
    QGroupBox* Frame2;
    QRadioButton *Option1, *Option2;
    QComboBox* Combo1;
    QCheckBox* Check1;
    QCheckBox* bora;
    QPushButton *Command7, *Command8;
    QLabel *Label12, *Label10, *Label8, *Label7, *Label11, *Label9, *Label6, *Label13, *Label19, *Label18,
        *Label17, *Label15, *Label20, *Label16, *Label22, *Label23;
    // Import and export frames
    QGroupBox* Frame4;
    QLineEdit* Text1;
    QPushButton* Command6;
    QCheckBox *Check3, *Check2;
    QPushButton* Command3;
    QGroupBox* Frame5;
    QLineEdit* Text2;
    QPushButton *Command9, *Command5;
    // ID cards
    QPushButton* Command10;
    QToolButton* Command11;
    // What the card button builds with; tests put stand-ins for the barcode maker and the
    // desktop here.
    CardButtonDeps CardDeps;

private:
    QLineEdit* line(const char* name);
    QLabel* label(const char* name);
    QPushButton* button(const char* name, const char* caption);
    void buildSearch();
    void buildEdit();
    QLayout* buildFiles();  // the CSV frames and the card buttons, beside the edit frame
    void connectHandlers();
    void ShowSelectedPerson(int row);
    PersonFields fields() const;
    void showFields(const PersonFields& f);
    void clearFields();
    void tell(const Outcome& o);
    void failed(const std::exception& e);
    QStringList headers() const;
    QStringList editState() const;
    // The model row of the person (or the marker row of a new one) the fields were filled from.
    int shownRow() const;

    PeopleRegister register_;
    PeopleGridModel* model_;
    FormBarCodeInfo* info_ = nullptr;
    bool newRecord_ = true;
    std::optional<QStringList> shown_;  // the fields as picked or last saved
};

}  // namespace kp
