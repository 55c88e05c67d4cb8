/*
 * Runs the notice screen, which has three frames: one department's IN/OUT notice template
 * (department box, subject, body, save button), the station's notice text with its own save
 * button, and the bulk notice (subject, body, department list, people list, send). Each saved text
 * has a snapshot of what was loaded or saved, and the unsaved-change checks compare the boxes
 * against it. Sending picks the chosen rows into chosen_ and fills the status window with them. It
 * then reads the mail settings, plans the mails and hands them to a BulkNoticeSender. batchDone
 * colours and logs each mail's outcome as it arrives, and runEnded reports at the end. A close
 * asked for during a run only stops the sender; runEnded then does the closing.
 */
#include "main/records/notices/FormInfo.h"

#include <algorithm>
#include <QCloseEvent>
#include <QTimer>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/data/Clock.h"
#include "main/data/CommonFunction.h"
#include "main/data/ListEntry.h"
#include "main/data/Session.h"
#include "main/data/TextTables.h"
#include "main/records/notices/FormStatus.h"
#include "main/records/notices/NoticeTemplates.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Style.h"
#include "platform/widgets/TextKeys.h"

namespace kp {

namespace {

// The editors show line breaks as the editor makes them; they are stored as CR LF.
QString ForEditor(QString stored) {
    // CR LF pairs are turned into LF before lone CRs are, so "a\r\nb" becomes "a\nb" and not
    // "a\n\nb".
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    stored.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return stored;
}

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

// Every widget is created before Form_Load runs, because Form_Load fills their texts and lists.
FormInfo::FormInfo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormInfo"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(MenuText(6));
    Frame1 = Named(new QGroupBox(this), "Frame1");
    Frame2 = Named(new QGroupBox(this), "Frame2");
    Frame3 = Named(new QGroupBox(this), "Frame3");
    QLabel** labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10,
                         &Label11, &Label12, &Label13, &Label14, &Label15, &Label16, &Label17, &Label18, &Label19};
    // The count matches the nineteen label pointers in the array; each label gets the name LabelN,
    // where N is its index plus one.
    for (int i = 0; i < 19; ++i) {
        *labels[i] = new QLabel(this);
        (*labels[i])->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    }
    Combo1 = Named(new QComboBox(Frame2), "Combo1");
    Text1 = Named(new QLineEdit(Frame2), "Text1");
    Text2 = Named(new QPlainTextEdit(Frame2), "Text2");
    Text3 = Named(new QLineEdit(Frame1), "Text3");
    Text4 = Named(new QPlainTextEdit(Frame1), "Text4");
    Text5 = Named(new QPlainTextEdit(Frame3), "Text5");
    QPushButton** buttons[] = {&Command1, &Command2, &Command3, &Command4, &Command5, &Command6};
    for (int i = 0; i < 6; ++i) {
        *buttons[i] = new QPushButton(this);
        (*buttons[i])->setObjectName(QStringLiteral("Command%1").arg(i + 1));
    }
    // Form_Load sets the other buttons' texts from the tables; this arrow button keeps the fixed
    // text set here.
    Command6->setText(QStringLiteral("↓"));
    List1 = Named(new QListWidget(Frame1), "List1");
    List2 = Named(new QListWidget(Frame1), "List2");
    // In MultiSelection a click toggles a row without Ctrl, so several departments and several
    // people can be chosen.
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    List2->setSelectionMode(QAbstractItemView::MultiSelection);
    // The body and the notice hold tabs: Ctrl+Tab types one, Tab moves on.
    for (QPlainTextEdit* box : {Text2, Text4, Text5}) kv::TabLeavesBox(box, true);
    // Tab runs frame by frame, each frame's boxes before its buttons: the template, the station's
    // notice, then the bulk notice.
    const QList<QWidget*> order = {Combo1, Text1, Text2, Command1, Text5, Command3, Text3, Text4,
                                   List2, Command6, List1, Command4, Command5, Command2};
    // Each widget is linked to the one before it, so the loop starts at the second entry.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    // Template editor: department, subject, body, and the placeholders beside them.
    auto* hints = new QVBoxLayout;
    for (QLabel* l : {Label16, Label14, Label18, Label17, Label9, Label5, Label11, Label3, Label4}) hints->addWidget(l);
    hints->addStretch(1);
    auto* g2 = new QGridLayout(Frame2);
    g2->addWidget(Combo1, 0, 0, 1, 2);
    g2->addWidget(Label8, 0, 2);
    g2->addWidget(Label1, 1, 0);
    g2->addWidget(Text1, 1, 1);
    g2->addWidget(Label2, 2, 0, Qt::AlignTop);
    g2->addWidget(Text2, 2, 1);
    g2->addLayout(hints, 1, 2, 2, 1);
    g2->addWidget(Command1, 3, 2);
    g2->setColumnStretch(1, 1);
    auto* g3 = new QGridLayout(Frame3);
    g3->addWidget(Text5, 0, 0);
    g3->addWidget(Command3, 0, 1, Qt::AlignBottom);

