#include "main/settings/InOutImportFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "main/data/TextTables.h"
#include "main/settings/InOutImport.h"
#include "main/settings/Pickers.h"
#include "main/shell/ImportProgress.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Style.h"

namespace kp {

namespace {
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}
}  // namespace

InOutImportFrame::InOutImportFrame(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("Frame2"));
    Label3 = named(new QLabel(this), "Label3");
    Text3 = named(new QLineEdit(this), "Text3");
    Command6 = named(new QPushButton(QStringLiteral("…"), this), "Command6");
    Check2 = named(new QCheckBox(this), "Check2");
    Check3 = named(new QCheckBox(this), "Check3");
    Command2 = named(new QPushButton(this), "Command2");
    Command6->setAccessibleName(QStringLiteral("参照"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(Text3, 0, 1);
    grid->addWidget(Command6, 0, 2);
    grid->addWidget(Check2, 1, 0, 1, 2);
    grid->addWidget(Check3, 2, 0, 1, 2);
    grid->addWidget(Command2, 2, 2);
    grid->setColumnStretch(1, 1);
    LoadCaptions();
    Command2->setEnabled(false);
    const auto enable = [this] { Command2->setEnabled(true); };
    connect(Text3, &QLineEdit::textChanged, this, enable);
    connect(Check2, &QCheckBox::toggled, this, enable);
    connect(Check3, &QCheckBox::toggled, this, enable);
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void InOutImportFrame::LoadCaptions() {
    setTitle(LabelText(239));
    style::SetCaption(Label3, Text3, LabelText(240));
    Check2->setText(LabelText(241));
    Check3->setText(LabelText(242));
    Command2->setText(ButtonText(0));
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{Check2, Check3, Command2})
        b->setAccessibleName(b->text());
}

void InOutImportFrame::Command6_Click() {
    // Cancelling empties the box.
    Text3->setText(PickFile(CsvFileFilter(), Text3->text(), this));
}

void InOutImportFrame::Command2_Click() {
    if (Text3->text().isEmpty()) return;
    Outcome o;
    {
        ImportProgress progress(this, QStringLiteral("取り込んでいます"));
        o = InOutImport(Db()).Import(Text3->text(), Check2->isChecked(), Check3->isChecked(), progress.callback());
    }
    for (const QString& text : o.messages) MsgBox(text, MsgButtons::Ok, this);
}

}  // namespace kp
