/*
 * Builds the stay import frame and runs its two buttons: browse fills the path box, and import
 * passes the path and both check boxes to InOutImport on Db() under a progress window, then shows
 * each outcome message in turn. The import button starts disabled until the path or either check
 * box first changes.
 */
#include "main/register/InOutImportFrame.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "main/data/TextTables.h"
#include "main/register/ImportProgress.h"
#include "main/register/InOutImport.h"
#include "main/shell/MsgBox.h"

namespace kp {

namespace {
// Sets the object name and returns the widget, so each member is created and named in one
// expression.
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}
}  // namespace

InOutImportFrame::InOutImportFrame(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("Frame2"));
    Text3 = named(new QLineEdit(this), "Text3");
    Command6 = named(new QPushButton(QStringLiteral("…"), this), "Command6");
    Check2 = named(new QCheckBox(LabelText(176), this), "Check2");
    Check3 = named(new QCheckBox(LabelText(177), this), "Check3");
    Command2 = named(new QPushButton(ButtonText(0), this), "Command2");
    // All three are buttons, so the cast holds; each is announced by its own caption.
    for (QWidget* w : std::initializer_list<QWidget*>{Check2, Check3, Command2})
        w->setAccessibleName(static_cast<QAbstractButton*>(w)->text());
    // The caption is only "…", so the accessible name is set separately.
    Command6->setAccessibleName(QStringLiteral("参照"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(Text3, 0, 0);
    grid->addWidget(Command6, 0, 1);
    grid->addWidget(Check2, 1, 0);
    grid->addWidget(Check3, 2, 0);
    grid->addWidget(Command2, 2, 1);
    Command2->setEnabled(false);
    // Nothing here disables it again, so an emptied path leaves it enabled; Command2_Click then
    // ignores the click.
    const auto enable = [this] { Command2->setEnabled(true); };
    connect(Text3, &QLineEdit::textChanged, this, enable);
    connect(Check2, &QCheckBox::toggled, this, enable);
    connect(Check3, &QCheckBox::toggled, this, enable);
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void InOutImportFrame::Command6_Click() {
    // Cancelling empties the box.
    Text3->setText(QFileDialog::getOpenFileName(this, {}, Text3->text(), CsvFileFilter()));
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
