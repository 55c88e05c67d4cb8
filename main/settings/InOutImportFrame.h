#pragma once
// The frame of the stay import on the extended settings screen: the file box with its caption
// and browse button, "skip the first line", "replace an existing stay" and the import button.
// It shows and forwards to InOutImport.
#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kp {

class InOutImportFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit InOutImportFrame(QWidget* parent = nullptr);

    // The captions from the text tables.
    void LoadCaptions();

    void Command6_Click();  // browse
    void Command2_Click();  // import

    QLabel* Label3;
    QLineEdit* Text3;
    QPushButton* Command6;
    QCheckBox* Check2;  // skip the first line
    QCheckBox* Check3;  // replace a stay that exists
    QPushButton* Command2;
};

}  // namespace kp
