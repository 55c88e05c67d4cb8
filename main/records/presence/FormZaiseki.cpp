/*
 * Runs the presence screen. A date, place and department search fills the grid model, and a
 * maintenance frame lets a stay be picked from the grid or started new, then registered through
 * Presence. The constructor builds widgets in a fixed order, then runs Form_Load, which loads the
 * setup and runs a first search. The frame remembers what it last showed (shown_, the loaded times
 * and purpose) so that unsaved edits can be found and a register can compare against the picked
 * stay. During register and mass exit, Presence calls back through Ask, Show and Progress.
 */
#include "main/records/presence/FormZaiseki.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "main/data/Clock.h"
#include "main/data/DateText.h"
#include "main/data/ListEntry.h"
#include "main/data/mail/SendInOutMail.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/records/presence/PresenceModel.h"
#include "main/shell/GridKeys.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Style.h"

namespace kp {
namespace {

// Column widths in twips.
constexpr std::array<int, kStayColumns> kWidths = {1500, 1900, 2300, 1800, 1800, 1800, 1800, 1000};
// Header texts of the columns that always get one (3 and 4 come from the label rows).
constexpr std::array<int, kStayColumns> kHeaders = {0, 14, 2, -1, -1, 17, 34, 4};

// A box of `digits` digits of the date is as wide as they are, and cuts nothing pasted into it:
// the search refuses what is no point in time.
QLineEdit* box(QWidget* parent, const QString& name, int digits = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // Four digits (the year) get 700 twips and two digits get 450; with digits 0 the width is left
    // to the layout.
    if (digits > 0) e->setMaximumWidth(style::Twips(digits == 4 ? 700 : 450, e));
    return e;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* button(QWidget* parent, const QString& name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

FormZaiseki::FormZaiseki(QWidget* parent, InOutMailer* mail)
    : QWidget(parent), model_(new PresenceModel(this)) {
    setObjectName(QStringLiteral("FormZaiseki"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(MenuText(4));
    // Without an injected mailer, one is made over the session database and owned here. Because
    // presence_ is declared after ownMail_, it is destroyed first and never outlives the mailer it
    // refers to.
    if (!mail) {
        ownMail_ = std::make_unique<NoticeMailer>(Db());
        mail = ownMail_.get();
    }
    presence_ = std::make_unique<Presence>(Db(), *mail);

    // The order matters: buildMaintenance reparents Label1 entries and Command3[1], Command3[2]
    // made by buildSearch, and sets Command4's tooltip. layOut needs Frame1 and the grid, and
    // connectHandlers needs every widget.
    buildSearch();
    buildGrid();
    buildMaintenance();
    layOut();
    connectHandlers();

    resize(style::Twips(18000, this), style::Twips(9000, this));
    Form_Load();
}

// The date, place and department search and the screen's buttons. The labels and the time
// buttons of the maintenance frame are made here too, and move into the frame once it exists.
void FormZaiseki::buildSearch() {
    Text1[0] = box(this, QStringLiteral("Text1(0)"), 4);
    Text2 = box(this, QStringLiteral("Text2"), 2);
    Text3 = box(this, QStringLiteral("Text3"), 2);
    Text4 = box(this, QStringLiteral("Text4"), 2);
    Text5 = box(this, QStringLiteral("Text5"), 2);
    // All eight Label1 captions start with the screen as parent; indices 1, 2, 3, 5, 6 and 7 move
    // into the frame later.
    for (int i = 0; i < 8; ++i) Label1[static_cast<size_t>(i)] = label(this, QStringLiteral("Label1(%1)").arg(i));
    Label3 = label(this, QStringLiteral("Label3"));
    Label4 = label(this, QStringLiteral("Label4"), QStringLiteral("/"));
    Label5 = label(this, QStringLiteral("Label5"), QStringLiteral("/"));
    Label6 = label(this, QStringLiteral("Label6"), QString::fromUtf8("："));
    Label7 = label(this, QStringLiteral("Label7"));
    Label9 = label(this, QStringLiteral("Label9"));
    for (int i = 0; i < 3; ++i) Command3[static_cast<size_t>(i)] = button(this, QStringLiteral("Command3(%1)").arg(i));
    Command2 = button(this, QStringLiteral("Command2"));
    Command4 = button(this, QStringLiteral("Command4"));
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setEditable(true);
    Combo2->setMinimumWidth(style::Twips(2400, this));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    // MultiSelection toggles an item on each click without a modifier key; the selected items are
    // the department filter.
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    List1->setMinimumWidth(style::Twips(3000, this));
}

void FormZaiseki::buildGrid() {
    MSFlexGrid1 = new QTableView(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setAccessibleName(windowTitle() + QStringLiteral("一覧"));
    // Cells are read-only, and a selection is always one whole row.
    MSFlexGrid1->setModel(model_);
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    MSFlexGrid1->verticalHeader()->hide();
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(style::Twips(270, this));
    MSFlexGrid1->setMinimumHeight(style::Twips(3000, this));
}

// The maintenance frame, where a stay is made or corrected by hand.
void FormZaiseki::buildMaintenance() {
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Label8 = label(Frame1, QStringLiteral("Label8"));
    Label10 = label(Frame1, QStringLiteral("Label10"));
    Combo1 = new QComboBox(Frame1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setMinimumWidth(style::Twips(3000, this));
    Combo3 = new QComboBox(Frame1);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Command1 = button(Frame1, QStringLiteral("Command1"));
    Command1->setToolTip(QString::fromUtf8("入退室記録を新規に作成します"));
    Command5 = button(Frame1, QStringLiteral("Command5"));
    Command5->setToolTip(QString::fromUtf8("入退室記録を新規に作成します"));
    Command4->setToolTip(QString::fromUtf8("現在の在籍者に対して一斉退室登録します"));
    Text1[2] = box(Frame1, QStringLiteral("Text1(2)"));
    Text1[3] = box(Frame1, QStringLiteral("Text1(3)"));
    Text6 = box(Frame1, QStringLiteral("Text6"));
    Text7 = box(Frame1, QStringLiteral("Text7"));
    for (int i : {1, 2, 3, 5, 6, 7}) Label1[static_cast<size_t>(i)]->setParent(Frame1);
    Command3[1]->setParent(Frame1);
    Command3[2]->setParent(Frame1);
    // A four-column grid: the caption is in column 0, the input spans columns 1 to 3, and the now
    // buttons and action buttons sit in column 3.
    auto* frame = new QGridLayout(Frame1);
    frame->addWidget(Label8, 0, 0, 1, 2);
    frame->addWidget(Command1, 0, 3);
    frame->addWidget(Label1[1], 1, 0);
    frame->addWidget(Combo1, 1, 1, 1, 3);
    frame->addWidget(Label1[2], 2, 0);
    frame->addWidget(Text1[2], 2, 1, 1, 2);
    frame->addWidget(Command3[1], 2, 3);
    frame->addWidget(Label1[3], 3, 0);
    frame->addWidget(Text1[3], 3, 1, 1, 2);
    frame->addWidget(Command3[2], 3, 3);
    frame->addWidget(Label1[5], 4, 0);
    frame->addWidget(Text6, 4, 1, 1, 3);
    frame->addWidget(Label1[6], 5, 0);
    frame->addWidget(Text7, 5, 1);
    frame->addWidget(Label10, 5, 2);
    frame->addWidget(Label1[7], 6, 0);
    frame->addWidget(Combo3, 6, 1, 1, 3);
    frame->addWidget(Command5, 7, 3);
}

void FormZaiseki::layOut() {
    auto* date = new QHBoxLayout;
    date->addWidget(Label1[0]);
    for (QWidget* w : std::initializer_list<QWidget*>{Text1[0], Label4, Text2, Label5, Text3, Text4, Label6, Text5})
        date->addWidget(w);
    date->addWidget(Command3[0]);
    date->addWidget(Label3, 1);
    auto* place = new QHBoxLayout;
    place->addWidget(Label1[4]);
    place->addWidget(Combo2);
    place->addStretch(1);
    auto* depts = new QVBoxLayout;
    auto* deptTitle = new QHBoxLayout;
    deptTitle->addWidget(Label9);
    deptTitle->addWidget(Label7, 1);
    depts->addLayout(deptTitle);
    depts->addWidget(List1, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command4);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Frame1);
    bottom->addStretch(1);
    bottom->addLayout(buttons);
    auto* left = new QVBoxLayout;
    left->addLayout(date);
    left->addLayout(place);
    left->addWidget(MSFlexGrid1, 1);
    left->addLayout(bottom);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(depts);
}

void FormZaiseki::connectHandlers() {
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    for (int i = 0; i < 3; ++i)
        connect(Command3[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { Command3_Click(i); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    // View rows count from 0, while the handlers use the grid numbering in which row 1 is the
    // first data row; hence the +1 here and in the pick below.
    connect(MSFlexGrid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { MSFlexGrid1_DblClick(index.row() + 1); });
    // A picked stay's in time stays as registered: the out time is what the clerk comes to type.
    PickRowsByKeysOrStay(MSFlexGrid1, [this](int row) { return pickRow(row + 1); }, {Text1[3]});
    // Focus leaving the out-time box is the moment eventFilter recomputes the points.
    Text1[3]->installEventFilter(this);
    // Tab reads the screen as a clerk works it: the search's filters, then its buttons and the
    // list, then the stay from top to bottom (each now button right after its own box) to its
    // register button.
    const QList<QWidget*> order{Text1[0], Text2,      Text3,    Text4,       Text5,    Command3[0], Combo2,
                                List1,    Command2,   Command4, MSFlexGrid1, Command1, Combo1,      Text1[2],
                                Command3[1], Text1[3], Command3[2], Text6,   Text7,    Combo3,      Command5};
    // Each widget is chained to the next, so Tab walks the list from the year box to the register
    // button.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

FormZaiseki::~FormZaiseki() = default;

bool FormZaiseki::eventFilter(QObject* watched, QEvent* event) {
    // The event is still passed on unconsumed, so the box handles its own focus-out as usual.
    if (watched == Text1[3] && event->type() == QEvent::FocusOut) Text1_LostFocus(3);
    return QWidget::eventFilter(watched, event);
}

// Only Yes counts as consent; any other answer, including closing the box, is no.
bool FormZaiseki::Ask(const QString& text) { return MsgBox(text, MsgButtons::YesNo, this) == QMessageBox::Yes; }

void FormZaiseki::Show(const QString& text) { MsgBox(text, MsgButtons::Ok, this); }

void FormZaiseki::showFailure(const std::exception& e) {
    Show(ErrorText(e));
}

void FormZaiseki::Progress(int done, int total) {
    // A total of zero or less shows nothing. For a total of 3, values 0, 1 and 2 are shown, and
    // the call with 3 resets the dialog.
    if (total <= 0) return;
    // Closed at the end, before the message that follows: a window-modal progress window left
    // open would block that message's buttons.
    if (done >= total) {
        if (progress_) progress_->reset();
        return;
    }
    // Made once and reused across runs. It has no cancel button, so a run cannot be stopped from
    // it, and it appears only if the run lasts past 500 ms.
    if (!progress_) {
        progress_ = new QProgressDialog(this);
        progress_->setObjectName(QStringLiteral("MassExitProgress"));
        progress_->setWindowModality(Qt::WindowModal);
        progress_->setCancelButton(nullptr);
        progress_->setMinimumDuration(500);
        progress_->setLabelText(ButtonText(5));
    }
    // The maximum is set on every call because each run has its own total.
    progress_->setMaximum(total);
    // A window-modal dialog lets window events run here, between two stays, never in a change.
    progress_->setValue(done);
}

void FormZaiseki::Form_Load() {
    Command1->setText(ButtonText(4));
    Command2->setText(ButtonText(6));
    Command3[0]->setText(ButtonText(3));
    Command3[1]->setText(ButtonText(7));
    Command3[2]->setText(ButtonText(7));
    Command4->setText(ButtonText(5));
    Command5->setText(ButtonText(13));
    // The two arrays pair by index: caption i gets label entry labels[i] and is tied to inputs[i].
    // For example, Label1[4] captions Combo2 and Label1[5] captions Text6, both with entry 17.
    constexpr std::array<int, 8> labels = {24, 14, 26, 20, 17, 17, 4, 34};
    const std::array<QWidget*, 8> inputs = {Text1[0], Combo1, Text1[2], Text1[3], Combo2, Text6, Text7, Combo3};
    for (size_t i = 0; i < labels.size(); ++i) style::SetCaption(Label1[i], inputs[i], LabelText(labels[i]));
    Label3->setText(LabelText(131));
    style::SetCaption(Label9, List1, LabelText(2));
    Label7->setText(LabelText(13));
    Frame1->setTitle(LabelText(134));
    // The date and time are five boxes behind one caption, each named by its part; the place of
    // the maintenance frame is told from the place filter by the frame's title.
    const std::pair<QLineEdit*, const char*> parts[] = {
        {Text1[0], "年"}, {Text2, "月"}, {Text3, "日"}, {Text4, "時"}, {Text5, "分"}};
    // Each box is named as the date caption, a space and its part, so the five boxes can be told
    // apart by a screen reader.
    for (const auto& [box, part] : parts)
        box->setAccessibleName(Label1[0]->text() + QLatin1Char(' ') + QString::fromUtf8(part));
    style::NameInFrame(Text6, Label1[5]->text());
    // The two now buttons are read with the time they fill.
    style::NameButtonFor(Command3[1], Label1[2]->text(), Command3[1]->text());
    style::NameButtonFor(Command3[2], Label1[3]->text(), Command3[2]->text());

    Text6->setEnabled(false);
    newRecord_ = false;
    // Without the maintenance right, mass exit, register and the whole frame with its inputs are
    // disabled.
    const bool right = Session().MaintenanceRight;
    for (QWidget* w : std::initializer_list<QWidget*>{Command4, Command5, Frame1, Label1[1], Label1[2], Label1[3], Combo1,
                                                      Combo3, Text1[2], Text1[3], Command3[1], Command3[2]})
        w->setEnabled(right);
    // The empty frame becomes the baseline, so a freshly opened screen has no unsaved changes.
    setShown();

    // The search boxes start at the present time, and the grid starts blank with its widths and
    // fixed headers before anything is loaded.
    setBoxes(BoxesAt(Now()));
    model_->setBlank();
    for (int c = 0; c < kStayColumns; ++c) {
        MSFlexGrid1->setColumnWidth(c, style::Twips(kWidths[static_cast<size_t>(c)], this));
        // Entries of -1 (columns 3 and 4) are skipped here; those headers are set from the setup
        // further down.
        if (kHeaders[static_cast<size_t>(c)] >= 0) model_->setHeader(c, LabelText(kHeaders[static_cast<size_t>(c)]));
    }
    List1->clear();
    Combo2->clear();
    // A load failure shows its reason and skips the first search, so the grid stays blank and the
    // lists may be empty or partly filled.
    try {
        setup_ = presence_->Load();
        if (setup_.inHeader) model_->setHeader(3, LabelText(26));
        if (setup_.outHeader) model_->setHeader(4, LabelText(20));
        visible_ = VisibleDepartments();
        // codes and names run in parallel; value(k) gives an empty name where names is shorter
        // than codes.
        for (qsizetype k = 0; k < visible_.codes.size(); ++k)
            List1->addItem(ListEntry(visible_.codes[k], visible_.names.value(k)));
        Combo2->addItems(setup_.places);
        // No place is chosen and the edit text is emptied, so the place box starts blank rather
        // than on the first place.
        Combo2->setCurrentIndex(-1);
        Combo2->setEditText(QString());
    } catch (const std::exception& e) {
        showFailure(e);
        return;
    }
    // The first search runs at the present time set above.
    Command2_Click();
}

DateBoxes FormZaiseki::boxes() const {
    return {Text1[0]->text(), Text2->text(), Text3->text(), Text4->text(), Text5->text()};
}

void FormZaiseki::setBoxes(const DateBoxes& b) {
    Text1[0]->setText(b.year);
    Text2->setText(b.month);
    Text3->setText(b.day);
    Text4->setText(b.hour);
    Text5->setText(b.minute);
}

Depts FormZaiseki::searchDepts() const {
    QStringList chosen;
    for (int k = 0; k < List1->count(); ++k)
        if (List1->item(k)->isSelected()) chosen << ListEntryCode(List1->item(k)->text());
    return ListedDepartments(visible_, chosen);
}

// One more than the model's rows, for the header row 0.
int FormZaiseki::GridRows() const { return model_->rowCount() + 1; }

QString FormZaiseki::GridText(int row, int col) const {
    if (row == 0) return model_->headerData(col, Qt::Horizontal).toString();
    // Grid row r reads model row r - 1.
    return model_->data(model_->index(row - 1, col)).toString();
}

void FormZaiseki::Command2_Click() {
    // Painting stays off while the model is emptied and refilled; each of the three exits turns it
    // back on.
    MSFlexGrid1->setUpdatesEnabled(false);
    DateBoxes b = boxes();
    PadDateBoxes(b);
    // The padded parts are written back, so the boxes show the date that was actually searched.
    setBoxes(b);
    // Blanked before the search, so a bad date or a failed search leaves an empty grid rather than
    // stale rows.
    model_->setBlank();
    const std::optional<SearchPoint> point = SearchPointOf(b);
    if (!point) {
        MSFlexGrid1->setUpdatesEnabled(true);
        Show(BadDateText(LabelText(24), QStringLiteral("年と月を入力してください（日・時・分は省略できます）。")));
        return;
    }
    try {
        model_->setRows(presence_->Search(*point, Combo2->currentText(), searchDepts()));
    } catch (const std::exception& e) {
        MSFlexGrid1->setUpdatesEnabled(true);
        showFailure(e);
        return;
    }
    MSFlexGrid1->setUpdatesEnabled(true);
}

void FormZaiseki::Command3_Click(int index) {
    if (index == 0) {
        // Button 0 toggles by its own caption: while it reads entry 3, it empties the boxes and
        // switches to entry 7; otherwise it fills in the present time and switches back.
        if (Command3[0]->text() == ButtonText(3)) {
            setBoxes({});
            Command3[0]->setText(ButtonText(7));
        } else {
            setBoxes(BoxesAt(Now()));
            Command3[0]->setText(ButtonText(3));
        }
        return;
    }
    // Index 1 fills Text1[2] (in) and index 2 fills Text1[3] (out).
    Text1[static_cast<size_t>(index + 1)]->setText(CanonicalDateTime(Now()));
}

void FormZaiseki::fillPurposes(const QString& select) {
    // Appends to the list, so callers clear Combo3 first.
    Combo3->addItems(setup_.purposes);
    // A null select picks the first purpose, or none if the list is empty. Any other text, even an
    // empty one, picks its exact match, or -1 when it is absent.
    Combo3->setCurrentIndex(select.isNull() ? (Combo3->count() > 0 ? 0 : -1) : Combo3->findText(select, Qt::MatchExactly));
}

void FormZaiseki::Command1_Click() {
    Label8->setText(LabelText(133));
    // Places the frame in new-record mode; the place always comes from the setup's name2 and is
    // not typed.
    newRecord_ = true;
    Text6->setText(setup_.name2);
    Combo1->clear();
    Combo3->clear();
    loadedIn_.clear();
    loadedOut_.clear();
    loadedPurpose_.clear();
    try {
        Combo1->addItems(presence_->People(searchDepts()));
        // Purposes are read again from a fresh Load, so ones added since the screen opened appear;
        // the rest of setup_ is kept.
        setup_.purposes = presence_->Load().purposes;
    } catch (const std::exception& e) {
        showFailure(e);
        return;
    }
    // With people found, the first person and the first purpose are chosen; with none, purposes
    // are listed but nothing is chosen.
    if (Combo1->count() > 0) {
        Combo1->setCurrentIndex(0);
        fillPurposes(QString());
    } else {
        Combo3->addItems(setup_.purposes);
        Combo3->setCurrentIndex(-1);
    }
    setShown();
}

void FormZaiseki::MSFlexGrid1_DblClick(int row) { pickRow(row); }

bool FormZaiseki::pickRow(int row) {
    // Refused for an empty grid or a row outside the data rows; with 3 rows, GridRows is 4 and
    // rows 1 to 3 are accepted.
    if (model_->rows().empty() || row < 1 || row >= GridRows()) return false;
    // Asks before overwriting typed fields; the pick stops if the user keeps them.
    if (!MayReplaceTyped(this)) return false;
    Label8->setText(LabelText(132));
    newRecord_ = false;
    Combo1->clear();
    Combo3->clear();
    // Grid columns used: 3 in, 4 out, 5 place, 7 points (also kept in Label10 as the loaded
    // points), 0 and 1 the person's code and name, 6 the purpose.
    Text1[2]->setText(GridText(row, 3));
    Text1[3]->setText(GridText(row, 4));
    Text6->setText(GridText(row, 5));
    Text7->setText(GridText(row, 7));
    Label10->setText(GridText(row, 7));
    loadedIn_ = Text1[2]->text();
    loadedOut_ = Text1[3]->text();
    Combo1->addItem(ListEntry(GridText(row, 0), GridText(row, 1)));
    Combo1->setCurrentIndex(0);
    fillPurposes(GridText(row, 6));
    // Read back from the combo, so it is empty when the row's purpose is not in the current list.
    loadedPurpose_ = Combo3->currentText();
    setShown();
    return true;
}

void FormZaiseki::Text1_LostFocus(int index) {
    if (index != 3) return;
    // Passing through the box changes nothing: the points follow the times only once they change.
    const QStringList times = {Text1[2]->text(), Text1[3]->text()};
    // The baseline is updated only on a real change, so moving through the box again with the same
    // times keeps typed points.
    if (times == pointsTimes_) return;
    pointsTimes_ = times;
    try {
        // Times that are not times leave the points as typed; the register names the fault.
        if (const auto points = presence_->PointsFor(Text1[2]->text(), Text1[3]->text()))
            Text7->setText(QString::number(*points));
    } catch (const std::exception& e) {
        showFailure(e);
    }
}

void FormZaiseki::clearFrame() {
    // Combo3's items are kept; the baseline is reset at the end so the emptied frame counts as
    // unchanged.
    Label8->clear();
    Combo1->clear();
    Text1[2]->clear();
    Text1[3]->clear();
    Text6->clear();
    Text7->clear();
    Label10->clear();
    Text6->setEnabled(false);
    loadedIn_.clear();
    loadedOut_.clear();
    loadedPurpose_.clear();
    setShown();
}

void FormZaiseki::setShown() {
    shown_ = maintenanceFields();
    // The points baseline moves with the frame, so leaving the out box untouched after a pick
    // keeps the picked points.
    pointsTimes_ = {Text1[2]->text(), Text1[3]->text()};
}

QStringList FormZaiseki::maintenanceFields() const {
    return {Combo1->currentText(), Text1[2]->text(), Text1[3]->text(), Text7->text(), Combo3->currentText()};
}

bool FormZaiseki::hasUnsavedChanges() const { return maintenanceFields() != shown_; }

bool FormZaiseki::saveChanges() {
    // What the register would pass over silently (points without a stay) is named, never dropped
    // unseen nor left behind a silent 「はい」.
    if (registerFrame() == RegisterEnd::Nothing) {
        Show(QString::fromUtf8("「%1」を選んでください。").arg(LabelText(14)));
        Combo1->setFocus(Qt::OtherFocusReason);
    }
    return !hasUnsavedChanges();
}

void FormZaiseki::Command5_Click() { registerFrame(); }

RegisterEnd FormZaiseki::registerFrame() {
    StayForm f;
    f.person = Combo1->currentText();
    f.in = Text1[2]->text();
    f.out = Text1[3]->text();
    f.points = Text7->text();
    f.loadedPoints = Label10->text();
    f.place = Text6->text();
    f.purpose = Combo3->currentText();
    f.newRecord = newRecord_;
    f.loadedIn = loadedIn_;
    f.loadedOut = loadedOut_;
    f.loadedPurpose = loadedPurpose_;
    // Presence may rewrite f.in, f.points and f.loadedPoints, which are copied back into the frame
    // below.
    const RegisterEnd end = presence_->Register(f, setup_.mailMode, *this);
    // The in time is written back for every outcome; the points only for the outcomes listed next.
    Text1[2]->setText(f.in);
    if (end == RegisterEnd::Failed || end == RegisterEnd::MailFailed || end == RegisterEnd::Done) {
        Text7->setText(f.points);
        Label10->setText(f.loadedPoints);
    }
    // A stay saved whose notice mail failed is saved: the frame holds nothing unsaved.
    if (end != RegisterEnd::Done && end != RegisterEnd::MailFailed) return end;
    // Once the stay is saved, the frame is cleared, the grid is searched again so it shows the
    // stay, and new-record mode ends.
    clearFrame();
    Command2_Click();
    newRecord_ = false;
    return end;
}

void FormZaiseki::Command4_Click() {
    // Searches at the present moment first, so the rows handed to MassExit are the people on site
    // now.
    setBoxes(BoxesAt(Now()));
    Command2_Click();
    const MassExitResult r = presence_->MassExit(model_->rows(), setup_.mailMode, *this);
    // Reset again so no progress window stays open, even when the run sent no final
    // done-equals-total call.
    if (progress_) progress_->reset();
    // The grid is refreshed only when the exit actually ran.
    if (r.ran) Command2_Click();
}

}  // namespace kp
