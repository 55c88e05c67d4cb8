#include "main/station/FormMsgSHow.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "main/data/Catalogue.h"
#include "main/data/CommonFunction.h"
#include "main/data/TextTables.h"
#include "main/shell/MsgBox.h"

namespace kp {

FormMsgSHow::FormMsgSHow(const Value& person, QWidget* parent) : StationDialog(parent), MsgPerson(person) {
    setObjectName(QStringLiteral("FormMsgSHow"));
    cancelCharacter_ = false;
    setStyleSheet(QStringLiteral("QDialog#FormMsgSHow { background-color: rgb(255, 128, 128); }"));
    setFixedSize(1010, 600);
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

bool FormMsgSHow::Form_Load() {
    try {
        Command2->setText(ButtonText(17));
        const Rows rows = Db().query(GetSQL(StmtUnreadMsgForShow, MsgPerson));
        if (rows.empty()) {
            unload();
            return false;
        }
        Text2->setText(rows.text(0, 1));
        Text1->setPlainText(rows.text(0, 2));
        const QString size = rows.text(0, 4);
        if (!size.isEmpty()) {
            bool ok = false;
            const double points = size.toDouble(&ok);
            if (!ok || !(points > 0) || points > 500)
                throw std::runtime_error("font size " + size.toStdString());
            QFont f = Text1->font();
            f.setPointSizeF(points);
            Text1->setFont(f);
        }
        Text3->setText(rows.text(0, 5) + QLatin1Char(' ') + LabelText(268));
    } catch (const std::exception& e) {
        MsgError(e, this);
    }
    return true;
}

void FormMsgSHow::Command2_Click() {
    try {
        Db().execute(GetSQL(StmtMarkMsgRead, MsgPerson));
        if (MsgBox(MsgText(40), MsgButtons::OkCancel, this) != QMessageBox::Ok) cancelled_ = true;
    } catch (const std::exception& e) {
        MsgError(e, this);
        return;
    }
    unload();
}

bool FormMsgSHow::ShowModal(QWidget* parent, const Value& person) {
    auto* w = new FormMsgSHow(person, parent);
    if (!w->Form_Load()) return true;
    return w->showModal();
}

}  // namespace kp
