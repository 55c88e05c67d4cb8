/*
 * Keeps a check box's group in step with its tick. Each change of state reaches EnableGroup
 * through toggled, checkStateSet or nextCheckState. EnableGroup then enables or disables the
 * parent's direct child widgets whose Tag matches.
 */
#include "barcode/components/TSkyGroupCheckBox.h"

#include <QVariant>

int ControlTag(const QObject* control) { return control->property("Tag").toInt(); }
void SetControlTag(QObject* control, int tag) { control->setProperty("Tag", tag); }

TSkyGroupCheckBox::TSkyGroupCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    // Programmatic changes of the state go through checkStateSet only for tri-state changes;
    // the toggled signal covers setChecked.
    connect(this, &QCheckBox::toggled, this, [this] { EnableGroup(); });
}

int TSkyGroupCheckBox::Tag() const { return ControlTag(this); }
void TSkyGroupCheckBox::setTag(int tag) { SetControlTag(this, tag); }

void TSkyGroupCheckBox::checkStateSet() {
    QCheckBox::checkStateSet();
    EnableGroup();
}

void TSkyGroupCheckBox::nextCheckState() {
    QCheckBox::nextCheckState();
    EnableGroup();
}

void TSkyGroupCheckBox::EnableGroup() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    const int tag = Tag();
    // Tag 0 is what every control without the property reads as, so without ActiveTag0 a check box
    // at 0 would switch all untagged siblings.
    if (tag == 0 && !activeTag0_) return;
    // A partially checked box counts as off and disables its group.
    const bool on = checkState() == Qt::Checked;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w == this || ControlTag(w) != tag) continue;
        w->setEnabled(on);
    }
}
