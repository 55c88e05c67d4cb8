/*
 * A separate top-level window that explains the ID card's layout. It shows a boxed card of four
 * read-only line boxes around a barcode drawn as text, a read-only explanation below it and a
 * close button. The constructor builds and places the widgets, then calls Form_Load. Form_Load
 * replaces the placeholder texts with entries from the text tables and sets the names screen
 * readers speak. Escape and the button both just close it.
 */
#include "main/register/FormBarCodeInfo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/data/TextTables.h"

namespace kp {

FormBarCodeInfo::FormBarCodeInfo(QWidget* parent)
    : QWidget(parent, Qt::Window), Frame1(new QGroupBox(this)), Picture1(new QLabel(Frame1)),
      Text1(new QLineEdit(QString::fromUtf8("クラス名"), Frame1)), Text2(new QLineEdit(Frame1)),
      Text3(new QLineEdit(QString::fromUtf8("基本設定で設定した『名称1』"), Frame1)),
      Text4(new QLineEdit(QString::fromUtf8("基本設定で設定した『名称2』"), Frame1)),
      Text5(new QPlainTextEdit(this)), Command1(new QPushButton(QString::fromUtf8("閉じる"), this)) {
    setObjectName(QStringLiteral("FormBarCodeInfo"));
    // Closing only hides the window, so an owner that keeps the pointer can show the same object
    // again. FormPersonal does this and deletes it itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Picture1->setObjectName(QStringLiteral("Picture1"));
    const char* names[] = {"Text1", "Text2", "Text3", "Text4"};
    QLineEdit* boxes[] = {Text1, Text2, Text3, Text4};
    // The card: department, name, the ID's barcode, the two site names, one under another.
    auto* card = new QGridLayout(Frame1);
    for (int i = 0; i < 4; ++i) {
        boxes[i]->setObjectName(QString::fromLatin1(names[i]));
        boxes[i]->setReadOnly(true);
        // Row 2 is skipped and left for the barcode: i = 0 and 1 go to rows 0 and 1, and i = 2 and
        // 3 go to rows 3 and 4.
        card->addWidget(boxes[i], i < 2 ? i : i + 1, 0);
    }
    Picture1->setText(QStringLiteral("||| |||| | || ||| |"));
    Picture1->setAlignment(Qt::AlignCenter);
    Picture1->setFrameShape(QFrame::Box);
    card->addWidget(Picture1, 2, 0);
    Text5->setObjectName(QStringLiteral("Text5"));
    Text5->setReadOnly(true);
    Command1->setObjectName(QStringLiteral("Command1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(Text5);
    layout->addWidget(Command1, 0, Qt::AlignRight);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    Form_Load();
}

void FormBarCodeInfo::Form_Load() {
    Command1->setText(ButtonText(15));
    // Entry 225 holds '|'-separated parts. Here each '|' becomes a line break, and the part before
    // the first '|' becomes the title. For example, "T|a|b" shows T, a and b on three lines under
    // the title T.
    Text5->setPlainText(LabelText(225).replace(QLatin1Char('|'), QStringLiteral("\r\n")));
    Text1->setText(LabelText(2));
    Text2->setText(LabelText(14));
    Text3->setText(LabelText(226));
    Text4->setText(LabelText(227));
    setWindowTitle(LabelText(225).section(QLatin1Char('|'), 0, 0));
    // Each line of the card is read by its place on the card; the picture of the barcode is no
    // text to spell out.
    const QString card = Frame1->title().isEmpty() ? QString::fromUtf8("カード") : Frame1->title();
    const std::pair<QWidget*, QString> lines[] = {{Text1, QString::fromUtf8("1行目")}, {Text2, QString::fromUtf8("2行目")},
                                                  {Picture1, QString::fromUtf8("3行目 IDのバーコード")},
                                                  {Text3, QString::fromUtf8("4行目")}, {Text4, QString::fromUtf8("5行目")}};
    // The group box has no title, so each name starts with カード, e.g. "カード 2行目" for Text2.
    for (const auto& [w, line] : lines) w->setAccessibleName(card + QLatin1Char(' ') + line);
    Text5->setAccessibleName(QString::fromUtf8("説明"));
}

void FormBarCodeInfo::Command1_Click() { close(); }

void FormBarCodeInfo::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape closes; Shift+Escape and every other key go on to QWidget's own handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace kp
