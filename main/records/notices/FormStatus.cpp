/*
 * Shows the progress of one bulk mail run as a grid with one row per chosen person (name and
 * address), in the order they were chosen. Begin replaces the rows and locks the window. MarkRow
 * colours a row with the sent or failed colour, and the two read-only swatches under the grid show
 * what each colour means. Finish unlocks it. The window can be closed with its button or Esc, and
 * it emits closed() only when a close is actually accepted.
 */
#include "main/records/notices/FormStatus.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "main/data/TextTables.h"
#include "main/shell/Style.h"

namespace kp {

// Qt::Window makes this a window of its own although it has a parent.
FormStatus::FormStatus(QWidget* parent)
    : QWidget(parent, Qt::Window), MSFlexGrid1(new QTableWidget(this)), Label1(new QLabel(this)),
      Text1(new QLineEdit(this)), Label4(new QLabel(this)), Text2(new QLineEdit(this)),
      Command1(new QPushButton(this)) {
    setObjectName(QStringLiteral("FormStatus"));
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1->setObjectName(QStringLiteral("Text1"));
    Label4->setObjectName(QStringLiteral("Label4"));
    Text2->setObjectName(QStringLiteral("Text2"));
    Command1->setObjectName(QStringLiteral("Command1"));
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    MSFlexGrid1->verticalHeader()->hide();
    // Tab leaves the grid for the close button; the arrow keys move within it.
    MSFlexGrid1->setTabKeyNavigation(false);
    // The swatches only show a colour.
    for (QLineEdit* swatch : {Text1, Text2}) {
        swatch->setReadOnly(true);
        swatch->setFocusPolicy(Qt::NoFocus);
        swatch->setFixedWidth(style::Twips(400, this));
    }
    auto* layout = new QGridLayout(this);
    layout->addWidget(MSFlexGrid1, 0, 0, 1, 5);
    layout->addWidget(Text1, 1, 0);
    layout->addWidget(Label1, 1, 1);
    layout->addWidget(Text2, 1, 2);
    layout->addWidget(Label4, 1, 3);
    layout->addWidget(Command1, 1, 4);
    layout->setColumnStretch(3, 1);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    Form_Load();
    resize(style::Twips(7600, this), style::Twips(5200, this));
}

void FormStatus::Form_Load() {
    setWindowTitle(LabelText(230));
    MSFlexGrid1->setAccessibleName(windowTitle() + QStringLiteral("一覧"));
    MSFlexGrid1->setColumnCount(2);
    // Until the first run the grid has a single empty row.
    MSFlexGrid1->setRowCount(1);
    MSFlexGrid1->setHorizontalHeaderLabels({LabelText(14), LabelText(5)});
    MSFlexGrid1->setColumnWidth(0, style::Twips(2000, this));
    MSFlexGrid1->setColumnWidth(1, style::Twips(5000, this));
    // A box paints its inside with the base colour; the window colour alone only tints its frame.
    for (auto [swatch, colour] : {std::pair{Text1, kSentColour}, {Text2, kFailedColour}}) {
        style::SetBackground(swatch, style::ColourFromNumber(colour));
        QPalette p = swatch->palette();
        p.setColor(QPalette::Base, style::ColourFromNumber(colour));
        swatch->setPalette(p);
    }
    Label1->setText(LabelText(231));
    Label4->setText(LabelText(232));
    Text1->setAccessibleName(LabelText(231));
    Text2->setAccessibleName(LabelText(232));
    Command1->setText(ButtonText(15));
    // The close button stays disabled until a run finishes.
    Command1->setEnabled(false);
}

void FormStatus::Command1_Click() { close(); }

void FormStatus::Begin(const std::vector<std::pair<QString, QString>>& rows) {
    // running_ makes closeEvent refuse to close until Finish. The rows of any previous run are
    // replaced.
    running_ = true;
    Command1->setEnabled(false);
    MSFlexGrid1->clearContents();
    MSFlexGrid1->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& [name, address] = rows[static_cast<size_t>(r)];
        auto* a = new QTableWidgetItem(name);
        auto* b = new QTableWidgetItem(address);
        a->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        b->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        MSFlexGrid1->setItem(r, 0, a);
        MSFlexGrid1->setItem(r, 1, b);
    }
}

void FormStatus::MarkRow(int row, bool sent) {
    const QColor colour = style::ColourFromNumber(sent ? kSentColour : kFailedColour);
    for (int c = 0; c < 2; ++c)
        if (QTableWidgetItem* item = MSFlexGrid1->item(row, c)) item->setBackground(colour);
    MSFlexGrid1->scrollToItem(MSFlexGrid1->item(row, 0));
}

void FormStatus::Finish() {
    running_ = false;
    // Focus goes to the close button, so Enter or Esc closes the finished window.
    Command1->setEnabled(true);
    Command1->setFocus(Qt::OtherFocusReason);
}

void FormStatus::keyPressEvent(QKeyEvent* e) {
    // Esc closes the window as its close button does (not while the run is under way).
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // During a run this close is refused by closeEvent, like any other close.
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void FormStatus::closeEvent(QCloseEvent* e) {
    // A run under way keeps its window: the outcome of every row is still to come.
    if (running_) {
        e->ignore();
        return;
    }
    e->accept();
    // closed is emitted only for an accepted close, so the notice screen takes back focus only
    // when the window has really gone.
    emit closed();
}

}  // namespace kp
