/*
 * Builds and runs the personal messages screen. A look-up by code fills the name and any unread
 * message, the register and delete buttons hand the fields to Messages and then reread the list,
 * and a double-clicked grid row loads that message into the boxes. The grid is addressed in a
 * numbering where row 0 is the header and messages start at 1 (GridRows, GridText,
 * MSFlexGrid1_DblClick). shownMsg_ and shownSize_ hold what a look-up, a pick or a save last put
 * in the message box, and hasUnsavedChanges compares against them. shownRow_ keeps the picked grid
 * row for MayReplaceTyped. Form_Load runs at the end of the constructor, after every widget and
 * connection exists.
 */
#include "main/records/messages/FormMsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "main/data/Database.h"
#include "main/data/FieldText.h"
#include "main/data/TextTables.h"
#include "main/records/messages/Messages.h"
#include "main/shell/GridKeys.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Style.h"
#include "platform/widgets/TextKeys.h"

namespace kp {

namespace {

// The three tables describe one column each, in the order GetMsg fills them: ID, name, registered,
// read, font size and message.
constexpr int kColumns = 6;
// Widths are in twips; style::Twips turns them into pixels for this widget.
constexpr int kWidths[kColumns] = {1800, 2500, 1600, 1600, 800, 16000};
// Header captions as LabelText numbers; 262 and 261 are also the captions of the font size box and
// the message box.
constexpr int kHeaders[kColumns] = {0, 14, 263, 264, 262, 261};
// Nothing was deleted: the code has no unread message.
constexpr int kNothingDeleted = 41;

// Sets the object name and hands the same widget back, so a widget can be created and named inside
// the member initialiser list.
template <typename W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

// Every widget is created with this form as its Qt parent, so the form owns and deletes them.
FormMsg::FormMsg(QWidget* parent)
    : QWidget(parent), Label2(Named(new QLabel(this), "Label2")), Text1(Named(new QLineEdit(this), "Text1")),
      Command3(Named(new QPushButton(this), "Command3")), Text3(Named(new QLineEdit(this), "Text3")),
      Label1(Named(new QLabel(this), "Label1")), Combo1(Named(new QComboBox(this), "Combo1")),
      Text2(Named(new QPlainTextEdit(this), "Text2")), Label3(Named(new QLabel(this), "Label3")),
      Label4(Named(new QLabel(this), "Label4")), Command1(Named(new QPushButton(this), "Command1")),
      Command2(Named(new QPushButton(this), "Command2")), Check1(Named(new QCheckBox(this), "Check1")),
      MSFlexGrid1(Named(new QTableWidget(this), "MSFlexGrid1")) {
    setObjectName(QStringLiteral("FormMsg"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(MenuText(15));
    // The grid's accessible name is the window title followed by "一覧".
    MSFlexGrid1->setAccessibleName(windowTitle() + QStringLiteral("一覧"));
    Text3->setReadOnly(true);
    // Tab moves on to registering, as in every other box; a message holds no tab characters.
    kv::TabLeavesBox(Text2, false);
    // The list is only for reading and picking: no cell editing, and a whole row is selected at a
    // time.
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSFlexGrid1->verticalHeader()->hide();

    auto* g = new QGridLayout(this);
    g->addWidget(Label2, 0, 0);
    g->addWidget(Text1, 0, 1);
    g->addWidget(Command3, 0, 2);
    g->addWidget(Text3, 0, 3, 1, 2);
    g->addWidget(Label1, 1, 0);
    g->addWidget(Combo1, 1, 1);
    g->addWidget(Label3, 1, 3);
    g->addWidget(Label4, 1, 4);
    g->addWidget(Text2, 2, 0, 1, 5);
    g->addWidget(Check1, 3, 0, 1, 2);
    g->addWidget(Command1, 3, 3);
    g->addWidget(Command2, 3, 4);
    g->addWidget(MSFlexGrid1, 4, 0, 1, 5);
    // The grid takes spare height and column 3 takes spare width.
    g->setRowStretch(4, 1);
    g->setColumnStretch(3, 1);

    // The button and Return both go through lookUp, not Command3_Click directly, so what the
    // look-up writes counts as shown rather than typed.
    connect(Command3, &QPushButton::clicked, this, [this] { lookUp(); });
    connect(Text1, &QLineEdit::returnPressed, this, [this] { lookUp(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    connect(Text2, &QPlainTextEdit::textChanged, this, [this] { Text2_Change(); });
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Change(); });
    // Qt's row is 0-based; adding 1 gives the screen's numbering, where table row 0 is row 1.
    connect(MSFlexGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { MSFlexGrid1_DblClick(row + 1); });
    // A double click on the header passes row 0, which only empties the code, name and read mark.
    connect(MSFlexGrid1->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int) { MSFlexGrid1_DblClick(0); });
    // Key picks use the same +1 shift as the double click.
    PickRowsByKeysOrStay(MSFlexGrid1, [this](int row) { return MSFlexGrid1_DblClick(row + 1); }, {Text1});

    // Starts at 12000 by 7200 twips.
    resize(style::Twips(12000, this), style::Twips(7200, this));
    // Runs last, once all widgets and connections exist; an exception from it leaves the
    // constructor.
    Form_Load();
}

void FormMsg::Form_Load() {
    Label4->clear();
    style::SetCaption(Label2, Text1, LabelText(0));
    style::SetCaption(Label1, Combo1, LabelText(262));
    Text2->setAccessibleName(LabelText(261));
    Text3->setAccessibleName(LabelText(14));
    Command3->setText(ButtonText(6));
    Command1->setText(ButtonText(13));
    Command2->setText(ButtonText(8));
    Check1->setText(LabelText(265));
    Label3->setText(LabelText(266));
    MSFlexGrid1->setColumnCount(kColumns);
    QStringList headers;
    for (int c = 0; c < kColumns; ++c) {
        headers << LabelText(kHeaders[c]);
        MSFlexGrid1->setColumnWidth(c, style::Twips(kWidths[c], this));
    }
    MSFlexGrid1->setHorizontalHeaderLabels(headers);
    style::WidenToHeaders(MSFlexGrid1);
    {
        // Blocks the combo's signals while its items are replaced, so Combo1_Change does not fire
        // for each index change.
        const QSignalBlocker quiet(Combo1);
        Combo1->clear();
        Combo1->addItems(Messages::FontSizes());
    }
    // The default size 12 is selected and applied to the box once the signals are back.
    selectFontSize(QString::number(Messages::kDefaultFontSize));
    // Called directly because selectFontSize sends no change signal when the index is already the
    // one chosen.
    Combo1_Change();
    Text2_Change();
    GetMsg();
    // The baseline is the empty box at the default size, so a freshly opened screen reports
    // nothing unsaved.
    markShown();
}

void FormMsg::GetMsg() {
    // Emptying the grid first removes every old row, which also invalidates shownRow_.
    MSFlexGrid1->setRowCount(0);
    const std::vector<MsgListRow> rows = Messages(Db()).List(Check1->isChecked());
    MSFlexGrid1->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const MsgListRow& m = rows[static_cast<size_t>(r)];
        const QString fields[kColumns] = {m.id, m.name, m.regDate, m.readDate, m.fontSize, m.msg};
        for (int c = 0; c < kColumns; ++c) MSFlexGrid1->setItem(r, c, new QTableWidgetItem(fields[c]));
    }
    // Makes the last row current when there is at least one message.
    if (!rows.empty()) MSFlexGrid1->setCurrentCell(static_cast<int>(rows.size()) - 1, 0);
}

// One more than the table's row count, because the header takes row 0; three messages give 4.
int FormMsg::GridRows() const { return MSFlexGrid1->rowCount() + 1; }

// Row 0 reads the header caption and row r reads table row r-1; a missing cell or header gives an
// empty string.
QString FormMsg::GridText(int row, int col) const {
    if (row == 0) {
        const QTableWidgetItem* h = MSFlexGrid1->horizontalHeaderItem(col);
        return h ? h->text() : QString();
    }
    const QTableWidgetItem* item = MSFlexGrid1->item(row - 1, col);
    return item ? item->text() : QString();
}

// A size not offered by the combo, such as "13", leaves the current choice as it is.
void FormMsg::selectFontSize(const QString& size) {
    const int i = Combo1->findText(size);
    if (i >= 0) Combo1->setCurrentIndex(i);
}

// Ignores combo text that is not a whole number and applies a numeric size to the message box's
// font.
void FormMsg::Combo1_Change() {
    bool ok = false;
    const int points = Combo1->currentText().toInt(&ok);
    if (!ok) return;
    QFont f = Text2->font();
    f.setPointSize(points);
    Text2->setFont(f);
}

// Shows how many characters are left; e.g. 310 characters against kMaxLength 300 show -10.
void FormMsg::Text2_Change() {
    // Nothing typed or pasted is cut: the count goes below zero and the save refuses the text.
    Label3->setText(LabelText(266) + QStringLiteral(" : ") +
                    QString::number(Messages::kMaxLength - CharacterCount(Text2->toPlainText())));
}

// Rereads the list with or without the read messages; a failure is shown rather than thrown.
void FormMsg::Check1_Click() {
    try {
        GetMsg();
    } catch (const std::exception& e) {
        MsgError(e, this);
    }
}

QString FormMsg::notRegistered() const {
    return QStringLiteral("%1「%2」は登録されていません。").arg(LabelText(0), Text1->text());
}

// An empty code is refused before any database access.
void FormMsg::Command3_Click() {
    if (Text1->text().isEmpty()) {
        MsgBox(MissingFieldText(LabelText(0)), MsgButtons::Ok, this);
        return;
    }
    try {
        // The read mark belongs to a picked row, so it is cleared before any result is shown.
        Label4->clear();
        const MsgLookUp found = Messages(Db()).LookUp(Text1->text());
        if (!found.found) {
            Text3->clear();
            MsgBox(notRegistered(), MsgButtons::Ok, this);
            return;
        }
        Text3->setText(found.name);
        // With no unread message the box is emptied, but the font size is left as it was.
        if (!found.hasUnread) {
            Text2->clear();
            return;
        }
        Text2->setPlainText(found.msg);
        selectFontSize(found.fontSize);
    } catch (const std::exception& e) {
        MsgError(e, this);
    }
}

// Records the box and size before the look-up and compares them afterwards.
void FormMsg::lookUp() {
    const QString before = Text2->toPlainText(), beforeSize = Combo1->currentText();
    Command3_Click();
    // Only when the look-up changed the box or size does the result become the new baseline;
    // otherwise text typed earlier still counts as unsaved. The picked row is then forgotten,
    // because the box no longer shows it.
    if (Text2->toPlainText() != before || Combo1->currentText() != beforeSize) {
        markShown();
        shownRow_ = QPersistentModelIndex();
    }
}

void FormMsg::markShown() {
    shownMsg_ = Text2->toPlainText();
    shownSize_ = Combo1->currentText();
}

// True when the message text or the font size text differs from the baseline markShown stored.
bool FormMsg::hasUnsavedChanges() const {
    return Text2->toPlainText() != shownMsg_ || Combo1->currentText() != shownSize_;
}

// Command1_Click reports its own outcome. A successful save ends in clearFields, which resets the
// baseline, so this returns true. A refusal or error leaves typed changes in place, so it returns
// false.
bool FormMsg::saveChanges() {
    Command1_Click();
    return !hasUnsavedChanges();
}

// Empties every field, returns to the default size and makes that the baseline with no picked row.
void FormMsg::clearFields() {
    Text1->clear();
    Text2->clear();
    Text3->clear();
    Label4->clear();
    selectFontSize(QString::number(Messages::kDefaultFontSize));
    markShown();
    shownRow_ = QPersistentModelIndex();
}

// Each refusal from Register gets its own message box and leaves the fields untouched so they can
// be corrected.
void FormMsg::Command1_Click() {
    try {
        switch (Messages(Db()).Register(Text1->text(), Text3->text(), Text2->toPlainText(), Combo1->currentText())) {
        case MsgSaveResult::NoCode:
            MsgBox(MissingFieldText(LabelText(0)), MsgButtons::Ok, this);
            return;
        case MsgSaveResult::NoSuchPerson:
            MsgBox(notRegistered(), MsgButtons::Ok, this);
            return;
        case MsgSaveResult::NotLookedUp:
            MsgBox(MsgText(39), MsgButtons::Ok, this);
            return;
        case MsgSaveResult::NoText:
            MsgBox(MissingFieldText(LabelText(261)), MsgButtons::Ok, this);
            return;
        case MsgSaveResult::UnusableText:
            // TextProblem is asked again only to tell the user why the text was refused.
            MsgBox(MsgText(31) + QStringLiteral("\r\n") + Messages::TextProblem(Text2->toPlainText()), MsgButtons::Ok, this);
            return;
        case MsgSaveResult::BadFontSize:
            MsgBox(MsgText(31), MsgButtons::Ok, this);
            return;
        case MsgSaveResult::Saved:
            break;
        }
        // Only after Saved: the list is reread before the confirmation and the fields are cleared
        // after it.
        GetMsg();
        MsgBox(MsgText(12), MsgButtons::Ok, this);
        clearFields();
    } catch (const std::exception& e) {
        MsgError(e, this);
    }
}

void FormMsg::Command2_Click() {
    // A name appears only after a look-up or a pick, so both code and name must be present.
    if (Text1->text().isEmpty() || Text3->text().isEmpty()) {
        MsgBox(MsgText(39), MsgButtons::Ok, this);
        return;
    }
    // The confirmation names the person; anything but OK cancels with nothing removed.
    if (MsgBox(Text3->text() + QStringLiteral(":") + MsgText(38), MsgButtons::OkCancel, this) != QMessageBox::Ok)
        return;
    try {
        const int removed = Messages(Db()).Delete(Text1->text());
        GetMsg();
        // Message 14 when a row was removed; message 41 when the code had no unread message.
        MsgBox(MsgText(removed > 0 ? 14 : kNothingDeleted), MsgButtons::Ok, this);
        clearFields();
    } catch (const std::exception& e) {
        MsgError(e, this);
    }
}

bool FormMsg::MSFlexGrid1_DblClick(int row) {
    // MayReplaceTyped gets the picked row, or -1 when none is held. A false return keeps the typed
    // message and leaves every field as it was.
    if (!MayReplaceTyped(this, MSFlexGrid1, shownRow_.isValid() ? shownRow_.row() : -1)) return false;
    Text1->clear();
    Text3->clear();
    Label4->clear();
    // Row 0 or a row past the end only empties the code, name and read mark.
    if (row > 0 && row < GridRows()) {
        Text1->setText(GridText(row, 0));
        Text3->setText(GridText(row, 1));
        Text2->setPlainText(GridText(row, 5));
        selectFontSize(GridText(row, 4));
        // A filled read date (column 3) shows the read mark.
        if (!GridText(row, 3).isEmpty()) Label4->setText(LabelText(267));
        markShown();
        // Held as a persistent index so it follows the row and becomes invalid when GetMsg empties
        // the grid.
        shownRow_ = MSFlexGrid1->model()->index(row - 1, 0);
    }
    // Applies the size again even when selectFontSize left the index unchanged.
    Combo1_Change();
    return true;
}

}  // namespace kp
