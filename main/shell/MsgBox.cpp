#include "main/shell/MsgBox.h"

#include <algorithm>
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>

#include "main/data/TextTables.h"
#include "platform/widgets/PlainText.h"

namespace kp {
namespace {
MsgBoxHandler& handler() {
    static MsgBoxHandler h;
    return h;
}

QGroupBox* frameOf(QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto* box = qobject_cast<QGroupBox*>(p)) return box;
    return nullptr;
}

// How far down from the screen `a` and `b` part: the depth of their nearest common ancestor.
int sharedDepth(const QWidget* a, const QWidget* b, const QWidget* screen) {
    for (const QWidget* p = a; p && p != screen; p = p->parentWidget())
        if (p->isAncestorOf(b) || p == b) {
            int depth = 0;
            for (const QWidget* q = p; q && q != screen; q = q->parentWidget()) ++depth;
            return depth;
        }
    return 0;
}

// The input of the screen that a refusal names by its caption in 「」: the one whose spoken name
// is the caption (a required field's with its "(*)" mark), or ends with it after its frame's
// title, else the first input of the frame with that title. Of several, the one nearest to the
// control being worked (a search key and an entry field may share a caption). Null when none or
// no single one.
QWidget* namedField(QWidget* screen, const QString& text) {
    static const QRegularExpression quoted(QStringLiteral("「([^「」]+)」"));
    const QList<QWidget*> all = screen->findChildren<QWidget*>();
    for (auto m = quoted.globalMatch(text); m.hasNext();) {
        const QString caption = m.next().captured(1);
        // A frame named by its title stands for its first input.
        QList<QWidget*> exact, inFrame, framed;
        for (QWidget* w : all) {
            if (qobject_cast<QAbstractButton*>(w) || !w->isEnabled() || !w->isVisibleTo(screen) ||
                !(w->focusPolicy() & Qt::TabFocus))
                continue;
            const QString name = w->accessibleName();
            if (name == caption || name == QStringLiteral("(*)") + caption) exact << w;
            else if (name.endsWith(QLatin1Char(' ') + caption)) inFrame << w;
            else if (QGroupBox* f = frameOf(w); f && f->title() == caption && framed.isEmpty()) framed << w;
        }
        QList<QWidget*>& found = !exact.isEmpty() ? exact : !inFrame.isEmpty() ? inFrame : framed;
        if (found.size() > 1) {
            const QWidget* working = screen->focusWidget();
            int nearest = 1;
            for (const QWidget* w : found) nearest = std::max(nearest, sharedDepth(w, working, screen));
            found.removeIf([&](QWidget* w) { return !working || sharedDepth(w, working, screen) < nearest; });
        }
        if (found.size() == 1) return found.front();
    }
    return nullptr;
}

// A refusal that names a field sends the focus there, so that what is typed next goes into it.
void focusNamedField(QWidget* parent, const QString& text) {
    if (!parent) return;
    if (QWidget* field = namedField(parent, text)) field->setFocus(Qt::OtherFocusReason);
}

int show(const QString& text, MsgButtons buttons, QWidget* parent, const QString& title) {
    if (handler()) return handler()(text, buttons);
    QMessageBox::StandardButtons b = QMessageBox::Ok;
    if (buttons == MsgButtons::OkCancel) b = QMessageBox::Ok | QMessageBox::Cancel;
    if (buttons == MsgButtons::YesNo) b = QMessageBox::Yes | QMessageBox::No;
    const bool neither = buttons == MsgButtons::YesNoOrNeither;
    if (buttons == MsgButtons::YesNoCancel || neither) b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    const bool question = buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoCancel || neither;
    QString caption = title;
    if (caption.isEmpty() && !LoadedTexts().AppNameText.isEmpty()) caption = AppNameText(0);
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Information, caption, QString(), b, parent);
    kv::SetPlainText(box, text);
    if (neither) {
        // Esc would otherwise press いいえ, which answers the question.
        box.button(QMessageBox::Cancel)->hide();
        box.setEscapeButton(QMessageBox::Cancel);
    }
    return box.exec();
}

}  // namespace

int MsgBox(const QString& text, MsgButtons buttons, QWidget* parent, const QString& title) {
    const int answer = show(text, buttons, parent, title);
    if (buttons == MsgButtons::Ok) focusNamedField(parent, text);
    return answer;
}

void MsgError(const QString& reason, QWidget* parent) { MsgBox(ErrorText(reason), MsgButtons::Ok, parent); }
void MsgError(const std::exception& e, QWidget* parent) { MsgBox(ErrorText(e), MsgButtons::Ok, parent); }

QString ReadingQuestion(const kv::text::Ambiguity& a) {
    QString text = QString::fromUtf8("このファイルは CP932 と UTF-8 のどちらで書かれたものか決められません。%1行目の読み方:\r\n"
                                     "CP932 として: %2\r\n")
                       .arg(a.line)
                       .arg(a.cp932);
    text += a.utf8Valid ? QString::fromUtf8("UTF-8 として: %1\r\n").arg(a.utf8) : QString::fromUtf8("UTF-8 としては読めないバイトがあります（%1）\r\n").arg(a.utf8);
    return text + QString::fromUtf8("正しく読めている方を選んでください。選ぶまで何も取り込みません。");
}

std::optional<kv::text::TextEncoding> AskReading(const kv::text::Ambiguity& a, QWidget* parent) {
    const QString text = ReadingQuestion(a);
    int answer = QMessageBox::Cancel;
    if (handler()) {
        answer = handler()(text, MsgButtons::ReadingChoice);
    } else {
        QMessageBox box(QMessageBox::Question, AppNameText(0), QString(), QMessageBox::Cancel, parent);
        kv::SetPlainText(box, text);
        const auto add = [&box](const char* caption, QMessageBox::ButtonRole role) {
            box.addButton(QString::fromUtf8(caption), role)->setAccessibleName(QString::fromUtf8(caption));
        };
        add("CP932 として読む", QMessageBox::YesRole);
        if (a.utf8Valid) add("UTF-8 として読む", QMessageBox::NoRole);
        // Enter or Esc alone takes neither reading.
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        box.exec();
        const QMessageBox::ButtonRole role = box.buttonRole(box.clickedButton());
        answer = role == QMessageBox::YesRole ? QMessageBox::Yes : role == QMessageBox::NoRole ? QMessageBox::No : QMessageBox::Cancel;
    }
    if (answer == QMessageBox::Yes) return kv::text::TextEncoding::Cp932;
    if (answer == QMessageBox::No && a.utf8Valid) return kv::text::TextEncoding::Utf8;
    return std::nullopt;
}

void SetMsgBoxHandler(MsgBoxHandler h) { handler() = std::move(h); }

}  // namespace kp
