/*
 * Asks how a person leaves and gives "001" or "002", through the FormCMethod dialog when the
 * setting asks for it and through a yes/no box otherwise. FormCMethod accepts only those two exact
 * texts; anything else is reported, cleared and asked again.
 */
#include "main/station/Leave.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "main/data/Catalogue.h"
#include "main/data/CommonFunction.h"
#include "main/data/TextTables.h"
#include "main/shell/MsgBox.h"
#include "main/data/Settings.h"

namespace kp {

bool PrepareCMethod(Database& db) { return Settings::Load(db).cMethod(); }

std::optional<QString> SelectCMethod(QWidget* parent) {
    // One dialog is kept across calls; it is built and loaded only when none exists or it was
    // destroyed, so `parent` matters only then.
    static QPointer<FormCMethod> dialog;
    if (PrepareCMethod(Db())) {
        if (!dialog) {
            dialog = new FormCMethod(parent);
            dialog->Form_Load();
        }
        if (!dialog->showModal()) return std::nullopt;
        return dialog->LeaveMethod;
    }
    // Esc answers neither: the pass records nothing, as on the purpose question.
    const int answer = MsgBox(ReplaceAll(MsgText(37), QStringLiteral("|"), QStringLiteral("\r\n")),
                              MsgButtons::YesNoOrNeither, parent);
    // Yes gives "001", No gives "002".
    if (answer == QMessageBox::Yes) return QStringLiteral("001");
    if (answer == QMessageBox::No) return QStringLiteral("002");
    return std::nullopt;
}

FormCMethod::FormCMethod(QWidget* parent) : StationDialog(parent) {
    setObjectName(QStringLiteral("FormCMethod"));
    const CodeEntry c = buildCodeEntry(20);
    Label1 = c.label;
    Text1 = c.text;
    Command1 = c.button;
    connect(Command1, &QPushButton::clicked, this, &FormCMethod::Command1_Click);
    installKeyPreview();
}

void FormCMethod::Form_Load() {
    Label1->setText(ReplaceAll(LabelText(254), QStringLiteral("|"), QStringLiteral("\n")));
    Text1->clear();
    Command1->setText(ButtonText(13));
    Text1->setFocus();
}

void FormCMethod::Command1_Click() {
    const QString typed = Text1->text();
    // Exact comparison: "1" or " 001" is refused.
    if (typed != QLatin1String("001") && typed != QLatin1String("002")) {
        MsgBox(MsgText(31), MsgButtons::Ok, this);
        Text1->clear();
        Text1->setFocus();
        return;
    }
    LeaveMethod = typed;
    // Cleared before accepting, so the reused dialog opens empty next time.
    Text1->clear();
    accept();
}

}  // namespace kp
