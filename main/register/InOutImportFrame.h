#pragma once
// The frame of the stay import: the file box, its browse button, "skip the first line",
// "replace an existing stay" and the import button. It shows and forwards to InOutImport; the
// extended settings screen places it and gives it its caption.
#include <QGroupBox>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kp {

class InOutImportFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit InOutImportFrame(QWidget* parent = nullptr);

    void Command6_Click();  // browse
    void Command2_Click();  // import

    QLineEdit* Text3;
    QPushButton* Command6;
    QCheckBox* Check2;  // skip the first line
    QCheckBox* Check3;  // replace a stay that exists
    QPushButton* Command2;
};

}  // namespace kp
