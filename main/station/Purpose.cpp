/*
 * Chooses an entry's visit purpose: SelectTarget asks PrepareTarget which way to ask, then shows
 * the code dialog or the button dialog modally and returns its SelectedTarget. Each dialog is held
 * in a function-level QPointer. It is built and filled by Form_Load only while that pointer is
 * null; otherwise the existing dialog is shown as it stands.
 */
#include "main/station/Purpose.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "main/data/CommonFunction.h"
#include "main/data/TextTables.h"
#include "main/shell/MsgBox.h"
#include "main/data/Settings.h"

namespace kp {

std::optional<Value> SelectTarget(Database& db, QWidget* parent) {
    // Accepted dialogs stay loaded between entries; a cancelled one is built afresh next time.
    static QPointer<FormMokuteki> code;
    static QPointer<FormTargetButton> buttons;
    Value selected;
    // When PrepareTarget answers None, it has already put the purpose in `selected`, and no dialog
    // is shown.
    switch (PrepareTarget(db, selected)) {
    case PurposeAsk::None:
        return selected;
    case PurposeAsk::ByCode:
        if (!code) {
            code = new FormMokuteki(parent);
            code->Form_Load();
        }
        if (!code->showModal()) return std::nullopt;
        return code->SelectedTarget;
    case PurposeAsk::ByButton:
        if (!buttons) {
            buttons = new FormTargetButton(parent);
            // The purposes are read from the settings only here, when the dialog is built; a
            // reused dialog keeps the names it was built with.
            buttons->Form_Load(PurposeRows(Settings::Load(db)));
        }
        if (!buttons->showModal()) return std::nullopt;
        return buttons->SelectedTarget;
    }
    return std::nullopt;
}

namespace {
// Auto-fill makes the widget paint its Window colour behind its children; without it the palette
// change would not show.
void darkBlue(QWidget* w, const QColor& background) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, background);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
}  // namespace

FormMokuteki::FormMokuteki(QWidget* parent) : StationDialog(parent) {
    setObjectName(QStringLiteral("FormMokuteki"));
    const CodeEntry c = buildCodeEntry(24);
    Label1 = c.label;
    Text1 = c.text;
    Command1 = c.button;
    connect(Command1, &QPushButton::clicked, this, [this] { guarded([this] { Command1_Click(); }); });
    installKeyPreview();
}

void FormMokuteki::Form_Load() {
    setWindowTitle(LabelText(34));
    Label1->setText(LabelText(194));
    Text1->clear();
    Command1->setText(ButtonText(13));
    Text1->setFocus();
}

void FormMokuteki::Command1_Click() {
    const QString typed = Text1->text();
    if (!IsPurposeCode(typed)) {
        MsgBox(MsgText(31), MsgButtons::Ok, this);
        Text1->clear();
        Text1->setFocus();
        return;
    }
    // A code that fails IsPurposeCode never gets here; it leaves the dialog open with the field
    // emptied.
    SelectedTarget = GetTargetName(Db(), typed);
    // Cleared before accept because Form_Load, which also clears it, runs only when the dialog is
    // first built.
    Text1->clear();
    accept();
}

FormTargetButton::FormTargetButton(QWidget* parent) : StationDialog(parent) {
    setObjectName(QStringLiteral("FormTargetButton"));
    darkBlue(this, QColor(0, 0, 128));
    constexpr int w = 240, h = 52, gap = 10;
    // Four columns and ten rows of 240 by 52 buttons, with 10 between and around them: 4*240+5*10
    // = 1010 wide and 10*52+11*10 = 630 high.
    setFixedSize(4 * w + 5 * gap, 10 * h + 11 * gap);
    for (int i = 0; i < 40; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // Buttons fill column by column: i = 13 is column 1, row 3, at x = 10+250 = 260 and y =
        // 10+3*62 = 196.
        b->setGeometry(gap + (i / 10) * (w + gap), gap + (i % 10) * (h + gap), w, h);
        QFont f = b->font();
        f.setPointSizeF(20);
        b->setFont(f);
        b->setAutoDefault(false);
        // Each button first shows its five-digit code, i + 1 zero-padded: i = 13 shows "00014".
        b->setText(QStringLiteral("%1").arg(i + 1, 5, 10, QChar('0')));
        connect(b, &QPushButton::clicked, this, [this, i] { guarded([this, i] { Command1_Click(i); }); });
        Command1[static_cast<size_t>(i)] = b;
    }
    installKeyPreview();
}

void FormTargetButton::Form_Load(const std::vector<PurposeRow>& purposes) {
    setWindowTitle(LabelText(34));
    for (const PurposeRow& r : purposes) {
        // The code picks the button, so "00014" is index 13 and every row's code must be 1 to 40.
        // Buttons whose code has no row keep their number and stay enabled.
        QPushButton* b = Command1[static_cast<size_t>(r.code.toInt() - 1)];
        b->setText(r.name);
        b->setEnabled(!r.name.isEmpty());
    }
    // A button without a purpose name is read by its number as a purpose, never as a blank or a
    // bare number.
    for (int i = 0; i < 40; ++i) {
        QPushButton* b = Command1[static_cast<size_t>(i)];
        const QString code = QStringLiteral("%1").arg(i + 1, 5, 10, QChar('0'));
        const bool unnamed = b->text().isEmpty() || b->text() == code;
        b->setAccessibleName(!unnamed ? QString()
                             : b->isEnabled() ? LabelText(34) + QLatin1Char(' ') + code
                                              : QString::fromUtf8("%1 %2（未設定）").arg(LabelText(34), code));
    }
}

void FormTargetButton::Command1_Click(int index) {
    // Only the pressed button is marked red. If the confirmation is cancelled, the mark stays and
    // the dialog stays open.
    for (int i = 0; i < 40; ++i)
        Command1[static_cast<size_t>(i)]->setStyleSheet(
            i == index ? QStringLiteral("background-color: rgb(255, 0, 0);") : QString());
    if (MsgBox(MsgText(9), MsgButtons::OkCancel, this) != QMessageBox::Ok) return;
    // Built from the index the same way as the button's first text.
    const QString code = QStringLiteral("%1").arg(index + 1, 5, 10, QChar('0'));
    SelectedTarget = GetTargetName(Db(), code);
    accept();
}

}  // namespace kp
