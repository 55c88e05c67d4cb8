#pragma once
// TSkyGroupCheckBox: a check box that enables the controls of its group (the other controls
// directly on its parent with the same Tag) while it is ticked and disables them otherwise.
// Tag 0 is no group unless ActiveTag0 is set.
#include <QCheckBox>

class TSkyGroupCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TSkyGroupCheckBox(const QString& text, QWidget* parent = nullptr);

    int Tag() const;
    void setTag(int tag);
    bool ActiveTag0() const { return activeTag0_; }
    void setActiveTag0(bool v) { activeTag0_ = v; }
    void EnableGroup();

protected:
    void checkStateSet() override;
    void nextCheckState() override;

private:
    bool activeTag0_ = false;
};

// The group of a control, as a dynamic property "Tag" (0 when unset).
int ControlTag(const QObject* control);
void SetControlTag(QObject* control, int tag);
