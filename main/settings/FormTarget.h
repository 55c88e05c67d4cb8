#pragma once
// The visit-purpose screen: forty purpose names in two columns and the station's way of asking.
// It only shows and forwards; the rules are TargetSettings'.
#include <QWidget>
#include <array>

#include "main/data/Settings.h"

#include "main/settings/TargetSettings.h"
#include "main/shell/UnsavedChanges.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kp {

class FormTarget : public QWidget, public UnsavedChanges {
    Q_OBJECT
public:
    // Builds the screen and runs Form_Load; a failure of the load is thrown to the opener.
    explicit FormTarget(QWidget* parent = nullptr);

    void Form_Load();
    // The names or the style differ from what the screen was loaded from or saved as.
    bool hasUnsavedChanges() const override;
    bool saveChanges() override;
    void Command1_Click();

    std::array<QLabel*, kPurposes> TargetCode{};
    std::array<QLineEdit*, kPurposes> TargetName{};
    std::array<QRadioButton*, 2> Option1{};
    QGroupBox* Frame1;
    QPushButton* Command1;
    QLabel *Label1, *Label2, *Label3, *Label4;

private:
    TargetState typed() const;
    // The save as the update button makes it; true when it was saved.
    bool save();

    // What the screen was last loaded from: its save writes only what differs from it.
    Settings loaded_;
};

}  // namespace kp
