#include "barcode/components/TAboutDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "barcode/components/ProgramFolder.h"
#include "barcode/components/TURLLink.h"
#include "platform/file/readfile.h"

#ifndef KODRIXCD_VERSION
#define KODRIXCD_VERSION "0.0.0"
#endif

// The version block that GetVersionText finds in the program file, as a version resource
// would be: the marker, then key=value fields, then the end mark.
extern "C" {
__attribute__((used)) const char kodrixcdVersionBlock[] =
    "\x7f" "KDVI" "\x7f" "Translation=041103A4\n" "FileVersion=" KODRIXCD_VERSION "\n" "\x7f\x7f";
}

namespace {
QByteArray marker() {
    QByteArray m(1, '\x7f');
    m += "KD";
    m += "VI";
    m += '\x7f';
    return m;
}
}  // namespace

QByteArray VersionBlock(const QByteArray& fields) { return marker() + fields + "\x7f\x7f"; }

QString GetVersionText(const QString& fileName) {
    if (fileName.isEmpty()) return {};
    // Read a piece at a time only up to the block's end mark, opened as every file read is (only
    // a regular file, never waited on): what is held is a piece and the block.
    constexpr qint64 kPiece = 1 << 16;
    constexpr qsizetype kBlockLimit = 1 << 16;  // the fields of a block are a few lines
    const QByteArray begin = marker();
    kv::file::FileToRead file(fileName);
    QByteArray seen;  // before the marker, the end of the last piece; after it, the block so far
    bool inBlock = false;
    for (;;) {
        const QByteArray piece = file.read(kPiece);
        if (piece.isEmpty()) return {};  // the end (or a read that failed) before the block ended
        seen += piece;
        if (!inBlock) {
            const qsizetype start = seen.indexOf(begin);
            if (start < 0) {
                seen = seen.right(begin.size() - 1);  // a marker split between two pieces
                continue;
            }
            seen.remove(0, start + begin.size());
            inBlock = true;
        }
        const qsizetype end = seen.indexOf("\x7f\x7f");
        if (end < 0) {
            if (seen.size() > kBlockLimit) return {};
            continue;
        }
        for (const QByteArray& line : seen.left(end).split('\n'))
            if (line.startsWith("FileVersion=")) return QString::fromUtf8(line.mid(12));
        return QStringLiteral("UnKnown");
    }
}

TAboutDlg::TAboutDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(QStringLiteral("Kodrixcodeについて"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    (void)kodrixcdVersionBlock[0];

    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().isNull()
                        ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32)
                        : QApplication::windowIcon().pixmap(32, 32));
    auto* title = new QLabel(QStringLiteral("Kodrixcode"), this);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    auto* verCaption = new QLabel(QStringLiteral("Version"), this);
    Ver = new QLabel(this);
    Ver->setObjectName(QStringLiteral("Ver"));
    auto* notice = new QLabel(QStringLiteral("Kelvara バーコード作成ツール"), this);
    WebLink = new TURLLink(QStringLiteral("Kelvara"), this);
    WebLink->setURLType(TURLLink::tpURL);
    WebLink->setLink(QStringLiteral("https://kelvara.org/"));
    MailLink = new TURLLink(QStringLiteral("support@kelvara.org"), this);
    MailLink->setURLType(TURLLink::tpMAIL);
    MailLink->setLink(QStringLiteral("support@kelvara.org"));
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(title, 0, 1, 1, 2);
    grid->addWidget(verCaption, 1, 1);
    grid->addWidget(Ver, 1, 2);
    grid->addWidget(notice, 2, 1, 1, 2);
    grid->addWidget(WebLink, 3, 1, 1, 2);
    grid->addWidget(MailLink, 4, 1, 1, 2);
    grid->addWidget(ok, 5, 1, 1, 2, Qt::AlignCenter);
}

void TAboutDlg::showEvent(QShowEvent* e) {
    FormShow();
    if (parentWidget()) {
        const QRect p = parentWidget()->frameGeometry();
        move(p.center() - rect().center());
    }
    QDialog::showEvent(e);
}

void TAboutDlg::FormShow() { Ver->setText(GetVersionText(kd::ProgramFilePath())); }
