#pragma once
// The label-text screen: a drawing of the menu, the station buttons and the person fields, each
// with the box of the site's own name beside it. It only shows and forwards; the rules are
// LabelSettings'.
#include <QWidget>
#include <array>

#include "main/settings/LabelSettings.h"

class QLineEdit;
class QPushButton;

namespace kp {

class FormLabel : public QWidget {
    Q_OBJECT
public:
    // Builds the screen and runs Form_Load; a failure of the load is thrown to the opener.
    explicit FormLabel(QWidget* parent = nullptr);

    void Form_Load();
    void Command2_Click();

    // The boxes in the order of LabelRows() (Text1, Text2, Text3, Text6, ...).
    std::array<QLineEdit*, kLabelRows> Boxes{};
    QPushButton* Command2;
};

}  // namespace kp
