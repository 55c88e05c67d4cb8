#pragma once
// The visit purpose of an entry: taken silently when one purpose is named, asked by a typed code
// (FormMokuteki) or by forty buttons (FormTargetButton) when several are.
#include <QString>
#include <array>
#include <optional>

#include "main/data/Value.h"
#include "main/data/VisitPurpose.h"
#include "main/station/StationDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kp {

// PrepareTarget, then the dialog it asks for, modally: the purpose, or nullopt when the person
// cancelled.
std::optional<Value> SelectTarget(Database& db, QWidget* parent);

// The code dialog: a five-digit code typed into Text1.
class FormMokuteki : public StationDialog {
    Q_OBJECT
public:
    explicit FormMokuteki(QWidget* parent = nullptr);
    void Form_Load();
    void Command1_Click();

    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1;
    Value SelectedTarget;  // the answer once accepted
};

// The button dialog: one button per purpose code, four columns of ten.
class FormTargetButton : public StationDialog {
    Q_OBJECT
public:
    explicit FormTargetButton(QWidget* parent = nullptr);
    // Names the buttons of the purposes (PurposeRows); a purpose without a name is disabled.
    void Form_Load(const std::vector<PurposeRow>& purposes);
    void Command1_Click(int index);

    std::array<QPushButton*, 40> Command1{};
    Value SelectedTarget;  // the answer once accepted
};

}  // namespace kp
