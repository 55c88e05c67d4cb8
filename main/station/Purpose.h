#pragma once
// The visit purpose of an entry: taken silently when one purpose is named, asked by a typed code
// (FormMokuteki) or by forty buttons (FormTargetButton) when several are.
#include <QString>
#include <array>
#include <optional>

#include "main/station/StationDialog.h"
#include "main/data/Value.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kp {

class Database;

// "00001" to "00040" exactly: the codes a purpose can have.
bool IsPurposeCode(const QString& code);

enum class PurposeAsk { None, ByCode, ByButton };
// Reads the TARGET rows (statement 8): `selected` = "00001" when no purpose is named, the name
// when one is; says by TARGET/STYLE which dialog decides when several are named.
// Rows whose code is not a purpose code are skipped.
PurposeAsk PrepareTarget(Database& db, Value& selected);
// PrepareTarget, then the dialog it asks for, modally: the purpose, or nullopt when the person
// cancelled.
std::optional<Value> SelectTarget(QWidget* parent);
// value1 of TARGET/code as stored (a null stays null); an empty value when there is no row.
Value GetTargetName(Database& db, const QString& code);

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
    void Form_Load();
    void Command1_Click(int index);

    std::array<QPushButton*, 40> Command1{};
    Value SelectedTarget;  // the answer once accepted
};

}  // namespace kp
