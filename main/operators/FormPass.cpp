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

#include "main/data/Catalogue.h"
#include "main/data/CommonFunction.h"
#include "main/data/TextTables.h"
#include "main/shell/MsgBox.h"
#include "main/data/Settings.h"

namespace kp {
namespace {

constexpr int kColumns = 15;
// Grid widths in pixels (1,500 and 1,100 twips at 15 twips a pixel).
constexpr int kCodeWidth = 100;
constexpr int kRightWidth = 73;
// Positions whose check boxes are not shown and are always ticked.
constexpr std::array<int, 6> kHiddenPositions = {1, 2, 4, 5, 10, 16};
// Positions that need departments: presence list, stay report, notices, people.
constexpr std::array<int, 4> kDeptPositions = {7, 8, 9, 11};

QString caption(int column) {
    switch (FormPass::kColumnPosition[static_cast<size_t>(column)]) {
    case 3: return MenuText(1);
    case 6: return MenuText(3);
    case 7: return MenuText(4);
    case 17: return MenuText(4) + QStringLiteral(" ") + LabelText(197);
    case 8: return MenuText(5);
    case 9: return MenuText(6);
    case 11: return MenuText(7);
    case 12: return MenuText(8);
    case 13: return MenuText(9);
    case 14: return MenuText(10);
    case 15: return MenuText(11);
    case 18: return MenuText(13);
    case 19: return MenuText(14);
    case 20: return MenuText(15);
    default: return {};
    }
}

QString deptCode(const QString& item) { return item.section(QLatin1Char('|'), 0, 0); }

QString errorText(const std::exception& e) { return QString::fromStdString(e.what()); }

}  // namespace

FormPass::FormPass(QWidget* parent)
    : QWidget(parent), MSFlexGrid1(new QTableWidget(this)), Text1(new QLineEdit(this)),
      List1(new QListWidget(this)), Label1(new QLabel(QStringLiteral("(*)"), this)) {
    setObjectName(QStringLiteral("FormPass"));
    // A child window without title bar or close box: it opens and closes with its button.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(MenuText(9));
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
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

    auto* checks = new QGridLayout;
    int shown = 0;
    for (int i = 0; i < 20; ++i) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QStringLiteral("Check1(%1)").arg(i));
        Check1[static_cast<size_t>(i)] = box;
        const int position = i + 1;
        if (std::find(kHiddenPositions.begin(), kHiddenPositions.end(), position) != kHiddenPositions.end()) {
            box->setChecked(true);
            box->hide();
            continue;
        }
        // Position 15 shows what the chosen row holds; it cannot be changed here.
        if (position == 15) box->setEnabled(false);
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

