#pragma once
// The extended settings screen: room capacity, the step-out mode and the execution log, and the
// frame of the IN/OUT record import. It only shows and forwards; the rules are EnhanceSettings'.
#include <QWidget>
#include <array>

#include "main/data/Settings.h"

#include "main/settings/EnhanceSettings.h"
#include "main/settings/InOutImportFrame.h"
#include "main/shell/UnsavedChanges.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kp {

class FormEnhance : public QWidget, public UnsavedChanges {
    Q_OBJECT
public:
    // Builds the screen and runs Form_Load; a failure of the load is thrown to the opener.
    explicit FormEnhance(QWidget* parent = nullptr);

    void Form_Load();
    // A frame holds changes while a save would write other values than it was loaded from or
    // saved as; its update button may be enabled without them.
    bool hasUnsavedChanges() const override;
    bool saveChanges() override;
    void Command1_Click();
    void Command3_Click();
    void Command4_Click();

    QGroupBox *Frame1, *Frame3, *Frame4;
    InOutImportFrame* Frame2;  // the import of stays from a file
    QLineEdit *Text1, *Text2, *Text6, *Text4, *Text5;
    QCheckBox *Check1, *Check6, *Check5, *Check7, *Check4;
    QLabel *Label1, *Label2, *Label6, *Label4, *Label5, *Label7;
    QPushButton *Command1, *Command3, *Command4;

private:
    EnhanceState state() const;
    void showFrame(EnhanceFrame frame, const EnhanceState& state);
    void loadFrame(EnhanceFrame frame);
    QPushButton* button(EnhanceFrame frame) const;
    bool changed(EnhanceFrame frame) const;
    // The save of a frame as its update button makes it; true when it was saved.
    bool save(EnhanceFrame frame);

    // What each frame was last loaded from: its save writes only what differs from it.
    std::array<Settings, 3> loaded_;
};

}  // namespace kp
