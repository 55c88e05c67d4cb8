/*
 * Builds the stay report screen. A period of two days, the memo column choices, the departments,
 * an optional ID file and a closed-only switch are gathered into a ReportRequest. The StayReport
 * made in Form_Load fills that request into a ReportTable, which is shown in a grid whose first
 * three columns stay frozen. The ID file is checked when it is picked and again at each search,
 * and is read with one encoding remembered per path. The export writes the table the grid holds at
 * that moment.
 */
#include "main/records/report/FormReport.h"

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
#include <QTableView>
#include <QVBoxLayout>

#include "main/data/Clock.h"
#include "main/data/CommonFunction.h"
#include "main/data/ListEntry.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/records/report/ReportModel.h"
#include "main/shell/FrozenGrid.h"
#include "main/shell/FileDialog.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Style.h"

namespace kp {
namespace {

// The period boxes offer this many days, counting back from today.
constexpr int kPeriodDays = 365;
constexpr int kFrozenColumns = 3;  // ID, department, name

QString fileFilter() { return QString::fromUtf8("カンマ区切りファイル(*.csv);;すべてのファイル(*)"); }

QString logLine(const char* fixed, const QString& value = {}) {
    return LogTimePrefix() + QString::fromUtf8(fixed) + value;
}

}  // namespace

FormReport::FormReport(QWidget* parent)
    : QWidget(parent), Combo1(new QComboBox(this)), Combo2(new QComboBox(this)),
      Label1(new QLabel(QString::fromUtf8("～"), this)), Label2(new QLabel(this)), List1(new QListWidget(this)),
      Label4(new QLabel(this)), Label5(new QLabel(this)), Frame1(new QGroupBox(this)), Check2(new QCheckBox(this)),
      Label3(new QLabel(this)), Text1(new QLineEdit(this)), Command1(new QPushButton(QString::fromUtf8("…"), this)),
      Command2(new QPushButton(this)), Command3(new QPushButton(this)),
      Command4(new QPushButton(QString::fromUtf8("？"), this)), MSFlexGrid1(new FrozenGrid(kFrozenColumns, this)),
      model_(new ReportModel(this)) {
    setObjectName(QStringLiteral("FormReport"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(MenuText(5));
    const std::pair<QWidget*, const char*> names[] = {
        {Combo1, "Combo1"},   {Combo2, "Combo2"},     {Label1, "Label1"},     {Label2, "Label2"},
        {List1, "List1"},     {Label4, "Label4"},     {Label5, "Label5"},     {Frame1, "Frame1"},
        {Check2, "Check2"},   {Label3, "Label3"},     {Text1, "Text1"},       {Command1, "Command1"},
        {Command2, "Command2"}, {Command3, "Command3"}, {Command4, "Command4"}, {MSFlexGrid1, "MSFlexGrid1"}};
    for (const auto& [w, name] : names) w->setObjectName(QLatin1String(name));

    // Both day boxes take typed dates as well as picks. Their width holds eleven characters, one
    // more than the ten of yyyy/mm/dd.
    for (QComboBox* day : {Combo1, Combo2}) {
        day->setEditable(true);
        day->setMinimumContentsLength(QStringLiteral("yyyy/mm/dd").size() + 1);
        day->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    // Clicks toggle departments on and off without a modifier key; the selected ones become the
    // request's department codes.
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    // The department list is as tall as the controls beside it: it scrolls rather than push a
    // blank band into the memo frame.
    List1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The scrolling part and the frozen part get the same row height, so their rows stay level.
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(style::Twips(285, this));
    MSFlexGrid1->Frozen()->verticalHeader()->setDefaultSectionSize(style::Twips(285, this));
    MSFlexGrid1->setModel(model_);
    MSFlexGrid1->setAccessibleName(windowTitle() + QStringLiteral("一覧"));
    MSFlexGrid1->Frozen()->setAccessibleName(MSFlexGrid1->accessibleName());
    MSFlexGrid1->setMinimumHeight(style::Twips(4000, this));

    auto* memos = new QHBoxLayout(Frame1);
    // Five memo boxes, Check1(0) to Check1(4). Command2 copies each box's state into the same
    // index of memoColumns.
    for (int k = 0; k < 5; ++k) {
        auto* box = new QCheckBox(Frame1);
        box->setObjectName(QStringLiteral("Check1(%1)").arg(k));
        Check1[static_cast<size_t>(k)] = box;
        memos->addWidget(box);
    }

    auto* period = new QHBoxLayout;
    period->addWidget(Label2);
    period->addWidget(Combo1);
    period->addWidget(Label1);
    period->addWidget(Combo2);
    period->addStretch(1);
    auto* file = new QHBoxLayout;
    file->addWidget(Label3);
    file->addWidget(Text1, 1);
    file->addWidget(Command1);
    file->addWidget(Command4);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Check2);
    buttons->addStretch(1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    auto* left = new QVBoxLayout;
    left->addLayout(period);
    left->addWidget(Frame1);
    left->addLayout(file);
    left->addLayout(buttons);
    auto* depts = new QVBoxLayout;
    depts->addWidget(Label4);
    depts->addWidget(List1, 1);
    depts->addWidget(Label5);
    auto* upper = new QHBoxLayout;
    upper->addLayout(left, 1);
    upper->addLayout(depts);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(upper);
    layout->addWidget(MSFlexGrid1, 1);

    // Keys move through the screen's filters first: period, memo columns, the member list, the
    // departments, then the buttons and the grid.
    QList<QWidget*> order{Combo1, Combo2};
    for (QCheckBox* box : Check1) order << box;
    order << Text1 << Command1 << Command4 << List1 << Check2 << Command2 << Command3 << MSFlexGrid1;
    for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);

    // These are members that can be replaced; when one is empty, the click gets an empty path as
    // if the dialog were cancelled.
    OpenFileDialog = [this] {
        return ChooseFileToOpen(this, Text1->text(), fileFilter());
    };
    SaveFileDialog = [this] { return ChooseFileToSave(this, QString(), fileFilter()); };
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });

    resize(style::Twips(15000, this), style::Twips(9000, this));
    // Runs last, once every control exists, since it fills their captions and lists.
    Form_Load();
}

FormReport::~FormReport() = default;

void FormReport::Form_Load() {
    // The period's two days are read as its first and last day, never as "～".
    style::SetSpokenCaption(Label2, Combo1, LabelText(7), LabelText(7) + QString::fromUtf8("の開始日"));
    style::SetCaption(Label4, List1, LabelText(2));
    Label5->setText(LabelText(13));
    Frame1->setTitle(LabelText(121));
    for (int k = 0; k < 5; ++k) Check1[static_cast<size_t>(k)]->setText(LabelText(27 + k));
    Check2->setText(LabelText(122));
    style::SetCaption(Label3, Text1, LabelText(123));
    Command2->setText(ButtonText(6));
    Command3->setText(ButtonText(1));
    // The last day's caption is the mark between the two days.
    style::SetSpokenCaption(Label1, Combo2, Label1->text(), LabelText(7) + QString::fromUtf8("の終了日"));
    Command1->setAccessibleName(LabelText(123) + QString::fromUtf8("の参照"));
    Command4->setAccessibleName(LabelText(123) + QString::fromUtf8("の説明"));
    ReportIdList.clear();

    QStringList days;
    const QDate today = Now().date();
    // The days in the form the period's message asks for, the boxes wide enough to show it whole.
    for (int d = 0; d < kPeriodDays; ++d) days << today.addDays(-d).toString(QStringLiteral("yyyy/MM/dd"));
    Combo1->clear();
    Combo2->clear();
    Combo1->addItems(days);
    Combo2->addItems(days);
    // Both boxes start on index 0, which is today, so the first period is one day. The lists run
    // newest first, and the last entry is 364 days back.
    Combo1->setCurrentIndex(0);
    Combo2->setCurrentIndex(0);

    // Made anew at each load with the logged-in code. The departments listed below are the ones it
    // makes visible to that login.
    report_ = std::make_unique<StayReport>(Db(), Session().LoginCode);
    List1->clear();
    const Depts& visible = report_->visibleDepts();
    for (qsizetype i = 0; i < visible.codes.size(); ++i)
        List1->addItem(ListEntry(visible.codes[i], visible.names.value(i)));
}

const ReportTable& FormReport::Grid() const { return model_->table(); }

void FormReport::showMissing(const IdListCheck& check) {
    // The missing IDs go to the log before the box is shown.
    WriteLog(logLine("在籍レポート抽出用ID未登録 ", check.missingLog()));
    MsgBox(check.missingText(), MsgButtons::Ok, this, MsgText(36));
}

void FormReport::showGrid(ReportTable table) {
    model_->setTable(std::move(table));
    // Widths are set after the table is in place, one for each column the new table has.
    for (int c = 0; c < model_->columnCount(); ++c)
        MSFlexGrid1->setColumnWidth(c, style::Twips(ReportColumnTwips(c), this));
}

ReadingChoice FormReport::idListReading(const QString& path) {
    // Asked once for the file picked: the report built from it reads it the same way.
    return [this, path](const kv::text::Ambiguity& a) -> std::optional<kv::text::TextEncoding> {
        // The cache holds one path and its encoding. A different path asks again and replaces it.
        // A dismissed question gives nullopt and is not stored, so the next read of that path asks
        // again.
        if (idListRead_ && idListRead_->first == path) return idListRead_->second;
        const std::optional<kv::text::TextEncoding> chosen = AskReading(a, this);
        if (chosen) idListRead_.emplace(path, *chosen);
        return chosen;
    };
}

void FormReport::Command1_Click() {
    WriteLog(logLine("在籍レポート抽出用IDファイル選択ボタンがクリックされました"));
    const QString path = OpenFileDialog ? OpenFileDialog() : QString();
    // An empty path also clears the box, so the next search uses no ID file.
    Text1->setText(path);
    if (path.isEmpty()) return;
    try {
        // Checked here with false, where the search passes true; only the missing lines are
        // reported, and the search checks the file again.
        const IdListCheck check = CheckIdList(Db(), path, false, idListReading(path));
        if (!check.missingLines.isEmpty()) showMissing(check);
    } catch (const std::exception& e) {
        MsgError(e, this);
    }
}

void FormReport::Command2_Click() {
    WriteLog(logLine("在籍レポート検索ボタンがクリックされました"));
    ReportRequest request;
    request.fields.firstDay = Combo1->currentText();
    request.fields.lastDay = Combo2->currentText();
    for (size_t k = 0; k < Check1.size(); ++k) request.fields.memoColumns[k] = Check1[k]->isChecked();
    request.closedOnly = Check2->isChecked();
    for (const QListWidgetItem* item : List1->selectedItems()) request.selectedDepts << ListEntryCode(item->text());
    // Cleared before the file is read, so a search that fails or is cancelled in the ID check
    // leaves no earlier ID list behind.
    ReportIdList.clear();

    QProgressDialog progress(this);
    progress.setLabelText(MenuText(5));
    progress.setWindowModality(Qt::WindowModal);
    // The dialog appears only when the work takes longer than 300 ms.
    progress.setMinimumDuration(300);
    // Filled beside the grid, which shows it once the build ends (or fails part-way).
    ReportTable table;
    bool built = false;  // a failure before the build leaves the last report in the grid
    try {
        const QString path = Text1->text();
        if (!path.isEmpty()) {
            WriteLog(logLine("在籍レポート抽出用IDファイルが指定されています ", path));
            const IdListCheck check = CheckIdList(Db(), path, true, idListReading(path));
            // A cancelled check returns before the build, so the grid keeps the previous report.
            if (check.cancelled) {
                progress.reset();
                return;
            }
            ReportIdList = check.found;
            request.memberIds = check.found;
            if (!check.missingLines.isEmpty()) showMissing(check);
        }
        built = true;
        // On each step the callback sets the maximum before the value, and it returns false once
        // Cancel has been pressed.
        report_->build(request, table, [&progress](qsizetype done, qsizetype total) {
            progress.setMaximum(static_cast<int>(total));
            progress.setValue(static_cast<int>(done));
            return !progress.wasCanceled();
        });
        // The progress dialog is closed before the grid is refilled or any message appears.
        progress.reset();
        showGrid(std::move(table));
    } catch (const std::exception& e) {
        progress.reset();
        // A failure during the build shows the rows filled so far. A failure in the ID check shows
        // only the message and keeps the old report.
        if (built) showGrid(std::move(table));
        MsgError(e, this);
    }
}

void FormReport::Command3_Click() {
    const QString path = SaveFileDialog ? SaveFileDialog() : QString();
    if (path.isEmpty()) return;
    // Exports the table the grid shows now and runs no new search. Each question the export asks
    // becomes a Yes/No box, and Yes answers true.
    const Outcome o = ExportReportCsv(path, model_->table(), [this](const QString& question) {
        return MsgBox(question, MsgButtons::YesNo, this) == QMessageBox::Yes;
    });
    // The export's messages are shown one box at a time, in the order given.
    for (const QString& message : o.messages) MsgBox(message, MsgButtons::Ok, this);
}

// The explanation for the ID file box.
void FormReport::Command4_Click() { MsgBox(MsgText(35), MsgButtons::Ok, this); }

}  // namespace kp
