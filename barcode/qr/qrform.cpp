/*
 * Builds the text for a QR symbol from a dialog with tabs for a contact card, a mail message and a
 * bookmark, escaped for the MECARD, MATMSG and MEBKM formats. Create puts the composed text into
 * the host window's code box, redraws it there and shows the host's picture on the symbol tab.
 * Mail addresses are kept in a list file in the program folder. The list is loaded when the dialog
 * is built, offered in both address boxes, grows with each address sent, and is written back once
 * when the dialog closes. A refusal to read the file turns off saving for the rest of the dialog's
 * life.
 */
#include "barcode/qr/qrform.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "barcode/qr/yomi.h"
#include "platform/file/readfile.h"
#include "platform/file/wholefile.h"
#include "platform/text/cp932.h"
#include "platform/widgets/PlainText.h"
#include "platform/widgets/TextKeys.h"

namespace kd::qr {

QString QrEscapeField(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        // Puts a backslash before each separator the formats use, and before the backslash itself.
        // For example, a;b,c becomes a\;b\,c.
        if (c == u'\\' || c == u';' || c == u':' || c == u',') out += u'\\';
        out += c;
    }
    return out;
}

QString ComposeMecard(const MecardFields& f) {
    QString t = QStringLiteral("MECARD:");
    if (!f.surname.isEmpty()) {
        t += QStringLiteral("N:") + QrEscapeField(f.surname);
        // The given name is only written together with a surname. A given name alone, or a reading
        // alone, is dropped.
        if (!f.givenName.isEmpty()) t += u',' + QrEscapeField(f.givenName);
        t += u';';
    }
    if (!f.surnameReading.isEmpty()) {
        t += QStringLiteral("SOUND:") + QrEscapeField(f.surnameReading);
        if (!f.givenReading.isEmpty()) t += u',' + QrEscapeField(f.givenReading);
        t += u';';
    }
    for (const QString* tel : {&f.phone1, &f.phone2})
        if (!tel->isEmpty()) t += QStringLiteral("TEL:") + QrEscapeField(*tel) + u';';
    for (const QString* mail : {&f.mail1, &f.mail2})
        if (!mail->isEmpty()) t += QStringLiteral("EMAIL:") + QrEscapeField(*mail) + u';';
    if (!f.note.isEmpty()) t += QStringLiteral("NOTE:") + QrEscapeField(f.note) + u';';
    // The extra semicolon closes the record. For example, surname A, given name B and phone 1 give
    // MECARD:N:A,B;TEL:1;; and empty fields give MECARD:;.
    return t + u';';
}

QString ComposeMatmsg(const QString& to1, const QString& to2, const QString& subject, const QString& body) {
    QString t = QStringLiteral("MATMSG:");
    for (const QString* to : {&to1, &to2})
        if (!to->isEmpty()) t += QStringLiteral("TO:") + QrEscapeField(*to) + u';';
    if (!subject.isEmpty()) t += QStringLiteral("SUB:") + QrEscapeField(subject) + u';';
    // Line breaks in the body are turned into CR LF before escaping.
    if (!body.isEmpty()) t += QStringLiteral("BODY:") + QrEscapeField(kv::text::toCrlf(body)) + u';';
    return t + u';';
}

QString ComposeMebkm(const QString& title, const QString& url) {
    QString t = QStringLiteral("MEBKM:");
    if (!title.isEmpty()) t += QStringLiteral("TITLE:") + QrEscapeField(title) + u';';
    if (!url.isEmpty()) t += QStringLiteral("URL:") + QrEscapeField(url) + u';';
    return t + u';';
}

QString QrAddressList::load(const QString& path) {
    // All state is cleared first, so any failure below leaves an empty list with no lines to write
    // back.
    items_.clear();
    lines_.clear();
    form_ = {};
    const kv::file::ReadResult read = kv::file::ReadWhole(path, kv::file::kListLimit);
    // A file that does not exist yet is not an error: the list starts empty.
    if (read.missing()) return {};
    if (!read.ok()) return kv::file::UnreadableFileText(path, read.reason);
    if (int badLine = 0; !kv::text::ReadLines(read.bytes, lines_, form_, badLine)) {
        // A file with a line that cannot be read is refused whole, and its reason goes back to the
        // caller.
        lines_.clear();
        form_ = {};
        return kv::text::RefusedFileText(path, badLine);
    }
    // Empty lines are kept in lines_ so they are written back, but they are not offered as
    // addresses.
    for (const kv::text::FileLine& l : lines_)
        if (!l.text.isEmpty()) items_ << l.text;
    return {};
}

