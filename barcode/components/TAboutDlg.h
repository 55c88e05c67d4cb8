#pragma once
// TAboutDlg: the barcode maker's about box with the program's version.
#include <QDialog>

class QLabel;
class TURLLink;

class TAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDlg(QWidget* owner = nullptr);

    QLabel* Ver = nullptr;
    TURLLink* WebLink = nullptr;
    TURLLink* MailLink = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

public:
    void FormShow();
};

// The FileVersion of a program file's version block: "" for an empty name, a missing file, what
// is no regular file or a file without a version block; "UnKnown" when the block has no
// FileVersion. The file is read only up to the block.
QString GetVersionText(const QString& fileName);
// The version block as this build embeds it in the program (also what tests write).
QByteArray VersionBlock(const QByteArray& fields);
