#pragma once
// The presence list: who was on site at a month, day, hour or minute, or is now; with the
// maintenance right also the hand corrections of stays and the mass exit. The window shows and
// forwards; the rules are in Presence.
#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <stdexcept>

#include "main/records/presence/Presence.h"
#include "main/shell/UnsavedChanges.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressDialog;
class QPushButton;
class QTableView;

namespace kp {

class InOutMailer;
class PresenceModel;

class FormZaiseki : public QWidget, public UnsavedChanges, private PresenceView {
    Q_OBJECT
public:
    // Builds the screen and runs Form_Load. `mail` replaces the notice mail (tests); null sends
    // the real notices.
    explicit FormZaiseki(QWidget* parent = nullptr, InOutMailer* mail = nullptr);
    ~FormZaiseki() override;

    void Form_Load();
    void Command2_Click();          // search
    void Command3_Click(int index); // 0 clear/now toggle; 1, 2 present time into the in/out box
    void Command1_Click();          // new-record mode
    void MSFlexGrid1_DblClick(int row);  // row 1 is the first data row
    void Text1_LostFocus(int index);
    void Command5_Click();          // register
    void Command4_Click();          // mass exit

    // The grid in the grid's numbering: row 0 the header.
    int GridRows() const;
    QString GridText(int row, int col) const;
    bool NewRecord() const { return newRecord_; }
    bool MailMode() const { return setup_.mailMode; }

    // The maintenance fields differ from the stay they last showed (picked, new or registered).
    bool hasUnsavedChanges() const override;
    // Registers them as the register button does.
    bool saveChanges() override;

    std::array<QLineEdit*, 4> Text1{};  // 0 year, 2 in time, 3 out time
    QLineEdit* Text2;  // month
    QLineEdit* Text3;  // day
    QLineEdit* Text4;  // hour
    QLineEdit* Text5;  // minute
    QLineEdit* Text6;  // place of the stay (never editable)
    QLineEdit* Text7;  // points of the stay
    std::array<QLabel*, 8> Label1{};
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QPushButton* Command1;
    QPushButton* Command2;
    std::array<QPushButton*, 3> Command3{};
    QPushButton* Command4;
    QPushButton* Command5;
    QComboBox* Combo1;
    QComboBox* Combo2;
    QComboBox* Combo3;
    QListWidget* List1;
    QTableView* MSFlexGrid1;
    QGroupBox* Frame1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSearch();
    void buildGrid();
    void buildMaintenance();
    void layOut();
    void connectHandlers();

    bool Ask(const QString& text) override;
    void Show(const QString& text) override;
    void Progress(int done, int total) override;
    void showFailure(const std::exception& e);  // entry 30 and the reason

    DateBoxes boxes() const;
    void setBoxes(const DateBoxes& b);
    Depts searchDepts() const;
    void fillPurposes(const QString& select);
    void clearFrame();
    QStringList maintenanceFields() const;
    // The fields as shown now are the ones to compare with (after a pick, new record or register).
    void setShown();
    // The double click's pick; false when the row was not shown (nothing to pick, or the typed
    // fields were kept at the user's word).
    bool pickRow(int row);
    RegisterEnd registerFrame();

    std::unique_ptr<InOutMailer> ownMail_;
    std::unique_ptr<Presence> presence_;
    PresenceModel* model_;
    PresenceSetup setup_;
    Depts visible_;
    bool newRecord_ = false;
    QString loadedIn_, loadedOut_;
    QString loadedPurpose_;  // the purpose shown for the stay picked from the grid
    QStringList shown_;  // the maintenance fields as last shown
    QStringList pointsTimes_;  // the in and out times the points box was last shown or computed for
    QProgressDialog* progress_ = nullptr;
};

}  // namespace kp
