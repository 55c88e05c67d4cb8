/*
 * Shows a person's waiting message in a fixed-size pink modal window whose controls are placed by
 * hand, then records it as read. ShowModal builds the window, fills it through Form_Load and
 * blocks until it closes. Command2_Click runs the markRead callback first and then asks whether to
 * go on; any answer but OK sets cancelled_ before the window unloads. Failures in either step are
 * reported with MsgError, and in Command2_Click a failure returns before unload, so the window
 * stays open.
 */
#include "main/station/FormMsgSHow.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "main/data/TextTables.h"
#include "main/shell/MsgBox.h"

namespace kp {

FormMsgSHow::FormMsgSHow(WaitingMessage message, std::function<void()> markRead, QWidget* parent)
    : StationDialog(parent), Message(std::move(message)), markRead_(std::move(markRead)) {
    setObjectName(QStringLiteral("FormMsgSHow"));
    cancelCharacter_ = false;
    setStyleSheet(QStringLiteral("QDialog#FormMsgSHow { background-color: rgb(255, 128, 128); }"));
    setFixedSize(1010, 600);
    // Builds a read-only, frameless, bold line spanning the width from 20 to 990, with the
    // window's own background so it reads like a label.
    auto boldLine = [this](const char* name, int y, int h, double points) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(20, y, 970, h);
        e->setReadOnly(true);
        e->setFrame(false);
        QFont f = e->font();
        f.setPointSizeF(points);
        f.setBold(true);
        e->setFont(f);
        e->setStyleSheet(QStringLiteral("background-color: rgb(255, 128, 128);"));
        return e;
    };
    Text2 = boldLine("Text2", 20, 44, 14.25);
    Text3 = boldLine("Text3", 70, 36, 12);
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Placed under the two lines: Text3 ends at 70 + 36 = 106, this box runs from 116 to 516, and
    // the button starts at 530.
    Text1->setGeometry(20, 116, 970, 400);
    Text1->setReadOnly(true);
    QFont f = Text1->font();
    f.setPointSizeF(14.25);
    f.setBold(true);
    Text1->setFont(f);
    Text1->setStyleSheet(QStringLiteral("background-color: rgb(255, 192, 192);"));
    Command2 = new QPushButton(this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(850, 530, 140, 50);
    Command2->setDefault(true);
    connect(Command2, &QPushButton::clicked, this, &FormMsgSHow::Command2_Click);
}

void FormMsgSHow::Form_Load() {
    try {
        Command2->setText(ButtonText(17));
        Text2->setText(Message.name);
        Text1->setPlainText(Message.text);
        // When MessagePoints gives no size, Text1 keeps the 14.25-point bold font set in the
        // constructor.
        if (const auto points = MessagePoints(Message.fontSize)) {
            QFont f = Text1->font();
            f.setPointSizeF(*points);
            Text1->setFont(f);
        }
        Text3->setText(Message.sent + QLatin1Char(' ') + LabelText(268));
        // A screen reader reads each box by what it holds, and the window by what it is.
        setWindowTitle(LabelText(261));
        Text2->setAccessibleName(LabelText(14));
        Text3->setAccessibleName(LabelText(263));
        Text1->setAccessibleName(LabelText(261));
    } catch (const std::exception& e) {
        MsgError(e, this);
    }
}

void FormMsgSHow::Command2_Click() {
    try {
        // Runs before the question, so the message stays marked read even when the person then
        // cancels the read; if it throws, no question is asked.
        markRead_();
        if (MsgBox(MsgText(40), MsgButtons::OkCancel, this) != QMessageBox::Ok) cancelled_ = true;
    } catch (const std::exception& e) {
        MsgError(e, this);
        return;
    }
    // Reached only when nothing threw.
    unload();
}

bool FormMsgSHow::ShowModal(QWidget* parent, WaitingMessage message, std::function<void()> markRead) {
    auto* w = new FormMsgSHow(std::move(message), std::move(markRead), parent);
    // Filled before it is shown, so the window never appears empty.
    w->Form_Load();
    return w->showModal();
}

}  // namespace kp