    connect(MSFlexGrid1, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { MSFlexGrid1_DblClick(row + 1); });
    connect(MSFlexGrid1->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int) { MSFlexGrid1_DblClick(0); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    for (int i = 0; i < 20; ++i)
        connect(Check1[static_cast<size_t>(i)], &QCheckBox::toggled, this, [this, i] { Check1_Click(i); });
    connect(Command5[0], &QPushButton::clicked, this, [this] { Command5_Click(0); });
    connect(Command5[1], &QPushButton::clicked, this, [this] { Command5_Click(1); });

    List1->setEnabled(false);
    resize(kCodeWidth + (kColumns - 1) * kRightWidth + 40, 560);
    Form_Load();
}

void FormPass::Form_Load() {
    Command5[0]->setText(ButtonText(13));
    Command5[1]->setText(ButtonText(8));
    MSFlexGrid1->clear();
    MSFlexGrid1->setColumnCount(kColumns);
    MSFlexGrid1->setRowCount(1);
    QStringList headers{LabelText(3)};
    for (int c = 1; c < kColumns; ++c) {
        headers << caption(c);
        Check1[static_cast<size_t>(kColumnPosition[static_cast<size_t>(c)] - 1)]->setText(caption(c));
    }
    MSFlexGrid1->setHorizontalHeaderLabels(headers);
    MSFlexGrid1->setColumnWidth(0, kCodeWidth);
    for (int c = 1; c < kColumns; ++c) MSFlexGrid1->setColumnWidth(c, kRightWidth);
    MSFlexGrid1->setItem(0, 0, new QTableWidgetItem(LabelText(38)));

    for (const Settings::Row& row : Settings::Load().group(QStringLiteral("SYSTEM"))) {
        if (row.key2 == QLatin1String("PASSWORD")) {
            // The administrator's operator row always holds every right.
            Db().execute(GetSQL(StmtSetUserRights, Value(row.value1), Value(QString(20, QLatin1Char('1')))));
        } else if (row.key2 == QLatin1String("USER")) {
            const int r = MSFlexGrid1->rowCount();
            MSFlexGrid1->setRowCount(r + 1);
            MSFlexGrid1->setItem(r, 0, new QTableWidgetItem(row.value1));
            const QString& rights = row.value2;
            for (int c = 1; c < kColumns; ++c) {
                const int p = kColumnPosition[static_cast<size_t>(c)];
                if (p <= rights.size() && rights[p - 1] == QLatin1Char('1'))
                    MSFlexGrid1->setItem(r, c, new QTableWidgetItem(LabelText(198)));
            }
        }
    }

    // Read again: the walk above may have changed the administrator's row.
    List1->clear();
    const Settings again = Settings::Load();
    for (const auto& [code, name] : again.depts()) List1->addItem(code + QStringLiteral("|") + name);
    List1->setEnabled(anyDeptRight());
}

int FormPass::GridRows() const { return MSFlexGrid1->rowCount() + 1; }

QString FormPass::GridText(int row, int col) const {
    if (row == 0) {
        const QTableWidgetItem* h = MSFlexGrid1->horizontalHeaderItem(col);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem* item = MSFlexGrid1->item(row - 1, col);
    return item ? item->text() : QString();
}

bool FormPass::anyDeptRight() const {
    for (int p : kDeptPositions)
        if (Check1[static_cast<size_t>(p - 1)]->isChecked()) return true;
    return false;
}

void FormPass::selectDeptsOf(const QString& code) {
    for (const Settings::Row& row : Settings::Load().group(QStringLiteral("DEPT"))) {
        if (row.key2 != code) continue;
        const QString& dept = row.value1;
        for (int k = 0; k < List1->count(); ++k)
            if (deptCode(List1->item(k)->text()) == dept) List1->item(k)->setSelected(true);
    }
}

void FormPass::MSFlexGrid1_DblClick(int row) {
    // Failures here are passed over: the handler goes on with its next step.
    Text1->clear();
    if (row > 0 && row < GridRows()) {
        bool admin = false;
        try {
            const Rows r = Db().query(GetSQL(StmtAdminPassword));
            const QString code = r.empty() ? QString() : r.text(0, 0);
            admin = code.toUpper() == GridText(row, 0);
        } catch (const std::exception&) {
        }
        if (admin) {
            MsgBox(MsgText(29), MsgButtons::Ok, this);
            return;
        }
        Text1->setText(GridText(row, 0));
        for (int c = 1; c < kColumns; ++c)
            Check1[static_cast<size_t>(kColumnPosition[static_cast<size_t>(c)] - 1)]->setChecked(
                GridText(row, c) == LabelText(198));
    }
    chosen_ = Text1->text().toUpper();
}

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
    if (!anyDeptRight()) {
        List1->setEnabled(false);
        List1->clearSelection();
        return;
    }
    List1->setEnabled(true);
    selectDeptsOf(Text1->text().toUpper());
}

QString FormPass::rightsString() const {
    QString s;
    for (const QCheckBox* box : Check1) s += box->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

void FormPass::Command5_Click(int index) {
    try {
        const QString rights = rightsString();
        const QString code = Text1->text().toUpper();
        const QString marker = LabelText(38).toUpper();
        if (!chosen_ || chosen_->isEmpty()) {
            // Nothing chosen: there is no operator to act on.
            MsgBox(MsgText(0), MsgButtons::Ok, this);
            return;
        }
        if (*chosen_ == marker) {
            if (index == 1) {
                // A new operator cannot be deleted.
                MsgBox(MsgText(31), MsgButtons::Ok, this);
                return;
            }
            if (code == marker) return;
            if (code.isEmpty()) {
                MsgBox(MsgText(0), MsgButtons::Ok, this);
                return;
            }
            if (!Db().query(GetSQL(StmtFindUserCode, Value(code))).empty()) {
                MsgBox(MsgText(11), MsgButtons::Ok, this);
                return;
            }
            Db().execute(GetSQL(StmtInsertUser, Value(code), Value(rights)));
        } else {
            if (code != *chosen_) {
                // The login code of an operator cannot be changed here.
                MsgBox(MsgText(29), MsgButtons::Ok, this);
                return;
            }
            if (index == 1) {
                if (MsgBox(code + QStringLiteral(" ") + MsgText(13), MsgButtons::YesNo, this) ==
                    QMessageBox::Yes) {
                    Db().execute(GetSQL(StmtDeleteUser, Value(code)));
                    Form_Load();
                    MsgBox(MsgText(14), MsgButtons::Ok, this);
                }
                return;
            }
            Db().execute(GetSQL(StmtSetUserRights, Value(code), Value(rights)));
        }
        Db().execute(GetSQL(StmtDeleteUserDepts, Value(code)));
        if (List1->isEnabled()) {
            for (int k = 0; k < List1->count(); ++k)
                if (List1->item(k)->isSelected())
                    Db().execute(GetSQL(StmtInsertUserDept, Value(code), Value(deptCode(List1->item(k)->text()))));
        }
        MsgBox(MsgText(12), MsgButtons::Ok, this);
        Form_Load();
    } catch (const std::exception& e) {
        MsgBox(MsgText(30) + QStringLiteral("\r\n") + errorText(e), MsgButtons::Ok, this);
    }
}

}  // namespace kp
