#pragma once
// Step-out during a stay: the leave-method question (and, from LeaveTime.h, the absence minutes
// of a stay).
#include <QString>
#include <optional>

#include "main/data/Value.h"
#include "main/station/LeaveTime.h"
#include "main/station/StationDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kp {

class Database;

// Whether SYSTEM/CMETHOD is exactly "1" (ask with FormCMethod) rather than with a yes/no box
// (statement 8).
bool PrepareCMethod(Database& db);
// The question: "001" leave for good, "002" step out; nullopt when the person cancelled
// FormCMethod or the yes/no box (Esc). Statement failures are thrown to the caller.
std::optional<QString> SelectCMethod(QWidget* parent);

// The leave-method dialog: "001" or "002" typed into Text1.
class FormCMethod : public StationDialog {
    Q_OBJECT
public:
    explicit FormCMethod(QWidget* parent = nullptr);
    void Form_Load();
    void Command1_Click();

    QLabel* Label1;
    QLineEdit* Text1;
    QPushButton* Command1;
    QString LeaveMethod = QStringLiteral("001");  // the answer once accepted
};

}  // namespace kp
