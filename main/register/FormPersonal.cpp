/*
 * Builds the people-register screen and routes its work to a PeopleRegister. The search frame
 * lists matching people in a model-backed grid under a marker row. A double click loads that
 * person, or a blank new record for the marker, into the edit frame. The register and delete
 * buttons save or remove through the register and then search again. The hidden Text3 keeps the
 * loaded ID, newRecord_ tells Save whether it adds, and shown_ is the snapshot that decides what
 * counts as unsaved. Side buttons import and export CSV, read card IDs and make barcode cards from
 * the grid.
 */
#include "main/register/FormPersonal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>

#include "main/data/card/CardReader.h"
#include "main/data/CommonFunction.h"
#include "main/data/Settings.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/register/CardButton.h"
#include "main/register/FormBarCodeInfo.h"
#include "main/register/PeopleCsv.h"
#include "main/register/PeopleGrid.h"
#include "main/shell/FileDialog.h"
#include "main/shell/GridKeys.h"
#include "main/shell/ImportProgress.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Style.h"

namespace kp {
namespace {

// Column widths in twips, and the header entry of each column.
constexpr std::array<int, PeopleRegister::kColumns> kWidths = {1600, 2000, 800, 1800, 1300, 2000, 1000,
                                                               600, 2000, 1200, 1200, 2000, 2000, 2000,
                                                               1000, 1000, 1200, 700, 850, 850};

// Names a widget and hands it back, so creating and naming fit in one expression.
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Resumes the grid's drawing however the search ends.
struct DrawingSuspended {
    explicit DrawingSuspended(QWidget* w) : w_(w) { w_->setUpdatesEnabled(false); }
    ~DrawingSuspended() { w_->setUpdatesEnabled(true); }
    QWidget* w_;
};

}  // namespace

// No box cuts what is typed or pasted: the save refuses a text longer than its field, naming it.
QLineEdit* FormPersonal::line(const char* name) { return named(new QLineEdit(this), name); }

// Like line and button, the widget is parented to the form, so Qt deletes it with the form.
QLabel* FormPersonal::label(const char* name) { return named(new QLabel(this), name); }

QPushButton* FormPersonal::button(const char* name, const char* caption) {
    return named(new QPushButton(QString::fromUtf8(caption), this), name);
}

// The frames and the file panel must exist before the layouts place them and before
// connectHandlers wires them. Form_Load comes last because it writes texts into all of them.
FormPersonal::FormPersonal(QWidget* parent) : QWidget(parent), register_(Db()) {
    setObjectName(QStringLiteral("FormPersonal"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(MenuText(7));
    buildSearch();
    model_ = new PeopleGridModel(this);
    MSFlexGrid1 = named(new FrozenGrid(2, this), "MSFlexGrid1");
    MSFlexGrid1->setModel(model_);
    MSFlexGrid1->setAccessibleName(windowTitle() + QStringLiteral("一覧"));
    // The frozen part gets the grid's own accessible name, so both parts are read alike.
    MSFlexGrid1->Frozen()->setAccessibleName(MSFlexGrid1->accessibleName());
    // Six people at least; the screen then fits a 1366x768 display whole.
    MSFlexGrid1->setMinimumHeight(180);
    buildEdit();
    auto* lower = new QHBoxLayout;
    lower->addWidget(Frame3, 1);
    lower->addLayout(buildFiles());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(MSFlexGrid1, 1);
    layout->addLayout(lower);
    connectHandlers();

    // Titles with no rows, so the grid shows its headers before any search.
    model_->Reset(headers(), {});
    resize(style::Twips(15000, this), style::Twips(10500, this));
    Form_Load();
}

void FormPersonal::buildSearch() {
    Frame1 = named(new QGroupBox(this), "Frame1");
    ID_Key = line("ID_Key");
    Command4 = button("Command4", "読込");
    Name_Key = line("Name_Key");
    List1 = named(new QListWidget(this), "List1");
    // A click toggles an entry, so several departments can be searched at once.
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    Command2 = button("Command2", "検索");
    // As the default button, Enter runs the search; the two key boxes' returnPressed is wired to
    // it as well.
    Command2->setDefault(true);
    Command2->setAutoDefault(true);
    Label1 = label("Label1");
    Label2 = label("Label2");
    Label3 = label("Label3");
    Label4 = label("Label4");
    Label5 = label("Label5");
    auto* search = new QGridLayout(Frame1);
    search->addWidget(Label1, 0, 0);
    search->addWidget(ID_Key, 0, 1);
    search->addWidget(Command4, 0, 2);
    search->addWidget(Label2, 1, 0);
    search->addWidget(Name_Key, 1, 1);
    search->addWidget(Label3, 2, 1);
    search->addWidget(Label4, 0, 3);
    search->addWidget(Label5, 1, 3);
    search->addWidget(List1, 0, 4, 3, 1);
    search->addWidget(Command2, 2, 5);
}

void FormPersonal::buildEdit() {
    Frame3 = named(new QGroupBox(this), "Frame3");
    T1 = line("T1");
    Command1 = button("Command1", "読込");
    T2 = line("T2");
    T3 = line("T3");
    T4 = line("T4");
    T4->setToolTip(QString::fromUtf8("ｾﾐｺﾛﾝ(；)で区切って複数あて先を登録できます。"));
    T5 = line("T5");
    Frame2 = named(new QGroupBox(this), "Frame2");
    Option1 = named(new QRadioButton(QString::fromUtf8("男性"), Frame2), "Option1");
    Option2 = named(new QRadioButton(QString::fromUtf8("女性"), Frame2), "Option2");
    auto* sex = new QHBoxLayout(Frame2);
    sex->setContentsMargins(6, 0, 6, 0);  // no taller than the rows beside it
    sex->addWidget(Option1);
    sex->addWidget(Option2);
    T7 = line("T7");
    T8 = line("T8");
    T9 = line("T9");
    T11 = line("T11");
    T12 = line("T12");
    T13 = line("T13");
    T14 = line("T14");
    T15 = line("T15");
    Combo1 = named(new QComboBox(this), "Combo1");
    Check1 = named(new QCheckBox(QString::fromUtf8("メール通知する"), this), "Check1");
    T16 = line("T16");
    bora = named(new QCheckBox(QString::fromUtf8("敬称を前に付ける"), this), "bora");
    T17 = line("T17");
    T17->setReadOnly(true);
    // Hidden holder of the ID last loaded or saved; Delete and shownRow read it.
    Text3 = line("Text3");
    Text3->hide();
    Command7 = button("Command7", "登録");
    Command8 = button("Command8", "削除");
    Label12 = label("Label12");
    Label10 = label("Label10");
    Label8 = label("Label8");
    Label7 = label("Label7");
    Label11 = label("Label11");
    Label9 = label("Label9");
    Label6 = label("Label6");
    Label13 = label("Label13");
    Label19 = label("Label19");
    Label18 = label("Label18");
    Label17 = label("Label17");
    Label15 = label("Label15");
    Label20 = label("Label20");
    Label16 = label("Label16");
    Label22 = label("Label22");
    Label23 = label("Label23");
    auto* edit = new QGridLayout(Frame3);
    // Puts a label and its widget in neighbouring columns and makes the widget the label's buddy.
    // Form_Load later gives each buddy its label's text as its accessible name.
    auto field = [edit](int row, int col, QLabel* l, QWidget* w, int span = 1) {
        edit->addWidget(l, row, col);
        edit->addWidget(w, row, col + 1, 1, span);
        l->setBuddy(w);
    };
    field(0, 0, Label12, T1);
    edit->addWidget(Command1, 0, 2);
    field(1, 0, Label10, T2, 2);
    field(2, 0, Label8, T3, 2);
    field(3, 0, Label7, T4, 2);
    edit->addWidget(Check1, 4, 1, 1, 2);
    field(5, 0, Label11, T5);
    edit->addWidget(Frame2, 6, 1, 1, 2);
    field(7, 0, Label16, Combo1, 2);
    field(0, 3, Label9, T7);
    field(1, 3, Label6, T8);
    field(2, 3, Label13, T9);
    field(3, 3, Label19, T11);
    field(4, 3, Label18, T12);
    field(5, 3, Label17, T13);
    field(6, 3, Label15, T14);
    field(7, 3, Label20, T15);
    field(8, 0, Label22, T16);
    edit->addWidget(bora, 8, 2);
    field(8, 3, Label23, T17);
    auto* editButtons = new QHBoxLayout;
    editButtons->addStretch(1);
    editButtons->addWidget(Command7);
    editButtons->addWidget(Command8);
    edit->addLayout(editButtons, 9, 0, 1, 5);
    // Tab runs down the left column, then the right one, then to registering.
    const QList<QWidget*> order{T1, Command1, T2, T3, T4, Check1, T5, Option1, Option2, Combo1, T16, bora,
                                T7, T8, T9, T11, T12, T13, T14, T15, T17, Command7, Command8};
    // Chains each widget to the next: T1 to Command1, Command1 to T2, and so on to Command8.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

QLayout* FormPersonal::buildFiles() {
    // The CSV import (people of a file) and export (the people the grid lists); each button
    // is enabled once its box names a file.
    Frame4 = named(new QGroupBox(this), "Frame4");
    Text1 = line("Text1");
    Command6 = button("Command6", "…");
    Check3 = named(new QCheckBox(QString::fromUtf8("1行目は取り込まない"), this), "Check3");
    Check2 = named(new QCheckBox(QString::fromUtf8("存在する場合は更新"), this), "Check2");
    Command3 = button("Command3", "ｲﾝﾎﾟｰﾄ");
    auto* import = new QGridLayout(Frame4);
    import->addWidget(Text1, 0, 0);
    import->addWidget(Command6, 0, 1);
    import->addWidget(Check3, 1, 0);
    import->addWidget(Check2, 2, 0);
    import->addWidget(Command3, 2, 1);
    Frame5 = named(new QGroupBox(this), "Frame5");
    Text2 = line("Text2");
    Command9 = button("Command9", "…");
    Command5 = button("Command5", "ｴｸｽﾎﾟｰﾄ");
    auto* exportBox = new QGridLayout(Frame5);
    exportBox->addWidget(Text2, 0, 0);
    exportBox->addWidget(Command9, 0, 1);
    exportBox->addWidget(Command5, 1, 1);

    Command10 = button("Command10", "カードを作成");
    Command10->setToolTip(QString::fromUtf8("検索した結果よりバーコード付カードを作成します"));
    Command11 = named(new QToolButton(this), "Command11");
    Command11->setText(QStringLiteral("?"));
    // The first '|' part of text 225 is also the card-layout window's title, so the ? button is
    // read by the name of the window it opens.
    Command11->setAccessibleName(LabelText(225).section(QLatin1Char('|'), 0, 0));

    auto* side = new QVBoxLayout;
    side->addWidget(Frame4);
    side->addWidget(Frame5);
    auto* cards = new QHBoxLayout;
    cards->addWidget(Command10, 1);
    cards->addWidget(Command11);
    side->addLayout(cards);
    side->addStretch(1);
    return side;
}

void FormPersonal::connectHandlers() {
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(ID_Key, &QLineEdit::returnPressed, this, [this] { Command2_Click(); });
    connect(Name_Key, &QLineEdit::returnPressed, this, [this] { Command2_Click(); });
    // The grid reports -2 for its header and -1 for the place past its last row. Any other row is
    // a model row, shifted by one. For example, with 5 model rows, model row 0 becomes 1 and -1
    // becomes GridRows() = 6.
    connect(MSFlexGrid1, &FrozenGrid::RowDoubleClicked, this, [this](int row) {
        MSFlexGrid1_DblClick(row == -2 ? 0 : row == -1 ? GridRows() : row + 1);
    });
    // Key picks use the same handler, whose bool result tells the picker whether the row was
    // taken.
    PickRowsByKeysOrStay(MSFlexGrid1, [this](int row) { return MSFlexGrid1_DblClick(row + 1); }, {T1, T2});
    connect(Check1, &QCheckBox::toggled, this, [this] { Check1_Click(); });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(Text2, &QLineEdit::textChanged, this, [this] { Text2_Change(); });
    connect(Command10, &QPushButton::clicked, this, [this] { Command10_Click(); });
    connect(Command11, &QToolButton::clicked, this, [this] { Command11_Click(); });
    connect(Command7, &QPushButton::clicked, this, [this] { Command7_Click(); });
    connect(Command8, &QPushButton::clicked, this, [this] { Command8_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
}

// info_ is made without a parent, so Qt would not delete it with this form.
FormPersonal::~FormPersonal() { delete info_; }

QStringList FormPersonal::headers() const { return PeopleRegister::Titles(); }

void FormPersonal::Form_Load() {
    for (QPushButton* b : {Command1, Command4}) b->setText(ButtonText(14));
    Command2->setText(ButtonText(6));
    Command3->setText(ButtonText(0));
    Command5->setText(ButtonText(1));
    Command7->setText(ButtonText(13));
    Command8->setText(ButtonText(8));
    Command10->setText(ButtonText(2));
    const QString required = QStringLiteral("(*)");
    Label1->setText(LabelText(0));
    Label2->setText(LabelText(14));
    Label3->setText(LabelText(180));
    Label4->setText(LabelText(2));
    Label5->setText(LabelText(13));
    Frame4->setTitle(LabelText(178));
    Check3->setText(LabelText(176));
    Check2->setText(LabelText(177));
    Frame5->setTitle(LabelText(179));
    Option1->setText(LabelText(21));
    Option2->setText(LabelText(16));
    Label12->setText(required + LabelText(0));
    Label10->setText(required + LabelText(14));
    Label16->setText(required + LabelText(2));
    Label8->setText(LabelText(32));
    // Sets the mail label and T4's spoken name from Check1's current state.
    Check1_Click();
    Label11->setText(LabelText(19));
    Label9->setText(LabelText(15));
    Label6->setText(LabelText(22));
    Label13->setText(LabelText(23));
    Label22->setText(LabelText(8));
    bora->setText(LabelText(181));
    Check1->setText(LabelText(6));
    Label19->setText(LabelText(27));
    Label18->setText(LabelText(28));
    Label17->setText(LabelText(29));
    Label15->setText(LabelText(30));
    Label20->setText(LabelText(31));
    Label23->setText(LabelText(37));
    for (QWidget* w : std::initializer_list<QWidget*>{ID_Key, Name_Key, List1})
        w->setAccessibleName(w == ID_Key ? LabelText(0) : w == Name_Key ? LabelText(14) : LabelText(2));
    // Each edit widget is read by its label's full text, including the "(*)" of required fields.
    for (QLabel* l : {Label12, Label10, Label8, Label7, Label11, Label9, Label6, Label13, Label19, Label18,
                      Label17, Label15, Label20, Label16, Label22, Label23})
        if (l->buddy()) l->buddy()->setAccessibleName(l->text());
    // Buttons of one caption are read with what they serve: the search's ID or the person's, the
    // import's file or the export's; the sex buttons with their group.
    style::NameButtonFor(Command4, Command2->text(), LabelText(0) + QLatin1Char(' ') + Command4->text());
    style::NameButtonFor(Command1, LabelText(0), Command1->text());
    style::NameButtonFor(Command6, Frame4->title(), QString::fromUtf8("参照"));
    style::NameButtonFor(Command9, Frame5->title(), QString::fromUtf8("参照"));
    Frame2->setAccessibleName(LabelText(18));
    for (QRadioButton* sex : {Option1, Option2}) style::NameButtonFor(sex, LabelText(18), sex->text());

    List1->clear();
    Combo1->clear();
    register_.LoadDepartments(Session().LoginCode);
    // List1 and Combo1 get the entries in the same order, so a combo index equals the entry index
    // that DeptEntryOf returns.
    for (const QString& entry : register_.DeptEntries()) {
        List1->addItem(entry);
        Combo1->addItem(entry);
    }
    // The unlisted entry goes only into List1 and is marked by a true UserRole value, which
    // Command2_Click reads instead of a department code.
    if (register_.OffersUnlisted()) {
        auto* unlisted = new QListWidgetItem(PeopleRegister::UnlistedEntry(), List1);
        unlisted->setData(Qt::UserRole, true);
    }
    // No department is chosen, so fields() yields an empty department.
    Combo1->setCurrentIndex(-1);
    Command3->setEnabled(false);
    Command5->setEnabled(false);
    // Editing stays off until a row is picked, import and export until their boxes name a file,
    // and cards until a search succeeds.
    SetEditEnabled(false);
    newRecord_ = true;
    Command10->setEnabled(false);
}

// After a search finding 2 people the model has 3 rows (the marker first), so GridRows() is 4.
int FormPersonal::GridRows() const { return model_->rowCount() + 1; }

QString FormPersonal::GridText(int row, int col) const {
    if (row == 0) return model_->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    // Grid row r is model row r - 1.
    return model_->Text(row - 1, col);
}

void FormPersonal::failed(const std::exception& e) {
    MsgError(e, this);
}

void FormPersonal::tell(const Outcome& o) {
    for (const QString& text : o.messages) MsgBox(text, MsgButtons::Ok, this);
}

void FormPersonal::Command2_Click() {
    const DrawingSuspended suspended(MSFlexGrid1);
    // The grid is first reset to the marker row alone, with its column widths, so that row still
    // shows if the search throws.
    std::vector<QStringList> rows;
    QStringList marker;
    marker << LabelText(38);
    for (int c = 1; c < PeopleRegister::kColumns; ++c) marker << QString();
    rows.push_back(marker);
    model_->Reset(headers(), rows);
    for (int c = 0; c < PeopleRegister::kColumns; ++c)
        MSFlexGrid1->setColumnWidth(c, style::Twips(kWidths[static_cast<size_t>(c)], this));
    try {
        QStringList selected;
        bool unlisted = false;
        // A selected ordinary entry becomes a code via ListEntryCode; the selected unlisted entry
        // only sets the flag. For example, two departments plus the unlisted entry give two codes
        // and unlisted = true.
        for (int k = 0; k < List1->count(); ++k) {
            const QListWidgetItem* item = List1->item(k);
            if (!item->isSelected()) continue;
            if (item->data(Qt::UserRole).toBool()) unlisted = true;
            else selected << ListEntryCode(item->text());
        }
        std::vector<QStringList> people = register_.Search(ID_Key->text(), Name_Key->text(), selected, unlisted);
        rows.reserve(people.size() + 1);
        // The people go in behind the marker row, which stays grid row 1.
        std::move(people.begin(), people.end(), std::back_inserter(rows));
        model_->Reset(headers(), std::move(rows));
    } catch (const std::exception& e) {
        // A failed search leaves the card button as it was and skips the widening.
        failed(e);
        return;
    }
    // Cards can be made after any successful search, even one that found no one.
    Command10->setEnabled(true);
    // Every header reads whole, also where a column is narrower than its header's text.
    style::WidenToHeaders(MSFlexGrid1);
    MSFlexGrid1->SyncFrozen();
}

void FormPersonal::clearFields() {
    // Only these boxes are cleared; T16, T17 and the check and choice widgets are reset by the
    // callers where needed.
    for (QLineEdit* e : {T1, T2, T3, T4, T5, T7, T8, T9, T11, T12, T13, T14, T15}) e->clear();
}

void FormPersonal::ShowSelectedPerson(int row) {
    // Column 0 of the row holds the person's ID, or the marker text on the marker row.
    const QString picked = GridText(row, 0);
    Text3->setText(picked);
    clearFields();
    T16->clear();
    T17->clear();
    // A blank record's defaults: male, no mail notice and the title not placed before the name.
    Option1->setChecked(true);
    Check1->setChecked(false);
    bora->setChecked(false);
    // The marker row or an empty ID starts a new record, which has nothing to delete.
    if (picked.isEmpty() || picked == LabelText(38)) {
        newRecord_ = true;
        Command8->setEnabled(false);
        return;
    }
    newRecord_ = false;
    Command5->setEnabled(false);
    const std::optional<PersonFields> person = register_.Load(picked);
    // If no stored person is found, the boxes stay cleared.
    if (!person) return;
    showFields(*person);
    // The department's entry index selects the matching line of Combo1, since both lists were
    // filled alike.
    Combo1->setCurrentIndex(register_.DeptEntryOf(person->department));
}

void FormPersonal::showFields(const PersonFields& f) {
    // A stored value longer than its field (from an older version) is shown whole: the save then
    // refuses it by the field's name until it is shortened.
    T1->setText(f.id);
    T2->setText(f.name);
    T3->setText(f.name2);
    T4->setText(f.mail);
    T5->setText(f.birthday);
    (f.male ? Option1 : Option2)->setChecked(true);
    T7->setText(f.address);
    T8->setText(f.tel);
    T9->setText(f.tel2);
    T11->setText(f.memo1);
    T12->setText(f.memo2);
    T13->setText(f.memo3);
    T14->setText(f.memo4);
    T15->setText(f.memo5);
    Check1->setChecked(f.mailSend);
    T16->setText(f.title);
    bora->setChecked(f.titleBefore);
    T17->setText(f.points);
}

PersonFields FormPersonal::fields() const {
    PersonFields f;
    f.id = T1->text();
    f.name = T2->text();
    f.name2 = T3->text();
    f.mail = T4->text();
    f.birthday = T5->text();
    f.male = Option1->isChecked();
    f.address = T7->text();
    f.tel = T8->text();
    f.tel2 = T9->text();
    f.memo1 = T11->text();
    f.memo2 = T12->text();
    f.memo3 = T13->text();
    f.memo4 = T14->text();
    f.memo5 = T15->text();
    f.mailSend = Check1->isChecked();
    // With no combo choice, the department is empty.
    f.department = Combo1->currentIndex() < 0 ? QString() : Combo1->currentText();
    f.title = T16->text();
    f.titleBefore = bora->isChecked();
    f.points = T17->text();
    return f;
}

bool FormPersonal::MSFlexGrid1_DblClick(int row) {
    // If MayReplaceTyped refuses, nothing changes and false reports the pick as not taken.
    // shownRow() gives it the model row of the record on screen.
    if (!MayReplaceTyped(this, MSFlexGrid1, shownRow())) return false;
    try {
        // A failed load is reported, but editing still opens on whatever the fields hold.
        ShowSelectedPerson(row);
    } catch (const std::exception& e) {
        failed(e);
    }
    SetEditEnabled(true);
    // SetEditEnabled turned delete on, but a new record has nothing to delete.
    if (newRecord_) Command8->setEnabled(false);
    // The snapshot taken right after the load is the baseline hasUnsavedChanges compares against.
    shown_ = editState();
    return true;
}

int FormPersonal::shownRow() const {
    if (!shown_) return -1;
    // A new record is looked up as the marker row, and a loaded one by its ID in Text3, ignoring
    // case. The result is a model row, e.g. 0 for the marker.
    const QString key = newRecord_ ? LabelText(38) : Text3->text();
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->Text(r, 0).compare(key, Qt::CaseInsensitive) == 0) return r;
    return -1;
}

QStringList FormPersonal::editState() const {
    QStringList state;
    // The state is the 15 texts, then Option1, Check1 and bora as "1"/"0", then the combo index:
    // 19 entries in all. Option2 needs no entry, as it is the other of the two exclusive buttons
    // in Frame2.
    for (const QLineEdit* e : {T1, T2, T3, T4, T5, T7, T8, T9, T11, T12, T13, T14, T15, T16, T17}) state << e->text();
    for (const QAbstractButton* b : std::initializer_list<const QAbstractButton*>{Option1, Check1, bora})
        state << (b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    state << QString::number(Combo1->currentIndex());
    return state;
}

// Returns false before any pick and whenever editing is off (T2 disabled), whatever the boxes
// hold.
bool FormPersonal::hasUnsavedChanges() const { return shown_ && T2->isEnabled() && editState() != *shown_; }

bool FormPersonal::saveChanges() {
    // Returns true once the save succeeds, because the snapshot is then taken again; a refused
    // save leaves the edits differing.
    Command7_Click();
    return !hasUnsavedChanges();
}

void FormPersonal::SetEditEnabled(bool flag) {
    for (QWidget* w : std::initializer_list<QWidget*>{T1, T2, T3, T4, T5, T7, T8, T9, T11, T12, T13, T14, T15,
                                                      Combo1, Check1, Option1, Option2, Command1, Command8, Command7})
        w->setEnabled(flag);
}

void FormPersonal::Check1_Click() {
    // The mail address is marked required only while mail notice is on.
    Label7->setText((Check1->isChecked() ? QStringLiteral("(*)") : QString()) + LabelText(5));
    T4->setAccessibleName(Label7->text());
}

void FormPersonal::Text1_Change() {
    // Typing a name enables import, but clearing the box does not disable it.
    if (!Text1->text().isEmpty()) Command3->setEnabled(true);
}

void FormPersonal::Text2_Change() {
    if (!Text2->text().isEmpty()) Command5->setEnabled(true);
}

void FormPersonal::Command11_Click() {
    // Made once and without a parent, so it is its own window; closing only hides it, and the next
    // click shows the same one.
    if (!info_) info_ = new FormBarCodeInfo;
    info_->show();
    info_->raise();
}

void FormPersonal::Command10_Click() {
    MakeCards(CardPeopleFromGrid(GridRows(), [this](int r, int c) { return GridText(r, c); }));
}

CardSheetResult FormPersonal::MakeCards(const std::vector<CardPerson>& people) {
    const auto log = [](const QString& text) { WriteLog(LogTimePrefix() + text); };
    log(QStringLiteral("ｶｰﾄﾞ作成ﾎﾞﾀﾝが押されました"));
    QString name1, name2;
    try {
        // The two names printed on the cards come from the basic settings. If they cannot be read,
        // no card is made and the failure is both shown and returned with ok false.
        const Settings settings = Settings::Load();
        name1 = settings.name1();
        name2 = settings.name2();
    } catch (const std::exception& e) {
        const QString reason = QStringLiteral("基本設定の名称を読めません。");
        MsgError(UserFailure(reason, QString::fromUtf8(e.what())), this);
        return {false, {}, reason, QString::fromUtf8(e.what()), {}};
    }
    log(QStringLiteral("名称等DBより取得しました"));
    CardButtonDeps deps = CardDeps;
    std::unique_ptr<QProgressDialog> window;
    // Without a progress hook in CardDeps, a window-modal dialog is made with no cancel button. It
    // is shown at once and neither closes nor resets at its maximum, so it stays up until
    // window.reset().
    if (!deps.progress) {
        window = std::make_unique<QProgressDialog>(this);
        window->setWindowModality(Qt::WindowModal);
        window->setCancelButton(nullptr);
        window->setMinimumDuration(0);
        window->setAutoClose(false);
        window->setAutoReset(false);
        window->setMaximum(int(people.size()));
        window->show();
        // The hook holds a plain pointer; window outlives MakeCardsOf, so every call of the hook
        // finds the dialog alive.
        deps.progress = [w = window.get()](int done, int total) {
            w->setMaximum(total);
            w->setLabelText(QStringLiteral("カードを作成しています (%1 / %2)").arg(done).arg(total));
            w->setValue(done);
        };
    }
    const CardButtonOutcome outcome = MakeCardsOf(people, name1, name2, deps);
    // Closed before any message: a window-modal progress window would block its buttons.
    window.reset();
    const CardSheetResult& r = outcome.sheet;
    if (!r.ok) {
        // The detail is shown when there is one, otherwise the error text is shown again.
        MsgError(UserFailure(r.error, r.detail.isEmpty() ? r.error : r.detail), this);
        return r;
    }
    if (!outcome.opened) MsgBox(NotOpenedText(r.path), MsgButtons::Ok, this);
    // Left-out people are reported only when LeftOutText gives any text.
    if (const QString leftOut = LeftOutText(r.leftOut); !leftOut.isEmpty()) MsgBox(leftOut, MsgButtons::Ok, this);
    return r;
}

void FormPersonal::Command7_Click() {
    try {
        PersonFields f = fields();
        // The loaded ID goes to Save with the fields. On success, f and loaded are written back,
        // so the boxes and Text3 show what Save left in them.
        QString loaded = Text3->text();
        const Outcome o = register_.Save(f, newRecord_, loaded);
        if (o.done) {
            showFields(f);
            Text3->setText(loaded);
            // Once saved, a record is no longer new, so the next save updates it.
            newRecord_ = false;
        }
        tell(o);
        if (!o.done) return;
        // The grid is refreshed with the current search keys. T1 is then locked so a stored
        // record's ID stays put, and a fresh snapshot makes the form count as saved.
        Command2_Click();
        T1->setEnabled(false);
        shown_ = editState();
    } catch (const std::exception& e) {
        failed(e);
    }
}

void FormPersonal::Command8_Click() {
    try {
        // Delete gets the ID box and the loaded ID, and asks for its confirmation through a yes/no
        // box.
        const Outcome o = register_.Delete(T1->text(), Text3->text(), [this](const QString& question) {
            return MsgBox(question, MsgButtons::YesNo, this) == QMessageBox::Yes;
        });
        tell(o);
        if (!o.done) return;
        clearFields();
        Option1->setChecked(true);
        Check1->setChecked(true);
        Command2_Click();
        // With no snapshot, nothing counts as unsaved after the delete.
        shown_.reset();
    } catch (const std::exception& e) {
        failed(e);
    }
}

void FormPersonal::Command1_Click() {
    // An empty result means no card was read, and the box keeps its text. Otherwise the first four
    // characters are dropped, e.g. "0123456789ABCDEF" gives "456789ABCDEF".
    const QString idm = GetFelicaIDm();
    if (!idm.isEmpty()) T1->setText(idm.mid(4));
}

void FormPersonal::Command4_Click() {
    const QString idm = GetFelicaIDm();
    if (!idm.isEmpty()) ID_Key->setText(idm.mid(4));
}

void FormPersonal::Command6_Click() {
    // Cancelling keeps the name the box held.
    const QString chosen = ChooseFileToOpen(this, Text1->text(), CsvFileFilter());
    if (!chosen.isEmpty()) Text1->setText(chosen);
}

void FormPersonal::Command3_Click() {
    // A box cleared after typing leaves the button enabled, so an empty name stops here.
    if (Text1->text().isEmpty()) return;
    Outcome o;
    {
        // The progress window lives only in this block, so it is gone before the result's messages
        // appear.
        ImportProgress progress(this, QStringLiteral("取り込んでいます"));
        try {
            // Check3 and Check2 are the import's two switches: skip the first line, and update
            // people who already exist. An ambiguous reading is put to the user through
            // AskReading.
            o = PeopleCsv(Db(), VisibleDepartments())
                    .Import(Text1->text(), Check3->isChecked(), Check2->isChecked(), progress.callback(),
                            [this](const kv::text::Ambiguity& a) { return AskReading(a, this); });
        } catch (const std::exception& e) {
            // The progress window is closed before the error box, for the same reason.
            progress.close();
            failed(e);
            return;
        }
    }
    tell(o);
}

void FormPersonal::Command9_Click() {
    const QString chosen = ChooseFileToSave(this, Text2->text(), CsvFileFilter(), false);
    if (!chosen.isEmpty()) Text2->setText(chosen);
}

void FormPersonal::Command5_Click() {
    std::vector<QStringList> rows;
    // Only rows from 2 on are exported, since the header (0) and the marker row (1) are not
    // people. For example, GridRows() = 4 exports rows 2 and 3.
    for (int r = 2; r < GridRows(); ++r) {
        QStringList cells;
        for (int c = 0; c < PeopleRegister::kColumns; ++c) cells << GridText(r, c);
        rows.push_back(std::move(cells));
    }
    QStringList titles;
    // The header row gives the CSV titles, one per column.
    for (int c = 0; c < PeopleRegister::kColumns; ++c) titles << GridText(0, c);
    tell(PeopleCsv::Export(Text2->text(), titles, rows, [this](const QString& question) {
        return MsgBox(question, MsgButtons::YesNo, this) == QMessageBox::Yes;
    }));
}

}  // namespace kp
