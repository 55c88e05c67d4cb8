/*
 * Builds the operators screen and moves data between its grid, its fields and OperatorRules.
 * Form_Load fills the grid with the stored operators, one column for each right in
 * kColumnPosition, and fills the department list. A double click copies a row's code and ticks
 * into the fields and records the code as chosen_. Changes to the code field and to the check
 * boxes both reselect the operator's stored departments, and the list is enabled only while the
 * ticked rights list by department. The buttons pass chosen_, the field and the ticks to
 * OperatorRules and reload after a save or a delete; shown_ holds the field state that counts as
 * saved for the unsaved-changes check.
 */
#include "main/operators/FormPass.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "main/data/Database.h"
#include "main/data/ListEntry.h"
#include "main/data/TextTables.h"
#include "main/operators/OperatorRules.h"
#include "main/shell/GridKeys.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Style.h"

namespace kp {
namespace {

// The code column plus 14 rights columns, matching the 15 entries of kColumnPosition.
constexpr int kColumns = 15;
// Grid widths in twips.
constexpr int kCodeWidth = 1500;
constexpr int kRightWidth = 1100;
// Positions whose check boxes are not shown and are always ticked (1, 5 and 16 grant nothing).
constexpr std::array<int, 6> kHiddenPositions = {1, Rights::EndProgram, Rights::LogIn, 5, Rights::Button10, 16};

// Maps a grid column to its right's caption through kColumnPosition; column 0 and any unmapped
// position get an empty text. The Maintenance caption is the Presence menu text followed by a
// label.
QString caption(int column) {
    switch (FormPass::kColumnPosition[static_cast<size_t>(column)]) {
    case Rights::LogOut: return MenuText(1);
    case Rights::Station: return MenuText(3);
    case Rights::Presence: return MenuText(4);
    case Rights::Maintenance: return MenuText(4) + QStringLiteral(" ") + LabelText(197);
    case Rights::Report: return MenuText(5);
    case Rights::Notices: return MenuText(6);
    case Rights::People: return MenuText(7);
    case Rights::Departments: return MenuText(8);
    case Rights::Operators: return MenuText(9);
    case Rights::Settings: return MenuText(10);
    case Rights::Labels: return MenuText(11);
    case Rights::Purposes: return MenuText(13);
    case Rights::Extended: return MenuText(14);
    case Rights::Messages: return MenuText(15);
    default: return {};
    }
}

}  // namespace

FormPass::FormPass(QWidget* parent)
    : QWidget(parent), MSFlexGrid1(new QTableWidget(this)), Text1(new QLineEdit(this)),
      List1(new QListWidget(this)), Label1(new QLabel(QStringLiteral("(*)"), this)) {
    setObjectName(QStringLiteral("FormPass"));
    // A child window without title bar or close box: it opens and closes with its button.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(MenuText(9));
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setAccessibleName(windowTitle() + QStringLiteral("一覧"));
    Text1->setObjectName(QStringLiteral("Text1"));
    List1->setObjectName(QStringLiteral("List1"));
    Label1->setObjectName(QStringLiteral("Label1"));

    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->setMinimumHeight(200);
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    List1->setMinimumWidth(200);

    // There are twenty boxes, one for each rights position, with box i holding position i + 1. The
    // hidden boxes are created too, so that ticked() can read every position, and the visible ones
    // fill five per row.
    auto* checks = new QGridLayout;
    int shown = 0;
    for (int i = 0; i < 20; ++i) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("Check1(%1)").arg(i));
        Check1[static_cast<size_t>(i)] = box;
        const int position = i + 1;
        if (std::find(kHiddenPositions.begin(), kHiddenPositions.end(), position) != kHiddenPositions.end()) {
            // The box is ticked before the toggled connections below are made, so no handler runs,
            // and ticked() grants this position whatever the user does.
            box->setChecked(true);
            box->hide();
            continue;
        }
        // The label texts' right shows what the chosen row holds; it cannot be changed here.
        if (position == Rights::Labels) box->setEnabled(false);
        // shown counts only the visible boxes; for example, the sixth visible box goes to row 1,
        // column 0.
        checks->addWidget(box, shown / 5, shown % 5);
        ++shown;
    }
    for (int i = 0; i < 2; ++i) {
        Command5[static_cast<size_t>(i)] = new QPushButton(this);
        Command5[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Command5(%1)").arg(i));
    }

    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(Text1, 1);
    codeRow->addWidget(Label1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command5[0]);
    buttons->addWidget(Command5[1]);
    auto* left = new QVBoxLayout;
    left->addLayout(codeRow);
    left->addLayout(checks);
    left->addStretch(1);
    left->addLayout(buttons);
    auto* lower = new QHBoxLayout;
    lower->addLayout(left, 1);
    lower->addWidget(List1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MSFlexGrid1, 1);
    layout->addLayout(lower);

    // A handler row is the model row plus one, because handler row 0 is the header; a header
    // double click passes 0, which only clears the fields.
    connect(MSFlexGrid1, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { MSFlexGrid1_DblClick(row + 1); });
    connect(MSFlexGrid1->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int) { MSFlexGrid1_DblClick(0); });
    // The same handler serves rows picked by keys, with the row shifted by one in the same way.
    PickRowsByKeysOrStay(MSFlexGrid1, [this](int row) { return MSFlexGrid1_DblClick(row + 1); }, {Text1});
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    for (int i = 0; i < 20; ++i)
        connect(Check1[static_cast<size_t>(i)], &QCheckBox::toggled, this, [this, i] { Check1_Click(i); });
    connect(Command5[0], &QPushButton::clicked, this, [this] { Command5_Click(0); });
    connect(Command5[1], &QPushButton::clicked, this, [this] { Command5_Click(1); });

    // Tab runs down the left column, the code and the rights, then to the departments beside
    // them and the buttons below.
    setTabOrder(Check1[19], List1);
    setTabOrder(List1, Command5[0]);
    setTabOrder(Command5[0], Command5[1]);

    Text1->setAccessibleName(LabelText(3));
    // Told from the right of the same caption: the departments the operator looks after.
    List1->setAccessibleName(QString::fromUtf8("担当") + MenuText(8));
    // Form_Load, called below, sets the list's actual state from the loaded ticks.
    List1->setEnabled(false);
    // The width holds the code column and 14 rights columns, converted from twips, plus 40 pixels.
    resize(style::Twips(kCodeWidth + (kColumns - 1) * kRightWidth, this) + 40, 560);
    Form_Load();
}

