/*
 * Builds the departments screen and keeps its grid in step with the Departments rules object.
 * Form_Load fills the grid from rules_.List() beneath a marker row. A double click copies a row
 * into the two fields and records its code in picked_. The update button passes picked_ and both
 * fields to rules_.Update, which asks its yes/no questions through a callback. shown_ holds what
 * the last pick wrote, so typed changes can be told apart and offered for saving through
 * UnsavedChanges.
 */
#include "main/register/FormDept.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "main/data/Database.h"
#include "main/data/TextTables.h"
#include "main/shell/GridKeys.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Style.h"

namespace kp {

FormDept::FormDept(QWidget* parent)
    : QWidget(parent), Label1(new QLabel(this)), Label2(new QLabel(this)), Text1(new QLineEdit(this)),
      Text2(new QLineEdit(this)), MSFlexGrid1(new QTableWidget(this)),
      Command2(new QPushButton(QString::fromUtf8("更新"), this)), rules_(Db()) {
    setObjectName(QStringLiteral("FormDept"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(MenuText(8));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Text1->setObjectName(QStringLiteral("Text1"));
    Text2->setObjectName(QStringLiteral("Text2"));
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setAccessibleName(windowTitle() + QStringLiteral("一覧"));
    Command2->setObjectName(QStringLiteral("Command2"));
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSFlexGrid1->verticalHeader()->hide();

    auto* layout = new QGridLayout(this);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(Text1, 0, 1);
    layout->addWidget(Label2, 1, 0);
    layout->addWidget(Text2, 1, 1);
    layout->addWidget(Command2, 1, 2);
    layout->addWidget(MSFlexGrid1, 2, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    // Tab runs as the screen reads: the fields, their 更新 beside them, then the list below.
    setTabOrder(Text1, Text2);
    setTabOrder(Text2, Command2);
    setTabOrder(Command2, MSFlexGrid1);

    // Grid rows count the header as 0, so table row r is grid row r + 1; a double click on the
    // header itself is row 0.
    connect(MSFlexGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { MSFlexGrid1_DblClick(row + 1); });
    connect(MSFlexGrid1->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int) { MSFlexGrid1_DblClick(0); });
    // Rows picked by keys arrive as table rows too and are shifted the same way.
    PickRowsByKeys(MSFlexGrid1, [this](int row) { MSFlexGrid1_DblClick(row + 1); }, {Text1, Text2});
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    resize(style::Twips(10800, this), style::Twips(7000, this));
    Form_Load();
}

void FormDept::Form_Load() {
    Command2->setText(ButtonText(13));
    style::SetCaption(Label1, Text1, LabelText(1));
    // The name field's caption is the toolbar button's text too: it is read as the name it holds.
    style::SetSpokenCaption(Label2, Text2, LabelText(2), LabelText(2) + QString::fromUtf8("名"));
    // Drawing is off while rows are added one by one. It is turned back on after the catch, so a
    // failing List() still leaves the grid drawn with the rows added so far.
    MSFlexGrid1->setUpdatesEnabled(false);
    MSFlexGrid1->clear();
    MSFlexGrid1->setColumnCount(2);
    MSFlexGrid1->setRowCount(1);
    MSFlexGrid1->setHorizontalHeaderLabels({LabelText(1), LabelText(2)});
    // Table row 0 (grid row 1) is the marker row with an empty name; double-clicking it puts the
    // marker text into Text1 and leaves Text2 empty.
    MSFlexGrid1->setItem(0, 0, new QTableWidgetItem(LabelText(38)));
    MSFlexGrid1->setItem(0, 1, new QTableWidgetItem(QString()));
    MSFlexGrid1->setColumnWidth(0, style::Twips(2000, this));
    MSFlexGrid1->setColumnWidth(1, style::Twips(8300, this));
    try {
        for (const auto& [code, name] : rules_.List()) {
            const int r = MSFlexGrid1->rowCount();
            MSFlexGrid1->setRowCount(r + 1);
            MSFlexGrid1->setItem(r, 0, new QTableWidgetItem(code));
            MSFlexGrid1->setItem(r, 1, new QTableWidgetItem(name));
        }
    } catch (const std::exception& e) {
        MsgError(e, this);
    }
    MSFlexGrid1->setUpdatesEnabled(true);
}

// The header counts as row 0: a table of 3 rows gives 4.
int FormDept::GridRows() const { return MSFlexGrid1->rowCount() + 1; }

QString FormDept::GridText(int row, int col) const {
    // A missing item reads as empty text, so an unknown cell gives "".
    const QTableWidgetItem* item = row == 0 ? MSFlexGrid1->horizontalHeaderItem(col) : MSFlexGrid1->item(row - 1, col);
    return item ? item->text() : QString();
}

void FormDept::MSFlexGrid1_DblClick(int row) {
    // picked_ is set even when the question below is answered No; for row 0 it becomes the first
    // header's text.
    picked_ = GridText(row, 0);
    // What the clerk typed is replaced only at their word; kept, it is taken for the picked row.
    if (hasUnsavedChanges() &&
        MsgBox(QString::fromUtf8("入力中の%1と%2を、選んだ行の内容に置き換えますか？\r\n"
                                 "（「いいえ」は入力した内容のまま、この行を選びます）")
                   .arg(LabelText(1), LabelText(2)),
               MsgButtons::YesNo, this) != QMessageBox::Yes)
        return;
    shown_ = {picked_, GridText(row, 1)};
    Text1->setText(shown_.first);
    Text2->setText(shown_.second);
}

bool FormDept::hasUnsavedChanges() const {
    return Text1->text() != shown_.first || Text2->text() != shown_.second;
}

bool FormDept::saveChanges() {
    Command2_Click();
    // Returns true after a successful update, because the fields and shown_ are then both emptied.
    // After a refused or failed update, the typed text still differs.
    return !hasUnsavedChanges();
}

void FormDept::Command2_Click() {
    try {
        const Outcome o = rules_.Update(picked_, Text1->text(), Text2->text(), [this](const QString& question) {
            return MsgBox(question, MsgButtons::YesNo, this) == QMessageBox::Yes;
        });
        for (const QString& text : o.messages) MsgBox(text, MsgButtons::Ok, this);
        // On a refused update the messages have been shown and the fields stay as typed, ready to
        // be corrected.
        if (!o.done) return;
        Text1->clear();
        Text2->clear();
        shown_ = {};
        // The list is reloaded so the change shows at once; picked_ keeps its last code.
        Form_Load();
    } catch (const std::exception& e) {
        MsgError(e, this);
    }
}

}  // namespace kp