bool QrAddressList::save(const QString& path, QString* error) {
    // An added address the file cannot take (its encoding cannot hold it, it would make the file
    // read as other text or two encodings in one) is left out, naming the reason; the lines read
    // are written back as they were.
    std::vector<kv::text::FileLine> lines = lines_;
    QStringList left;
    std::optional<QByteArray> bytes;
    kv::text::LineFailure failure;
    // Each failure other than size removes one added line and tries again. The line removed is the
    // one the failure names, if that line was added, or else the first added line. Lines read from
    // the file are never removed. The loop ends when the bytes can be made, when the file is too
    // large, or when there is no added line left to drop.
    while (!(bytes = kv::text::WriteLines(lines, form_, &failure, kv::file::kListLimit))) {
        if (failure.why == kv::text::LineFailure::TooLarge) break;
        auto added = std::find_if(lines.begin(), lines.end(), [](const kv::text::FileLine& l) { return !l.kept; });
        if (failure.line >= 0 && size_t(failure.line) < lines.size() && !lines[size_t(failure.line)].kept)
            added = lines.begin() + failure.line;
        if (added == lines.end()) break;
        left << kv::text::FailureReason(failure, form_, QStringLiteral("アドレス「%1」").arg(added->text), kv::file::kListLimit);
        lines.erase(added);
    }
    if (!bytes) {
        const QString reason = failure.why == kv::text::LineFailure::TooLarge
                                   ? kv::text::FailureReason(failure, form_, {}, kv::file::kListLimit)
                                   : QStringLiteral("ほかの文字として読まれてしまいます。");
        if (error) *error = QStringLiteral("%1 に書き込めません: %2このファイルは書き換えていません。").arg(QDir::toNativeSeparators(path), reason);
        return false;
    }
    if (QString cause; !kv::file::WriteWhole(path, *bytes, &cause)) {
        if (error) *error = QStringLiteral("%1 に書き込めません: %2").arg(QDir::toNativeSeparators(path), cause);
        return false;
    }
    // Rereads the bytes just written, so lines_ and items_ match the file as now saved, with the
    // dropped addresses gone.
    if (int badLine = 0; kv::text::ReadLines(*bytes, lines_, form_, badLine)) {
        items_.clear();
        for (const kv::text::FileLine& l : lines_)
            if (!l.text.isEmpty()) items_ << l.text;
    }
    // The file was written, but false still reports the addresses that were left out.
    if (!left.isEmpty()) {
        if (error) *error = left.join(QLatin1Char('\n')) + QStringLiteral("\nこのアドレスは保存していません（ほかは保存しました）。");
        return false;
    }
    return true;
}

void QrAddressList::update(const QString& address) {
    if (address.isEmpty()) return;
    // Duplicates are matched without regard to case, so an address differing only in case is not
    // added again.
    for (const QString& a : items_)
        if (a.compare(address, Qt::CaseInsensitive) == 0) return;
    // After the first address, which stays first; the lines around keep their places.
    auto at = std::find_if(lines_.begin(), lines_.end(), [](const kv::text::FileLine& l) { return !l.text.isEmpty(); });
    // The new line is inserted without the kept flag, which save treats as an added line it may
    // leave out.
    lines_.insert(at == lines_.end() ? at : at + 1, {address, {}, std::nullopt, false});
    // Goes at index 1 to match its place after the first line with text, or at 0 when the list is
    // empty.
    items_.insert(items_.isEmpty() ? 0 : 1, address);
}

}  // namespace kd::qr

using kd::qr::QrPictureView;