void FormPass::Form_Load() {
    Command5[0]->setText(ButtonText(13));
    Command5[1]->setText(ButtonText(8));
    // clear() also removes the header labels, so they are set again below once the column count is
    // fixed.
    MSFlexGrid1->clear();
    MSFlexGrid1->setColumnCount(kColumns);
    MSFlexGrid1->setRowCount(1);
    QStringList headers{LabelText(3)};
    for (int c = 1; c < kColumns; ++c) {
        headers << caption(c);
        // Each column's check box is found by its rights position (box index = position - 1), so a
        // box's caption and its grid column always name the same right.
        QCheckBox* box = Check1[static_cast<size_t>(kColumnPosition[static_cast<size_t>(c)] - 1)];
        box->setText(caption(c));
        // The caption is the toolbar button's, read there as a check box too: this one is a right.
        box->setAccessibleName(QString::fromUtf8("%1の権限").arg(caption(c)));
    }
    MSFlexGrid1->setHorizontalHeaderLabels(headers);
    MSFlexGrid1->setColumnWidth(0, style::Twips(kCodeWidth, this));
    for (int c = 1; c < kColumns; ++c) MSFlexGrid1->setColumnWidth(c, style::Twips(kRightWidth, this));
    style::WidenToHeaders(MSFlexGrid1);
    // Model row 0 is the new-operator row and holds only the marker; the operators follow from
    // model row 1, which the double-click handler sees as row 2.
    MSFlexGrid1->setItem(0, 0, new QTableWidgetItem(OperatorRules::NewMarker()));

    // Load reads the operator list before it rewrites the administrator's stored rights, so the
    // grid shows the rights as they were read.
    OperatorRules rules(Db());
    for (const OperatorRules::Operator& op : rules.Load()) {
        const int r = MSFlexGrid1->rowCount();
        MSFlexGrid1->setRowCount(r + 1);
        MSFlexGrid1->setItem(r, 0, new QTableWidgetItem(op.code));
        for (int c = 1; c < kColumns; ++c) {
            // A granted right shows a mark text in its cell; a right not granted leaves the cell
            // without an item, which GridText reads as an empty string.
            if (op.rights.granted(kColumnPosition[static_cast<size_t>(c)]))
                MSFlexGrid1->setItem(r, c, new QTableWidgetItem(LabelText(198)));
        }
    }

    List1->clear();
    for (const OperatorRules::Department& d : rules.Departments()) List1->addItem(ListEntry(d.code, d.name));
    List1->setEnabled(anyDeptRight());
    // A reload follows a save or a delete: what the fields hold is no longer unsaved.
    shown_ = showing();
}

// Selected departments are collected in list order by their full entry text, so selecting the same
// departments in another order still counts as no change.
FormPass::Shown FormPass::showing() const {
    QStringList depts;
    for (int k = 0; k < List1->count(); ++k)
        if (List1->item(k)->isSelected()) depts << List1->item(k)->text();
    return {Text1->text(), ticked(), depts};
}

bool FormPass::hasUnsavedChanges() const { return !(showing() == shown_); }

// Success is judged from the fields afterwards: a refused save leaves them different from shown_,
// while a successful one reloads through Form_Load, which resets shown_.
bool FormPass::saveChanges() {
    Command5_Click(0);
    return !hasUnsavedChanges();
}

// This is one more than the model's rows, because row 0 is the header; for example, the
// new-operator row and two operators give 4.
int FormPass::GridRows() const { return MSFlexGrid1->rowCount() + 1; }

