#pragma once
// The operators and rights screen: the operator rows with the rights each holds, and adding,
// changing and deleting an operator with the departments whose data the operator may see.
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

#include "main/data/Rights.h"
#include "main/shell/UnsavedChanges.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace kp {

class FormPass : public QWidget, public UnsavedChanges {
    Q_OBJECT
public:
    // Builds the screen and runs Form_Load; a failure of the load is thrown to the opener.
    explicit FormPass(QWidget* parent = nullptr);

    // The rights position shown in each grid column 1 to 14 (index 0 unused).
    static constexpr std::array<int, 15> kColumnPosition = {
        0, Rights::LogOut, Rights::Station, Rights::Presence, Rights::Maintenance, Rights::Report,
        Rights::Notices, Rights::People, Rights::Departments, Rights::Operators, Rights::Settings,
        Rights::Labels, Rights::Purposes, Rights::Extended, Rights::Messages};

    void Form_Load();
    // A double click on a grid row: 0 the header, 1 the new-operator row, 2 onward the operators.
    // False when the user kept the fields' unsaved changes.
    bool MSFlexGrid1_DblClick(int row);
    void Text1_Change();
    void Check1_Click(int index);
    // 0 save, 1 delete.
    void Command5_Click(int index);

    // The code, the ticks or the departments differ from what the screen last showed of a row.
    bool hasUnsavedChanges() const override;
    // Saves as the save button does; false when it was refused.
    bool saveChanges() override;

    // The grid in the same row numbering (row 0 the header), for tests and the handlers.
    int GridRows() const;
    QString GridText(int row, int col) const;
    // The code of the row last chosen; unset until a row is chosen.
    const std::optional<QString>& ChosenCode() const { return chosen_; }

    QTableWidget* MSFlexGrid1;
    std::array<QCheckBox*, 20> Check1{};
    QLineEdit* Text1;
    QListWidget* List1;
    std::array<QPushButton*, 2> Command5{};
    QLabel* Label1;

private:
    bool anyDeptRight() const;
    void selectDeptsOf(const QString& code);
    Rights ticked() const;
    // What the fields showed when a row was last picked, saved or loaded.
    struct Shown {
        QString code;
        Rights rights;
        QStringList depts;
        bool operator==(const Shown&) const = default;
    };
    Shown showing() const;
    // The grid row (model numbering) of the code the fields were filled from or saved as.
    int shownRow() const;
    std::optional<QString> chosen_;
    Shown shown_;
};

}  // namespace kp
