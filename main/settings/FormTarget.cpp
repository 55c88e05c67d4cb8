/*
 * Builds the visit-purpose screen: a grid of kPurposes code labels, each with a name box, a
 * two-option style frame and an update button. Form_Load sets the captions from the text tables,
 * keeps the stored Settings in loaded_ and shows TargetSettings' view of them. Any edit enables
 * the button. The save hands typed() and loaded_ to TargetSettings::Save and lets ShowFrameSave
 * report the result, running Form_Load again where that applies. Unsaved changes are found by
 * comparing what is typed against loaded_, not by the button's state.
 */
#include "main/settings/FormTarget.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "main/data/Database.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "main/settings/FrameSave.h"
#include "main/shell/MsgBox.h"

namespace kp {

FormTarget::FormTarget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormTarget"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(MenuText(13));
    auto* grid = new QGridLayout(this);
    Label1 = new QLabel(QStringLiteral("No"), this);
    Label2 = new QLabel(QStringLiteral("名称"), this);
    Label4 = new QLabel(QStringLiteral("No"), this);
    Label3 = new QLabel(QStringLiteral("名称"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4->setObjectName(QStringLiteral("Label4"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(Label4, 0, 2);
    grid->addWidget(Label3, 0, 3);
    for (int i = 0; i < kPurposes; ++i) {
        auto* code = new QLabel(TargetSettings::Code(i), this);
        code->setObjectName(QStringLiteral("TargetCode(%1)").arg(i));
        auto* name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("TargetName(%1)").arg(i));
        name->setAccessibleName(code->text());
        code->setBuddy(name);
        // Twenty rows per column pair, below the header row 0: i = 0 goes to row 1, column 0; i =
        // 19 to row 20, column 0; i = 20 to row 1, column 2; i = 39 to row 20, column 2. Row 21 is
        // left for the style frame and the button.
        const int row = 1 + i % 20, col = i < 20 ? 0 : 2;
        grid->addWidget(code, row, col);
        grid->addWidget(name, row, col + 1);
        TargetCode[size_t(i)] = code;
        TargetName[size_t(i)] = name;
    }
    Frame1 = new QGroupBox(QStringLiteral("入力時のスタイル"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* options = new QHBoxLayout(Frame1);
    // The group ids 0 and 1 are the style values that typed() and Form_Load use.
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        Option1[size_t(i)] = new QRadioButton(i == 0 ? QStringLiteral("テキスト") : QStringLiteral("ボタン"), Frame1);
        Option1[size_t(i)]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        group->addButton(Option1[size_t(i)], i);
        options->addWidget(Option1[size_t(i)]);
    }
    Command1 = new QPushButton(QStringLiteral("更新"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    grid->addWidget(Frame1, 21, 0, 1, 3);
    grid->addWidget(Command1, 21, 3, Qt::AlignRight);

    // Form_Load fills these boxes and so fires textChanged; it disables the button again only at
    // its end, so a fresh load never counts as an edit.
    for (QLineEdit* name : TargetName)
        connect(name, &QLineEdit::textChanged, Command1, [this] { Command1->setEnabled(true); });
    for (QRadioButton* o : Option1)
        connect(o, &QRadioButton::toggled, Command1, [this] { Command1->setEnabled(true); });
    connect(Command1, &QPushButton::clicked, this, &FormTarget::Command1_Click);
    Form_Load();
}

void FormTarget::Form_Load() {
    Command1->setText(ButtonText(13));
    Label1->setText(LabelText(35));
    Label2->setText(LabelText(34));
    Frame1->setTitle(LabelText(192));
    Option1[0]->setText(LabelText(191));
    Option1[1]->setText(LabelText(193));
    // Kept so the save writes only what differs from it.
    loaded_ = Settings::Load();
    const TargetState t = TargetSettings::FromSettings(loaded_);
    for (int i = 0; i < kPurposes; ++i) {
        // Read as the purpose of its number, not as a bare number.
        TargetName[size_t(i)]->setAccessibleName(Label2->text() + QLatin1Char(' ') + TargetCode[size_t(i)]->text());
        TargetName[size_t(i)]->setText(t.names[size_t(i)]);
    }
    // A style of -1 checks neither option.
    if (t.style >= 0) Option1[size_t(t.style)]->setChecked(true);
    // Must come after the texts and the option are set, whose signals have just enabled the
    // button.
    Command1->setEnabled(false);
}

void FormTarget::Command1_Click() { save(); }

TargetState FormTarget::typed() const {
    TargetState t;
    for (int i = 0; i < kPurposes; ++i) t.names[size_t(i)] = TargetName[size_t(i)]->text();
    // -1 when neither option is checked, which matches what Form_Load shows for an unset style.
    t.style = Option1[0]->isChecked() ? 0 : Option1[1]->isChecked() ? 1 : -1;
    return t;
}

bool FormTarget::save() {
    // On a save, or on a refusal for another program's change, ShowFrameSave runs Form_Load, which
    // shows what is stored now and disables the button.
    const bool saved = ShowFrameSave(TargetSettings::Save(Db(), typed(), loaded_), this, [this] { Form_Load(); });
    // Any other refusal leaves the button enabled, so the same input can be sent again.
    if (saved) Command1->setEnabled(false);
    return saved;
}

// The screen shows what it was loaded from; a save loads it again.
bool FormTarget::hasUnsavedChanges() const { return TargetSettings::Changed(typed(), loaded_); }

// A save refused for another program's change shows that program's names: the screen stays open.
bool FormTarget::saveChanges() { return save() && !hasUnsavedChanges(); }

}  // namespace kp
