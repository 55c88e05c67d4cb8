/*
 * Runs a frame that imports stays from a CSV file. The user picks the file, sets whether the first
 * line is skipped and whether stored stays are replaced, and starts the import. InOutImport then
 * runs on a worker thread with its own Database connection to the same file. The worker reports
 * progress through queued calls to a non-modal progress window, and when it ends it queues
 * finishImport on the GUI thread. That call joins the worker, unlocks the inputs, shows the
 * messages and emits ImportEnded. While the import runs, closing the progress window or any window
 * that holds this frame asks whether to stop, and a close held back this way happens at the
 * finish.
 */
#include "main/settings/InOutImportFrame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include "main/data/TextTables.h"
#include "main/settings/InOutImport.h"
#include "main/settings/Pickers.h"
#include "main/shell/ImportProgress.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Style.h"
#include "platform/file/readfile.h"

namespace kp {

namespace {
// Names a widget in the same expression that creates it.
template <typename W>
W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}
}  // namespace

InOutImportFrame::InOutImportFrame(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("Frame2"));
    Label3 = named(new QLabel(this), "Label3");
    Text3 = named(new QLineEdit(this), "Text3");
    Command6 = named(new QPushButton(QStringLiteral("…"), this), "Command6");
    Check2 = named(new QCheckBox(this), "Check2");
    Check3 = named(new QCheckBox(this), "Check3");
    Command2 = named(new QPushButton(this), "Command2");
    Command6->setAccessibleName(QStringLiteral("参照"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label3, 0, 0);
    grid->addWidget(Text3, 0, 1);
    grid->addWidget(Command6, 0, 2);
    grid->addWidget(Check2, 1, 0, 1, 2);
    grid->addWidget(Check3, 2, 0, 1, 2);
    grid->addWidget(Command2, 2, 2);
    grid->setColumnStretch(1, 1);
    LoadCaptions();
    Command2->setEnabled(false);
    const auto enable = [this] { Command2->setEnabled(true); };
    connect(Text3, &QLineEdit::textChanged, this, enable);
    connect(Check2, &QCheckBox::toggled, this, enable);
    connect(Check3, &QCheckBox::toggled, this, enable);
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void InOutImportFrame::LoadCaptions() {
    setTitle(LabelText(239));
    style::SetCaption(Label3, Text3, LabelText(240));
    Check2->setText(LabelText(241));
    Check3->setText(LabelText(242));
    Command2->setText(ButtonText(0));
    // The accessible names follow the captions each time they are loaded again.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{Check2, Check3, Command2})
        b->setAccessibleName(b->text());
}

void InOutImportFrame::Command6_Click() {
    // Cancelling empties the box.
    Text3->setText(PickFile(CsvFileFilter(), Text3->text(), this));
}

void InOutImportFrame::Command2_Click() {
    if (Text3->text().isEmpty() || Importing()) return;
    QString file;
    try {
        // Only the file name crosses to the worker, which opens its own connection; a failure to
        // get the name is shown here and nothing starts.
        file = Db().file();
    } catch (const std::exception& e) {
        MsgError(e, this);
        return;
    }
    // A file that reads two ways is asked about here, before the import starts on its own thread
    // (which tells whatever else is wrong with the file: what is no regular file is left to it).
    std::optional<kv::text::TextEncoding> readAs;
    // readAs stays unset when the file cannot be read or reads only one way; a question the user
    // cancels returns before anything is locked.
    if (const kv::file::ReadResult f = kv::file::ReadWhole(Text3->text(), kv::file::kImportLimit); f.ok()) {
        if (const kv::text::Decoded read = kv::text::readText(f.bytes); read.ambiguity) {
            readAs = AskReading(*read.ambiguity, this);
            if (!readAs) return;
        }
    }
    // The inputs stay locked until finishImport, so the path and options cannot change during the
    // run.
    for (QWidget* w : std::initializer_list<QWidget*>{Text3, Command6, Check2, Check3, Command2}) w->setEnabled(false);
    // There is no cancel button: a stop is asked for only by closing a watched window, which
    // eventFilter turns into a question.
    progress_ = new QProgressDialog(QStringLiteral("取り込んでいます"), QString(), 0, 100, this);
    progress_->setWindowModality(Qt::NonModal);  // the windows go on, and can be closed
    progress_->setCancelButton(nullptr);
    progress_->setMinimumDuration(500);  // short files finish before it shows
    progress_->setValue(0);
    // Every window that closes this frame with it, and the progress window.
    watched_ = {progress_.data()};
    // These windows' closing would destroy this frame while the worker still calls into it.
    for (QWidget* w = this; w; w = w->parentWidget())
        if (w->isWindow() || w->inherits("QMdiSubWindow")) watched_ << w;
    for (const QPointer<QWidget>& w : watched_) w->installEventFilter(this);
    stop_ = std::make_shared<std::atomic<bool>>(false);
    // The path and check states are copied here, so the worker never touches a widget.
    worker_ = std::thread([this, file, path = Text3->text(), skip = Check2->isChecked(), replace = Check3->isChecked(),
                           stop = stop_, readAs] {
        Outcome o;
        int shown = -1;
        try {
            Database db;
            db.open(file, {}, Database::OpenMode::MustExist);
            o = InOutImport(db).Import(path, skip, replace, [&](qint64 done, qint64 total) {
                // A percentage, e.g. done 150 of total 600 gives 25; a total of 0 gives 100.
                const int step = total > 0 ? int(done * 100 / total) : 100;
                // A call is posted only when the percentage changes, so there are at most about a
                // hundred of them, however long the file is.
                if (step == std::exchange(shown, step)) return;
                QMetaObject::invokeMethod(this, [this, step] {
                    // A queued update can arrive after finishImport has deleted the window, and
                    // the QPointer is then null.
                    if (progress_) progress_->setValue(step);
                }, Qt::QueuedConnection);
            }, [stop] { return stop->load(); }, [readAs](const kv::text::Ambiguity&) { return readAs; });
        } catch (const std::exception& e) {
            o.messages << ErrorText(e);
        }
        // Posted as the worker's last action, so the join in finishImport waits only for the
        // thread to return.
        QMetaObject::invokeMethod(this, [this, o] { finishImport(o); }, Qt::QueuedConnection);
    });
}

void InOutImportFrame::finishImport(const Outcome& o) {
    if (worker_.joinable()) worker_.join();
    for (const QPointer<QWidget>& w : watched_)
        if (w) w->removeEventFilter(this);
    watched_.clear();
    // Deleting through the QPointer clears it, which the queued updates check.
    delete progress_.data();
    for (QWidget* w : std::initializer_list<QWidget*>{Text3, Command6, Check2, Check3, Command2}) w->setEnabled(true);
    for (const QString& text : o.messages) MsgBox(text, MsgButtons::Ok, this);
    emit ImportEnded();
    // A close held back by eventFilter happens now, with the event filters already removed.
    if (QWidget* w = closeAfter_.data()) {
        closeAfter_.clear();
        w->close();
    }
}

InOutImportFrame::~InOutImportFrame() {
    // Destruction during an import asks it to stop, and InOutImport undoes its steps. The join
    // waits for the step in progress, since the worker still uses this frame.
    if (stop_) stop_->store(true);
    if (worker_.joinable()) worker_.join();
}

bool InOutImportFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || !Importing()) return QGroupBox::eventFilter(watched, event);
    // The window stays open whatever the answer is; a close the user agrees to happens in
    // finishImport.
    event->ignore();
    // Once a stop has been asked for, further closes are refused without asking again.
    if (!stop_->load() &&
        MsgBox(QStringLiteral("ファイルの取り込み中です。取り込みを中止しますか？\n中止すると、取り込んだ分は取り消されます。"),
               MsgButtons::YesNo, this) == QMessageBox::Yes) {
        stop_->store(true);
        // Closing the progress window only stops the import. Any other window is kept to close at
        // the finish, and only the last one asked about is kept.
        if (watched != progress_.data()) closeAfter_ = qobject_cast<QWidget*>(watched);
    }
    return true;
}

}  // namespace kp
