/*
 * Builds the extended settings screen: four group boxes, the second an import frame with its own
 * controls, the others bound to EnhanceSettings frames. Form_Load sets the captions, shows the
 * stored settings and keeps one Settings per frame in loaded_. Edits enable a frame's update
 * button. save() writes that frame against its loaded_ entry and passes loadFrame to ShowFrameSave
 * as its reload. changed and hasUnsavedChanges compare the boxes with loaded_, and saveChanges
 * saves every changed frame when the screen closes.
 */
#include "main/settings/FormEnhance.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/data/Database.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "main/settings/FrameSave.h"
#include "main/shell/MsgBox.h"
#include "main/shell/Style.h"

namespace kp {
namespace {
template <class W>
W* named(const char* name, QWidget* parent) {
    // The parent takes ownership, so Qt deletes the widget with it.
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}
}  // namespace

FormEnhance::FormEnhance(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormEnhance"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(MenuText(14));
    Frame1 = named<QGroupBox>("Frame1", this);
    Frame2 = new InOutImportFrame(this);
    Frame3 = named<QGroupBox>("Frame3", this);
    Frame4 = named<QGroupBox>("Frame4", this);
    // Made in the order they are shown, which Tab follows.
    Text1 = named<QLineEdit>("Text1", Frame1);
    Text2 = named<QLineEdit>("Text2", Frame1);
    Check1 = named<QCheckBox>("Check1", Frame1);
    Check6 = named<QCheckBox>("Check6", Frame1);
    Text6 = named<QLineEdit>("Text6", Frame1);
    Label1 = named<QLabel>("Label1", Frame1);
    Label2 = named<QLabel>("Label2", Frame1);
    Label6 = named<QLabel>("Label6", Frame1);
    Command1 = named<QPushButton>("Command1", Frame1);
    Check5 = named<QCheckBox>("Check5", Frame3);
    Text4 = named<QLineEdit>("Text4", Frame3);
    Text5 = named<QLineEdit>("Text5", Frame3);
    Check7 = named<QCheckBox>("Check7", Frame3);
    Label4 = named<QLabel>("Label4", Frame3);
    Label5 = named<QLabel>("Label5", Frame3);
    Label7 = named<QLabel>("Label7", Frame3);
    Command3 = named<QPushButton>("Command3", Frame3);
    Check4 = named<QCheckBox>("Check4", Frame4);
    Command4 = named<QPushButton>("Command4", Frame4);

    auto* g1 = new QGridLayout(Frame1);
    g1->addWidget(Label1, 0, 0);
    g1->addWidget(Text1, 0, 1);
    g1->addWidget(Label2, 1, 0);
    g1->addWidget(Text2, 1, 1);
    g1->addWidget(Check1, 2, 0, 1, 2);
    g1->addWidget(Check6, 3, 0, 1, 2);
    g1->addWidget(Label6, 4, 0);
    g1->addWidget(Text6, 4, 1);
    g1->addWidget(Command1, 5, 1, Qt::AlignRight);
    auto* g3 = new QGridLayout(Frame3);
    g3->addWidget(Check5, 0, 0, 1, 2);
    g3->addWidget(Label4, 1, 0);
    g3->addWidget(Text4, 1, 1);
    g3->addWidget(Label5, 2, 0);
    g3->addWidget(Text5, 2, 1);
    g3->addWidget(Check7, 3, 0, 1, 2);
    g3->addWidget(Label7, 4, 0, 1, 2);
    g3->addWidget(Command3, 5, 1, Qt::AlignRight);
    auto* g4 = new QGridLayout(Frame4);
    g4->addWidget(Check4, 0, 0);
    g4->addWidget(Command4, 0, 1, Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    // Frame2 is added as a QGroupBox, which InOutImportFrame therefore derives from.
    for (QGroupBox* f : std::initializer_list<QGroupBox*>{Frame1, Frame2, Frame3, Frame4}) layout->addWidget(f);
    layout->addStretch(1);
    // Tab runs through the sections in the order they are shown: the import section builds its
    // controls before the first section's, and the screen opened on it.
    QList<QWidget*> order;
    for (QGroupBox* f : std::initializer_list<QGroupBox*>{Frame1, Frame2, Frame3, Frame4})
        for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
            if (f->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) order << w;
    // Links consecutive pairs; fewer than two widgets set no order.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);

    // Each change enables its frame's update button; nothing but a save disables it.
    for (QLineEdit* e : {Text1, Text2, Text6})
        connect(e, &QLineEdit::textChanged, Command1, [this] { Command1->setEnabled(true); });
    for (QCheckBox* c : {Check1, Check6})
        connect(c, &QCheckBox::toggled, Command1, [this] { Command1->setEnabled(true); });
    for (QLineEdit* e : {Text4, Text5})
        connect(e, &QLineEdit::textChanged, Command3, [this] { Command3->setEnabled(true); });
    for (QCheckBox* c : {Check5, Check7})
        connect(c, &QCheckBox::toggled, Command3, [this] { Command3->setEnabled(true); });
    connect(Check4, &QCheckBox::toggled, Command4, [this] { Command4->setEnabled(true); });
    connect(Command1, &QPushButton::clicked, this, &FormEnhance::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &FormEnhance::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &FormEnhance::Command4_Click);
    // Runs after the connections, so showFrame's setText and setChecked fire the signals and
    // enable buttons; Form_Load disables them again at its end.
    Form_Load();
}

void FormEnhance::Form_Load() {
    for (QPushButton* b : {Command1, Command3, Command4}) b->setText(ButtonText(13));
    Frame1->setTitle(LabelText(235));
    Frame2->LoadCaptions();
    Frame3->setTitle(LabelText(243));
    Frame4->setTitle(LabelText(247));
    style::SetCaption(Label1, Text1, LabelText(236));
    style::SetCaption(Label2, Text2, LabelText(237));
    style::SetCaption(Label6, Text6, LabelText(251));
    style::SetCaption(Label4, Text4, LabelText(245));
    style::SetCaption(Label5, Text5, LabelText(246));
    Label7->setText(LabelText(253));
    Check1->setText(LabelText(238));
    Check6->setText(LabelText(250));
    Check5->setText(LabelText(244));
    Check7->setText(LabelText(252));
    Check4->setText(LabelText(248));
    // Each section's 更新 is read with its section.
    for (auto [button, frame] : {std::pair{Command1, Frame1}, {Command3, Frame3}, {Command4, Frame4}})
        style::NameButtonFor(button, frame->title(), button->text());

    const Settings stored = Settings::Load();
    // Every frame starts from the same stored Settings; loaded_ is indexed by size_t(frame).
    loaded_.fill(stored);
    for (EnhanceFrame frame : {EnhanceFrame::Capacity, EnhanceFrame::Leaving, EnhanceFrame::Log})
        showFrame(frame, EnhanceSettings::FromSettings(stored));
    Command1->setEnabled(false);
    Frame2->Command2->setEnabled(false);
    Command3->setEnabled(false);
    // The log frame's button starts enabled, unlike the others.
    Command4->setEnabled(true);
}

void FormEnhance::showFrame(EnhanceFrame frame, const EnhanceState& e) {
    switch (frame) {
    case EnhanceFrame::Capacity:
        Text1->setText(e.Text1);
        Text2->setText(e.Text2);
        Text6->setText(e.Text6);
        Check1->setChecked(e.Check1);
        Check6->setChecked(e.Check6);
        return;
    case EnhanceFrame::Leaving:
        Text4->setText(e.Text4);
        Text5->setText(e.Text5);
        Check5->setChecked(e.Check5);
        Check7->setChecked(e.Check7);
        return;
    case EnhanceFrame::Log: Check4->setChecked(e.Check4); return;
    }
}

// Shows the frame as stored now; the other frames keep what they hold, changed or not.
void FormEnhance::loadFrame(EnhanceFrame frame) {
    // A reference: the reload replaces what changed() and save() compare against for this frame
    // only.
    Settings& loaded = loaded_[size_t(frame)];
    loaded = Settings::Load();
    showFrame(frame, EnhanceSettings::FromSettings(loaded));
    // Disabled after showFrame, whose setText and setChecked may have just enabled it.
    button(frame)->setEnabled(false);
}

QPushButton* FormEnhance::button(EnhanceFrame frame) const {
    // Any frame other than Capacity and Leaving maps to Command4.
    return frame == EnhanceFrame::Capacity ? Command1 : frame == EnhanceFrame::Leaving ? Command3 : Command4;
}

EnhanceState FormEnhance::state() const {
    EnhanceState e;
    e.Text1 = Text1->text();
    e.Text2 = Text2->text();
    e.Text6 = Text6->text();
    e.Text4 = Text4->text();
    e.Text5 = Text5->text();
    e.Check1 = Check1->isChecked();
    e.Check6 = Check6->isChecked();
    e.Check5 = Check5->isChecked();
    e.Check7 = Check7->isChecked();
    e.Check4 = Check4->isChecked();
    return e;
}

bool FormEnhance::save(EnhanceFrame frame) {
    const bool saved = ShowFrameSave(EnhanceSettings::Save(Db(), frame, state(), loaded_[size_t(frame)]), this,
                                     [this, frame] { loadFrame(frame); });
    // A refused save leaves the button enabled.
    if (saved) button(frame)->setEnabled(false);
    return saved;
}

void FormEnhance::Command1_Click() { save(EnhanceFrame::Capacity); }
void FormEnhance::Command3_Click() { save(EnhanceFrame::Leaving); }
void FormEnhance::Command4_Click() { save(EnhanceFrame::Log); }

// A frame shows what it was loaded from (a save loads it again): it holds changes when its rows
// would be written with other values.
bool FormEnhance::changed(EnhanceFrame frame) const {
    // state() reads every box, but Changed compares only the given frame's rows.
    return EnhanceSettings::Changed(frame, state(), loaded_[size_t(frame)]);
}

bool FormEnhance::hasUnsavedChanges() const {
    return changed(EnhanceFrame::Capacity) || changed(EnhanceFrame::Leaving) || changed(EnhanceFrame::Log);
}

bool FormEnhance::saveChanges() {
    // A frame refused for another program's change shows that program's values: the screen stays
    // open for them to be checked.
    bool all = true;
    for (EnhanceFrame frame : {EnhanceFrame::Capacity, EnhanceFrame::Leaving, EnhanceFrame::Log})
        if (changed(frame)) all = save(frame) && all;
    // Checks again after saving: a frame that still differs from what it was loaded from makes the
    // close return false.
    return all && !hasUnsavedChanges();
}

}  // namespace kp