QString FormPass::GridText(int row, int col) const {
    if (row == 0) {
        const QTableWidgetItem* h = MSFlexGrid1->horizontalHeaderItem(col);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem* item = MSFlexGrid1->item(row - 1, col);
    return item ? item->text() : QString();
}

bool FormPass::anyDeptRight() const { return ticked().listsByDepartment(); }

// This only adds selections, so callers clear or keep the current selection themselves; entries
// are matched on the code part of their list text.
void FormPass::selectDeptsOf(const QString& code) {
    for (const QString& dept : OperatorRules(Db()).DepartmentsOf(code))
        for (int k = 0; k < List1->count(); ++k)
            if (ListEntryCode(List1->item(k)->text()) == dept) List1->item(k)->setSelected(true);
}

// The code is matched against the grid ignoring case; an empty code, as after a header double
// click, gives -1.
int FormPass::shownRow() const {
    if (shown_.code.isEmpty()) return -1;
    for (int r = 0; r < MSFlexGrid1->rowCount(); ++r)
        if (GridText(r + 1, 0).compare(shown_.code, Qt::CaseInsensitive) == 0) return r;
    return -1;
}

bool FormPass::MSFlexGrid1_DblClick(int row) {
    // MayReplaceTyped is given the row the fields came from; when it returns false, the fields are
    // left as they are.
    if (!MayReplaceTyped(this, MSFlexGrid1, shownRow())) return false;
    // Failures here are passed over: the handler goes on with its next step.
    Text1->clear();
    // Row 0 (the header) or a row out of range only clears the field, which makes chosen_ empty,
    // so a save then answers NothingChosen.
    if (row > 0 && row < GridRows()) {
        bool admin = false;
        try {
            admin = OperatorRules(Db()).IsAdministrator(GridText(row, 0));
        } catch (const std::exception&) {
        }
        // The administrator's row is not loaded into the fields. shown_ is reset so that the
        // cleared field does not count as an unsaved change.
        if (admin) {
            shown_ = showing();
            MsgBox(MsgText(29), MsgButtons::Ok, this);
            return true;
        }
        // setText fires Text1_Change, which selects the departments for the old ticks; each tick
        // set below then fires Check1_Click, which adds or clears departments for the new ticks.
        Text1->setText(GridText(row, 0));
        for (int c = 1; c < kColumns; ++c)
            Check1[static_cast<size_t>(kColumnPosition[static_cast<size_t>(c)] - 1)]->setChecked(
                GridText(row, c) == LabelText(198));
    }
    // Upper-cased because OperatorRules compares it with the stored code and with the upper-cased
    // marker; for row 1 it becomes the marker itself.
    chosen_ = Text1->text().toUpper();
    shown_ = showing();
    return true;
}

// Every change to the code drops the selection and shows the typed code's stored departments, so a
// partly typed code selects none unless it matches an operator.
void FormPass::Text1_Change() {
    List1->clearSelection();
    if (!anyDeptRight()) {
        List1->setEnabled(false);
        return;
    }
    List1->setEnabled(true);
    selectDeptsOf(Text1->text().toUpper());
}

void FormPass::Check1_Click(int) {
    // When the ticks stop listing by department, the selection is cleared along with the list;
    // otherwise the stored departments are added to whatever is already selected.
    if (!anyDeptRight()) {
        List1->setEnabled(false);
        List1->clearSelection();
        return;
    }
    List1->setEnabled(true);
    selectDeptsOf(Text1->text().toUpper());
}

Rights FormPass::ticked() const {
    Rights r;
    // All kPositions boxes are read, the hidden ones included; box p - 1 holds position p.
    for (int p = 1; p <= Rights::kPositions; ++p) r.grant(p, Check1[static_cast<size_t>(p - 1)]->isChecked());
    return r;
}

void FormPass::Command5_Click(int index) {
    try {
        OperatorRules rules(Db());
        const QString code = Text1->text().toUpper();
        OperatorRules::Answer answer;
        if (index == 1) {
            // CheckDelete compares chosen_ with the field, so a code typed over the chosen one
            // answers CodeChanged before any question is asked.
            answer = rules.CheckDelete(chosen_, code);
            if (answer == OperatorRules::Answer::AskDelete) {
                if (MsgBox(code + QStringLiteral(" ") + MsgText(13), MsgButtons::YesNo, this) != QMessageBox::Yes)
                    return;
                // The operator stays chosen: a further click is told that they were deleted.
                answer = rules.Delete(code);
            }
        } else {
            QStringList depts;
            // A disabled list passes no departments, which matches Save keeping departments only
            // when the rights list by department.
            if (List1->isEnabled())
                for (int k = 0; k < List1->count(); ++k)
                    if (List1->item(k)->isSelected()) depts << ListEntryCode(List1->item(k)->text());
            answer = rules.Save(chosen_, code, ticked(), depts);
        }
        // A delete reloads before its message and a save after it, and either reload resets
        // shown_; refusals show their text without reloading.
        if (answer == OperatorRules::Answer::Deleted) Form_Load();
        if (const QString text = OperatorRules::AnswerText(answer, code); !text.isEmpty())
            MsgBox(text, MsgButtons::Ok, this);
        if (answer == OperatorRules::Answer::Saved) Form_Load();
    } catch (const std::exception& e) {
        MsgError(e, this);
    }
}

}  // namespace kp