namespace {

QLineEdit* lineEdit(const char* name, QWidget* parent, bool imeOff = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Turns the input method off for boxes meant for phone numbers and mail addresses.
    if (imeOff) e->setAttribute(Qt::WA_InputMethodEnabled, false);
    return e;
}

QWidget* page(const char* name) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace

TQRForm::TQRForm(TQRFormHost* host, const QString& programFolder, QWidget* parent)
    : QDialog(parent), host_(host), addressFile_(QDir(programFolder).filePath(QStringLiteral("Address.txt"))) {
    setObjectName(QStringLiteral("QRForm"));
    setWindowTitle(QStringLiteral("QRコード補助(DoCoMo用)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages must exist before buildAddressBook and the other tabs, which create their boxes on
    // them.
    P1 = page("P1");
    P2 = page("P2");
    P3 = page("P3");
    P4 = page("P4");

    buildAddressBook();

    // Mail
    Address1 = new QComboBox(P2);
    Address1->setObjectName(QStringLiteral("Address1"));
    Address2 = new QComboBox(P2);
    Address2->setObjectName(QStringLiteral("Address2"));
    for (QComboBox* c : {Address1, Address2}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    Sub = lineEdit("Sub", P2);
    Body = new QPlainTextEdit(P2);
    Body->setObjectName(QStringLiteral("Body"));
    // The body is data for the symbol and may hold tabs: Ctrl+Tab types one, Tab moves on.
    kv::TabLeavesBox(Body, true);
    auto* f2 = new QFormLayout(P2);
    f2->addRow(QStringLiteral("宛先１"), Address1);
    f2->addRow(QStringLiteral("宛先２"), Address2);
    f2->addRow(QStringLiteral("表題"), Sub);
    f2->addRow(QStringLiteral("本文"), Body);
    // The typing part of an address list is read on its own.
    Address1->lineEdit()->setAccessibleName(QStringLiteral("宛先１"));
    Address2->lineEdit()->setAccessibleName(QStringLiteral("宛先２"));

    // Bookmark
    SiteN = lineEdit("SiteN", P3);
    UrlN = lineEdit("UrlN", P3);
    auto* f3 = new QFormLayout(P3);
    f3->addRow(QStringLiteral("サイト名"), SiteN);
    f3->addRow(QStringLiteral("ＵＲＬ"), UrlN);

    // Symbol, on white
    auto* panel = new QWidget(P4);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    Image1 = new QrPictureView(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("QRコード"));
    auto* pl = new QVBoxLayout(panel);
    pl->addWidget(Image1, 0, Qt::AlignCenter);
    auto* l4 = new QVBoxLayout(P4);
    l4->addWidget(panel);

    PageControl1->addTab(P1, QStringLiteral("アドレス帳"));
    PageControl1->addTab(P2, QStringLiteral("メール連携"));
    PageControl1->addTab(P3, QStringLiteral("ブックマーク"));
    PageControl1->addTab(P4, QStringLiteral("QRコード"));

    Button1 = new QPushButton(QStringLiteral("作成(&S)"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Neither button becomes the dialog's default when it has focus.
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TQRForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* top = new QVBoxLayout(this);
    top->addWidget(PageControl1);
    top->addLayout(buttons);
    // The dialog takes its layout's size, so it fits each new picture on the symbol tab.
    top->setSizeConstraint(QLayout::SetFixedSize);

    Yomi1 = new TYomi(this);
    Yomi1->setObjectName(QStringLiteral("Yomi1"));
    // Each reading helper watches a kanji name box, and its result fills the matching reading box
    // through Yomi1Yomi and Yomi2Yomi.
    Yomi1->setYomiControl(KFirstN);
    Yomi2 = new TYomi(this);
    Yomi2->setObjectName(QStringLiteral("Yomi2"));
    Yomi2->setYomiControl(KLastN);
    connect(Yomi1, &TYomi::OnYomi, this, &TQRForm::Yomi1Yomi);
    connect(Yomi2, &TYomi::OnYomi, this, &TQRForm::Yomi2Yomi);

    // Loading the address list comes last because filling the lists needs Address1 and Address2.
    FormCreate();
}

// The address book page: a name in kanji and in reading, two phones, two mail addresses, a note.
void TQRForm::buildAddressBook() {
    KFirstN = lineEdit("KFirstN", P1);
    KLastN = lineEdit("KLastN", P1);
    FirstN = lineEdit("FirstN", P1);
    LastN = lineEdit("LastN", P1);
    Phone1 = lineEdit("Phone1", P1, true);
    Phone2 = lineEdit("Phone2", P1, true);
    mail1 = lineEdit("mail1", P1, true);
    mail2 = lineEdit("mail2", P1, true);
    Note = lineEdit("Note", P1);
    auto* g = new QGridLayout(P1);
    g->addWidget(new QLabel(QStringLiteral("姓")), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("名")), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("漢字名")), 1, 0);
    g->addWidget(KFirstN, 1, 1);
    g->addWidget(KLastN, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("フリガナ")), 2, 0);
    g->addWidget(FirstN, 2, 1);
    g->addWidget(LastN, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("電話番号")), 3, 0);
    g->addWidget(Phone1, 3, 1);
    g->addWidget(Phone2, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("メールアドレス１")), 4, 0);
    g->addWidget(mail1, 4, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("メールアドレス２")), 5, 0);
    g->addWidget(mail2, 5, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("メモ")), 6, 0);
    g->addWidget(Note, 6, 1, 1, 2);
    g->setRowStretch(7, 1);
    // The captions stand above and beside the boxes, not one to a box: each box says its row and column.
    const std::pair<QLineEdit*, const char*> spoken[] = {
        {KFirstN, "漢字名 姓"}, {KLastN, "漢字名 名"}, {FirstN, "フリガナ 姓"}, {LastN, "フリガナ 名"},
        {Phone1, "電話番号１"}, {Phone2, "電話番号２"}, {mail1, "メールアドレス１"}, {mail2, "メールアドレス２"},
        {Note, "メモ"}};
    for (const auto& [box, name] : spoken) box->setAccessibleName(QString::fromUtf8(name));
}

