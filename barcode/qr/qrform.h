#pragma once
// TQRForm: "QRコード補助(DoCoMo用)", composes the text of a QR code for mobile phones (an
// address-book entry, a mail, a bookmark), hands it to the main window, which draws it, and
// shows the symbol. Remembered mail addresses live in "Address.txt" in the program folder.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

#include "barcode/qr/qrdraw.h"
#include "platform/text/textlines.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TYomi;

// What the dialog needs of the barcode maker's main window (KodCode).
class TQRFormHost {
public:
    virtual ~TQRFormHost() = default;
    // The main window; the dialog opens at its top-left corner.
    virtual QWidget* hostWindow() = 0;
    // Sets EditCode's text.
    virtual void setEditCodeText(const QString& text) = 0;
    // The main window's draw action (draws the QR code, records the text in the history).
    virtual void RB_Click() = 0;
    // The main window's QR picture (Image1) after drawing.
    virtual kd::qr::QrPicture qrPicture() const = 0;
};

namespace kd::qr {

// MECARD/MATMSG/MEBKM field escaping: "\", ";", ":" and "," get a backslash before them.
QString QrEscapeField(const QString& value);

struct MecardFields {
    QString surname, givenName;              // KFirstN, KLastN
    QString surnameReading, givenReading;    // FirstN, LastN
    QString phone1, phone2, mail1, mail2, note;
};
QString ComposeMecard(const MecardFields& f);
// `body` line breaks become CR LF.
QString ComposeMatmsg(const QString& to1, const QString& to2, const QString& subject, const QString& body);
QString ComposeMebkm(const QString& title, const QString& url);

// The remembered mail addresses: no size limit, compared without regard to letter case.
class QrAddressList {
public:
    // A missing file is an empty list. CP932, UTF-8 or UTF-16 as the settings files are read
    // (kv::text::ReadLines), at most kv::file::kListLimit; a file with bytes that are no text, or
    // one that cannot be read (too large, a folder, a device or a pipe in its place), is refused
    // whole (an empty list): the message naming the file and the reason, else the empty text.
    QString load(const QString& path);
    // Replaces the file: the lines read keep their bytes (empty lines included), the addresses
    // added are written in the file's encoding with its line ends (a new file: CP932 with CR LF,
    // kv::text::WriteLines). Added addresses the file cannot hold are left out and named in
    // `error`; a file that cannot be written gives false and `error`. Once written, the list is
    // what the file holds.
    bool save(const QString& path, QString* error);
    // Adds an address: to an empty list; otherwise, when not present, as the second entry so
    // that the first stays first. A present address is not moved.
    void update(const QString& address);
    const QStringList& items() const { return items_; }
    bool isEmpty() const { return items_.isEmpty(); }

private:
    std::vector<kv::text::FileLine> lines_;
    kv::text::FileForm form_;
    QStringList items_;  // the lines that are not empty
};

}  // namespace kd::qr

class TQRForm : public QDialog {
    Q_OBJECT
public:
    // `programFolder` holds Address.txt. The host may be null in tests of the composition.
    TQRForm(TQRFormHost* host, const QString& programFolder, QWidget* parent = nullptr);

    QString AddressFileName() const { return addressFile_; }
    const kd::qr::QrAddressList& Addresses() const { return addresses_; }
    // The text the last press of Button1 composed (empty before).
    QString ComposedText() const { return composed_; }

    // Controls, named as on the form (also their objectName).
    QTabWidget* PageControl1;
    QWidget *P1, *P2, *P3, *P4;
    QLineEdit *KFirstN, *KLastN, *FirstN, *LastN, *Phone1, *Phone2, *mail1, *mail2, *Note;
    QComboBox *Address1, *Address2;
    QLineEdit* Sub;
    QPlainTextEdit* Body;
    QLineEdit *SiteN, *UrlN;
    kd::qr::QrPictureView* Image1;
    QPushButton *Button1, *Button2;
    TYomi *Yomi1, *Yomi2;

public slots:
    void Button1Click();
    void done(int result) override;

signals:
    // The address file could not be written, or read for bytes that are no text (also shown in
    // a message box).
    void addressFileError(const QString& message);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildAddressBook();
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void Yomi1Yomi(QObject* sender, const QString& reading);
    void Yomi2Yomi(QObject* sender, const QString& reading);
    void fillAddressLists();
    void showWarning(const QString& text, QWidget* parent);

    TQRFormHost* host_;
    QString addressFile_;
    kd::qr::QrAddressList addresses_;
    QString composed_;
    // Why the address file was not read (empty when it was); such a file is never written over.
    QString addressRefusal_;
    bool refusalShown_ = false;
    bool closed_ = false;
};
