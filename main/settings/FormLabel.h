#pragma once
// The label-text screen: a drawing of the menu, the station buttons and the person fields, each
// with the box of the site's own name beside it. It only shows and forwards; the rules are
// LabelSettings'.
#include <QWidget>
#include <array>

#include "main/data/Settings.h"
#include "main/settings/LabelSettings.h"
#include "main/shell/UnsavedChanges.h"

class QLineEdit;
class QPushButton;

namespace kp {

class FormLabel : public QWidget, public UnsavedChanges {
    Q_OBJECT
public:
    // Builds the screen and runs Form_Load; a failure of the load is thrown to the opener.
    explicit FormLabel(QWidget* parent = nullptr);

    void Form_Load();
    void Command2_Click();
    // The names hold changes while a box differs from what the screen was loaded with (the save
    // button is always enabled).
    bool hasUnsavedChanges() const override;
    bool saveChanges() override;

    // The boxes in the order of LabelRows() (Text1, Text2, Text3, Text6, ...).
    std::array<QLineEdit*, kLabelRows> Boxes{};
    QPushButton* Command2;

private:
    LabelTexts texts() const;
    // The save as the button makes it; true when it was saved.
    bool save();

    // What the screen was last loaded from: its save writes only what differs from it.
    Settings loaded_;
};

}  // namespace kp