void TQRForm::FormCreate() {
    if (const QString refusal = addresses_.load(addressFile_); !refusal.isEmpty())
        addressRefusal_ = refusal + QStringLiteral("\r\n宛先の一覧は読み込まず、保存もしません。");
    if (!addresses_.isEmpty()) fillAddressLists();
}

void TQRForm::fillAddressLists() {
    for (QComboBox* c : {Address1, Address2}) {
        // The typed text is saved and restored around refilling, and index -1 leaves no item
        // selected, so refilling never changes what either box shows.
        const QString text = c->currentText();
        c->clear();
        c->addItems(addresses_.items());
        c->setCurrentIndex(-1);
        c->setEditText(text);
    }
}

void TQRForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Re-arms done, so closing after each showing saves the list once.
    closed_ = false;
    FormShow();
}

void TQRForm::FormShow() {
    // Places the dialog at the host window's top-left corner each time it is shown.
    if (host_ && host_->hostWindow()) move(host_->hostWindow()->frameGeometry().topLeft());
    // The refusal is reported once per dialog, not on every showing.
    if (!addressRefusal_.isEmpty() && !refusalShown_) {
        refusalShown_ = true;
        emit addressFileError(addressRefusal_);
        showWarning(addressRefusal_, this);
    }
}

void TQRForm::showWarning(const QString& text, QWidget* parent) {
    // Not modal: nothing waits on the answer.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), QString(), QMessageBox::Ok, parent);
    kv::SetPlainText(*box, text);
    // The box deletes itself when closed, so callers keep no pointer to it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TQRForm::Button1Click() {
    QWidget* active = PageControl1->currentWidget();
    QString text;
    if (active == P1) {
        kd::qr::MecardFields f;
        f.surname = KFirstN->text();
        f.givenName = KLastN->text();
        f.surnameReading = FirstN->text();
        f.givenReading = LastN->text();
        f.phone1 = Phone1->text();
        f.phone2 = Phone2->text();
        f.mail1 = mail1->text();
        f.mail2 = mail2->text();
        f.note = Note->text();
        text = kd::qr::ComposeMecard(f);
    } else if (active == P2) {
        text = kd::qr::ComposeMatmsg(Address1->currentText(), Address2->currentText(), Sub->text(),
                                     Body->toPlainText());
    } else if (active == P3) {
        text = kd::qr::ComposeMebkm(SiteN->text(), UrlN->text());
    } else {
        // The symbol tab composes nothing; Create does nothing there.
        return;
    }
    composed_ = text;
    if (host_) {
        host_->setEditCodeText(text);
        // The host gets the composed text in its code box and then redraws, before the dialog
        // reads the host's picture below.
        host_->RB_Click();
    }
    // Only the mail tab feeds the address list, and only after the text is composed. Empty and
    // already known addresses are ignored by update.
    if (active == P2) {
        addresses_.update(Address1->currentText());
        addresses_.update(Address2->currentText());
        fillAddressLists();
    }
    if (host_) Image1->setPicture(host_->qrPicture());
    PageControl1->setCurrentWidget(P4);
}

bool TQRForm::FormCloseQuery() {
    // Saves only a list with entries whose file was not refused at load. A failed save is reported
    // on the parent window, because this dialog is closing.
    if (!addresses_.isEmpty() && addressRefusal_.isEmpty()) {
        QString error;
        if (!addresses_.save(addressFile_, &error)) {
            emit addressFileError(error);
            showWarning(error, parentWidget());
        }
    }
    // Always true: a failed save never keeps the dialog open.
    return true;
}

void TQRForm::done(int result) {
    // closed_ lets accept and reject paths that reach done more than once save only once per
    // showing.
    if (!closed_) {
        closed_ = true;
        FormCloseQuery();
    }
    QDialog::done(result);
}

void TQRForm::Yomi1Yomi(QObject*, const QString& reading) { FirstN->setText(reading); }

void TQRForm::Yomi2Yomi(QObject*, const QString& reading) { LastN->setText(reading); }