    // Bulk notice: subject and body, then departments, the list button and the people.
    auto* g1 = new QGridLayout(Frame1);
    g1->addWidget(Label6, 0, 0);
    g1->addWidget(Text3, 0, 1, 1, 3);
    g1->addWidget(Label7, 1, 0, Qt::AlignTop);
    g1->addWidget(Text4, 1, 1, 1, 3);
    auto* bulkHints = new QHBoxLayout;
    for (QLabel* l : {Label15, Label19, Label12, Label13}) bulkHints->addWidget(l);
    bulkHints->addStretch(1);
    g1->addLayout(bulkHints, 2, 1, 1, 3);
    g1->addWidget(Label10, 3, 0, 1, 2);
    g1->addWidget(List2, 4, 0, 1, 2);
    g1->addWidget(Command6, 4, 2);
    g1->addWidget(List1, 4, 3);
    auto* choose = new QHBoxLayout;
    choose->addStretch(1);
    choose->addWidget(Command4);
    choose->addWidget(Command5);
    choose->addWidget(Command2);
    g1->addLayout(choose, 5, 0, 1, 4);
    g1->setColumnStretch(3, 2);

    auto* left = new QVBoxLayout;
    left->addWidget(Frame2, 3);
    left->addWidget(Frame3, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(Frame1, 1);

    style::SetCaption(Label1, Text1, QString());
    style::SetCaption(Label2, Text2, QString());
    style::SetCaption(Label6, Text3, QString());
    style::SetCaption(Label7, Text4, QString());

    // activated fires only when the user picks an entry. The setCurrentIndex calls in Form_Load
    // and in pickDepartment's undo therefore do not start another pick.
    connect(Combo1, &QComboBox::activated, this, [this] { pickDepartment(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    // Any edit enables the save button again. Form_Load disables it only after loading, because
    // putting the loaded text into the box also fires this.
    connect(Text1, &QLineEdit::textChanged, this, [this] { Command1->setEnabled(true); });
    connect(Text2, &QPlainTextEdit::textChanged, this, [this] { Command1->setEnabled(true); });
    // During a run the send button stays disabled even when the text is edited. bulkEdited_
    // records the typing for bulkTyped.
    connect(Text3, &QLineEdit::textChanged, this, [this] {
        Command2->setEnabled(!Sending());
        bulkEdited_ = true;
    });
    connect(Text4, &QPlainTextEdit::textChanged, this, [this] {
        Command2->setEnabled(!Sending());
        bulkEdited_ = true;
    });
    connect(Text5, &QPlainTextEdit::textChanged, this, [this] { Command3->setEnabled(true); });

    resize(style::Twips(15000, this), style::Twips(8400, this));
    Form_Load();
}

// The sender's destructor stops after the mail under way and waits for it. Resetting it here makes
// that wait happen while the screen's members, which its queued signals reach, still exist.
FormInfo::~FormInfo() {
    // A run still under way ends after its current mail.
    sender_.reset();
}

// The buttons are disabled last, because filling the boxes above fires their textChanged handlers,
// which enable them.
void FormInfo::Form_Load() {
    Command1->setText(ButtonText(13));
    Command3->setText(ButtonText(13));
    Command2->setText(ButtonText(11));
    Command4->setText(ButtonText(10));
    Command5->setText(ButtonText(9));
    Frame1->setTitle(LabelText(156));
    Frame2->setTitle(LabelText(157));
    Frame3->setTitle(LabelText(146));
    // Each label is paired with its table entry. The bulk frame's subject and body labels reuse
    // the same entries as the template frame's.
    const std::pair<QLabel*, int> captions[] = {
        {Label1, 10}, {Label2, 33}, {Label8, 166}, {Label16, 161}, {Label14, 165}, {Label18, 163}, {Label17, 160},
        {Label9, 162}, {Label5, 168}, {Label11, 169}, {Label3, 159}, {Label4, 164}, {Label6, 10}, {Label7, 33},
        {Label15, 161}, {Label19, 165}, {Label12, 163}, {Label13, 160}, {Label10, 13}};
    for (const auto& [label, entry] : captions) label->setText(LabelText(entry));
    // Both frames have a subject and a body: each is named after its frame.
    style::NameInFrame(Text1, LabelText(10));
    style::NameInFrame(Text2, LabelText(33));
    style::NameInFrame(Text3, LabelText(10));
    style::NameInFrame(Text4, LabelText(33));
    Text5->setAccessibleName(LabelText(146));
    // The lists have no caption of their own: they take the names their buttons have on the toolbar.
    List2->setAccessibleName(MenuText(8));
    List1->setAccessibleName(MenuText(7));
    // Each update button is read with the frame it saves; the arrow lists the chosen departments' people.
    style::NameButtonFor(Command1, Frame2->title(), Command1->text());
    style::NameButtonFor(Command3, Frame3->title(), Command3->text());
    Command6->setAccessibleName(QString::fromUtf8("%1の%2を表示").arg(MenuText(8), MenuText(7)));

    // List2 and Combo1 are filled from the same visible_ in the same order. names.value gives an
    // empty name where a name is missing.
    visible_ = VisibleDepartments();
    List2->clear();
    for (int i = 0; i < visible_.codes.size(); ++i)
        List2->addItem(ListEntry(visible_.codes[i], visible_.names.value(i)));
    // No department is selected yet, so the people list shows whatever ListedDepartments gives for
    // an empty choice.
    fillPeople();

    Combo1->clear();
    for (int i = 0; i < visible_.codes.size(); ++i)
        Combo1->addItem(ListEntry(visible_.codes[i], visible_.names.value(i)));
    // Without any department, showTemplate still runs so the template snapshots match what the
    // boxes show.
    if (Combo1->count() > 0) {
        Combo1->setCurrentIndex(0);
        Combo1_Click();
    } else {
        showTemplate();
    }
    Text5->setPlainText(ForEditor(NoticeTemplates(Db()).LoadNoticeText()));
    // The snapshot is read back from the box and not from the stored text. Stored CR LF against
    // the editor's LF then does not count as a change.
    shownNotice_ = Text5->toPlainText();
    Command1->setEnabled(false);
    Command3->setEnabled(false);
    Command2->setEnabled(false);
}

void FormInfo::showTemplate() {
    // Loads the template of the code in the department box. The snapshots are read back from the
    // boxes so templateChanged compares like with like, and shownDept_ is what pickDepartment
    // restores.
    const NoticeTemplate t = NoticeTemplates(Db()).Load(ListEntryCode(Combo1->currentText()));
    Text1->setText(t.title);
    Text2->setPlainText(ForEditor(t.honbun));
    shownTitle_ = Text1->text();
    shownBody_ = Text2->toPlainText();
    shownDept_ = Combo1->currentIndex();
}

void FormInfo::pickDepartment() {
    // Another department's template would replace the one being typed: the typed one stays,
    // with its department in the box, unless the user drops it.
    if (!MayReplaceTyped(this, templateChanged(), QString::fromUtf8("選んだ%1の文面").arg(LabelText(2)))) {
        // The user has already moved the box; putting back the shown department keeps it matching
        // the template still in the boxes.
        Combo1->setCurrentIndex(shownDept_);
        return;
    }
    Combo1_Click();
}

bool FormInfo::templateChanged() const { return Text1->text() != shownTitle_ || Text2->toPlainText() != shownBody_; }
bool FormInfo::noticeChanged() const { return Text5->toPlainText() != shownNotice_; }
// Clearing both bulk boxes counts as no change even after typing, because both must be
// non-empty-or-typed for it to matter.
bool FormInfo::bulkTyped() const { return bulkEdited_ && (!Text3->text().isEmpty() || !Text4->toPlainText().isEmpty()); }

bool FormInfo::hasUnsavedChanges() const { return templateChanged() || noticeChanged() || bulkTyped(); }

bool FormInfo::saveChanges() {
    // Each save runs only for a changed text. A save that fails leaves its text changed, and its
    // own box has already told the user why.
    if (templateChanged()) Command1_Click();
    if (noticeChanged()) Command3_Click();
    // The bulk message appears only when the bulk notice is the sole change left. With a failed
    // save still pending, the user is not shown a second box.
    if (bulkTyped() && !templateChanged() && !noticeChanged())
        MsgBox(QString::fromUtf8("%1の%2と%3は保存できません。送信するか、閉じるときに「いいえ」を選んで捨ててください。")
                   .arg(LabelText(156), LabelText(10), LabelText(33)),
               MsgButtons::Ok, this);
    // Returns true only when nothing is left unsaved. A typed bulk notice therefore always keeps
    // the screen open.
    return !hasUnsavedChanges();
}

void FormInfo::Combo1_Click() {
    // The boxes are cleared first, so a failed load leaves them empty instead of showing the
    // previous department's text under the new department.
    Text1->clear();
    Text2->clear();
    try {
        showTemplate();
    } catch (const std::exception& e) {
        MsgError(e, this);
    }
    Command1->setEnabled(true);
}

void FormInfo::Command1_Click() {
    // An empty department box means there is nowhere to save; this happens when no departments are
    // visible.
    if (Combo1->currentText().isEmpty()) {
        // Name what is missing: with no department to choose the user could not tell what to fill in.
        MsgBox(MsgText(0) + QStringLiteral("\r\n") + QString::fromUtf8("保存先の%1がありません。").arg(LabelText(2)),
               MsgButtons::Ok, this);
        return;
    }
    SaveOutcome saved;
    try {
        saved = NoticeTemplates(Db()).Save(ListEntryCode(Combo1->currentText()), {Text1->text(), Text2->toPlainText()});
    } catch (const std::exception& e) {
        MsgError(e, this);
        return;
    }
    // The snapshot moves only on a real save. The button stays enabled after a refused save so the
    // user can try again.
    if (saved.saved()) {
        shownTitle_ = Text1->text();
        shownBody_ = Text2->toPlainText();
    }
    MsgBox(OutcomeText(saved), MsgButtons::Ok, this);
    if (saved.saved()) Command1->setEnabled(false);
}

void FormInfo::Command3_Click() {
    const QString typed = Text5->toPlainText();
    const SaveOutcome saved = NoticeTemplates(Db()).SaveNoticeText(typed);
    // The snapshot is the text sent to the save, taken before the message box, so edits made later
    // still count as changes.
    if (saved.saved()) shownNotice_ = typed;
    MsgBox(OutcomeText(saved), MsgButtons::Ok, this);
}

void FormInfo::fillPeople() {
    QStringList chosen;
    for (int i = 0; i < List2->count(); ++i)
        if (List2->item(i)->isSelected()) chosen << ListEntryCode(List2->item(i)->text());
    people_ = ListNoticePeople(Db(), ListedDepartments(visible_, chosen));
    List1->clear();
    // Each row stores its index into people_ under UserRole. PersonOfRow finds the person through
    // that index and never reads the row text.
    for (int i = 0; i < static_cast<int>(people_.size()); ++i) {
        auto* item = new QListWidgetItem(people_[static_cast<size_t>(i)].entry(), List1);
        item->setData(Qt::UserRole, i);
    }
}

const NoticeRecipient& FormInfo::PersonOfRow(int row) const {
    // at() throws if the stored index is not in people_.
    return people_.at(static_cast<size_t>(List1->item(row)->data(Qt::UserRole).toInt()));
}

void FormInfo::Command6_Click() {
    try {
        // If listing the people throws, people_ and the list are left as they were, because both
        // change only after ListNoticePeople returns.
        fillPeople();
    } catch (const std::exception& e) {
        MsgError(e, this);
    }
}

void FormInfo::Command4_Click() {
    for (int i = 0; i < List1->count(); ++i) List1->item(i)->setSelected(true);
}

void FormInfo::Command5_Click() {
    for (int i = 0; i < List1->count(); ++i) List1->item(i)->setSelected(false);
}

void FormInfo::Command2_Click() {
    // Returns at once while a run is under way, so a second click cannot start a second sender.
    if (Sending()) return;
    Command2->setEnabled(false);
    // Both the subject and the body are required. The button is enabled again so the user can fill
    // them in and retry.
    if (Text4->toPlainText().isEmpty() || Text3->text().isEmpty()) {
        MsgBox(MsgText(31), MsgButtons::Ok, this);
        Command2->setEnabled(true);
        return;
    }
    // Starting a send counts the bulk notice as no longer unsaved. notSent_ counts this run's
    // failures from zero.
    bulkEdited_ = false;
    notSent_ = 0;
    // One status window is kept and reused. QPointer becomes null once WA_DeleteOnClose deletes
    // the closed window, and the next run then makes a new one.
    if (!status_) {
        status_ = new FormStatus(this);
        status_->setAttribute(Qt::WA_DeleteOnClose);
        // The clerk comes back to where the run was started, not to the screen's first field.
        connect(status_, &FormStatus::closed, this, [this] {
            // The zero-delay timer moves focus after the close has finished. Otherwise the closing
            // window's own focus changes could override it.
            QTimer::singleShot(0, this, [this] {
                Command2->setFocus(Qt::OtherFocusReason);
                window()->activateWindow();
            });
        });
    }
    status_->show();
    status_->raise();

    // rows is built in the same order as chosen_. So status row r is chosen person r, the index
    // the batches and MarkRow use.
    std::vector<NoticeRecipient>& chosen = chosen_;
    chosen.clear();
    batchesDone_ = 0;
    std::vector<std::pair<QString, QString>> rows;
    for (int i = 0; i < List1->count(); ++i) {
        if (!List1->item(i)->isSelected()) continue;
        chosen.push_back(PersonOfRow(i));
        rows.emplace_back(chosen.back().displayName, chosen.back().mail);
    }
    // runEnded shows its summary box only when someone was chosen.
    anyChosen_ = !chosen.empty();
    status_->Begin(rows);
    BulkMailConfig config;
    try {
        config = BulkMailConfig::Load(Db());
        // The body is stored with CR LF line breaks. Now() supplies the time used for {DATE} and
        // {TIME}.
        batches_ = PlanNoticeBatches(chosen, Text3->text(), ToCrLf(Text4->toPlainText()), Now());
    } catch (const std::exception& e) {
        // Nothing went out: every row failed, and the window works again.
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) status_->MarkRow(r, false);
        status_->Finish();
        Command2->setEnabled(true);
        MsgError(e, this);
        statusToFront();
        return;
    }
    // When planning gives no mails, no sender is made and the run ends at once. The previous
    // sender_, if any, is kept.
    if (batches_.empty()) {
        runEnded();
        return;
    }
    // Replacing sender_ destroys the previous one, whose destructor waits for it. The sender is
    // given its own copies of the settings, mails and people.
    sender_ = std::make_unique<BulkNoticeSender>(config, batches_, chosen_);
    // The sender emits from its own thread, so these automatic connections run the slots on the
    // window's thread, where batches_ and chosen_ are used.
    connect(sender_.get(), &BulkNoticeSender::batchDone, this, &FormInfo::batchDone);
    connect(sender_.get(), &BulkNoticeSender::finished, this, &FormInfo::runEnded);
    sender_->start();
}

void FormInfo::batchDone(int batch, const BatchOutcome& outcome) {
    // An outcome is ignored after the status window was closed, or when its index is not a planned
    // mail. batchesDone_ makes PeopleNotMailed start at the next mail.
    if (!status_ || batch < 0 || batch >= static_cast<int>(batches_.size())) return;
    batchesDone_ = batch + 1;
    // The people not reached are marked and logged each with their own reason; the rest of the
    // mail went out.
    NoticeBatch rest;
    // Example: a mail for people {3,4,5} with 4 refused. Row 4 is marked failed and logged. Rest
    // is {3,5}: with no failure only row 5 is marked sent; with a failure rows 3 and 5 are marked
    // failed, notSent_ grows by 2 and one line logs both.
    for (int row : batches_[static_cast<size_t>(batch)].people) {
        const auto refused = std::find_if(outcome.refused.begin(), outcome.refused.end(),
                                          [row](const auto& r) { return r.first == row; });
        if (refused == outcome.refused.end()) {
            rest.people.push_back(row);
            continue;
        }
        status_->MarkRow(row, false);
        ++notSent_;
        // A batch that holds only this person makes the log line name just them.
        WriteLog(NoticeFailureLogLine(chosen_, NoticeBatch{{}, {}, {}, {row}}, refused->second));
    }
    // When everyone in the mail was refused one by one, nothing is left to mark.
    if (rest.people.empty()) return;
    if (outcome.failure.isEmpty()) {
        // Only the person who closes the mail is marked sent.
        status_->MarkRow(rest.people.back(), true);
    } else {
        // Everyone the refused mail carried is marked, not only the one who closed it.
        for (int row : rest.people) status_->MarkRow(row, false);
        notSent_ += static_cast<int>(rest.people.size());
        WriteLog(NoticeFailureLogLine(chosen_, rest, outcome.failure));
    }
}

void FormInfo::runEnded() {
    if (status_) status_->Finish();
    Command2->setEnabled(true);
    // A close was asked for during the run. The people of the mails not yet sent are reported and
    // logged, and then the screen closes.
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        const StoppedRunTexts told = StoppedRunNotice(chosen_, PeopleNotMailed(batches_, batchesDone_));
        if (!told.message.isEmpty()) {
            WriteLog(told.logLine);
            MsgBox(told.message, MsgButtons::Ok, this);
        }
        emit sendFinished();
        // Inside an MDI sub-window the sub-window is closed, so its frame goes as well; otherwise
        // the form closes itself.
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        frame->close();
        return;
    }
    // With nobody chosen the run ends without a box.
    if (anyChosen_) {
        QString text = MsgText(6);
        // Who was not mailed is shown only in the status window: the box sends the user there.
        if (notSent_ > 0)
            text += QStringLiteral("\r\n") + QString::fromUtf8("%1人に送信できませんでした。「%2」の画面で「%3」の行を確認してください。")
                                               .arg(notSent_)
                                               .arg(LabelText(230), LabelText(232));
        MsgBox(text, MsgButtons::Ok, this);
        statusToFront();
    }
    emit sendFinished();
}

void FormInfo::statusToFront() {
    if (!status_) return;
    status_->show();
    status_->raise();
    status_->activateWindow();
}

void FormInfo::closeEvent(QCloseEvent* e) {
    // With no run under way the screen closes as usual.
    if (!Sending()) {
        e->accept();
        return;
    }
    e->ignore();
    // A stop is already pending, so the question is not asked again; runEnded closes the screen.
    if (closeAfterRun_) return;
    if (MsgBox(QString::fromUtf8("一斉通知メールを送信中です。\r\n送信中のメールの後で送信を止めて閉じますか？"),
               MsgButtons::YesNo, this) != QMessageBox::Yes)
        return;
    // The run may have ended while the question was open.
    if (!Sending()) {
        e->accept();
        return;
    }
    // The event stays ignored. runEnded sees the flag and closes once the mail under way is done.
    closeAfterRun_ = true;
    sender_->stop();
}

}  // namespace kp
