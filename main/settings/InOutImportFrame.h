#pragma once
// The frame of the stay import on the extended settings screen: the file box with its caption
// and browse button, "skip the first line", "replace an existing stay" and the import button.
// It shows and forwards to InOutImport, which runs on a thread of its own with its own
// connection: the window goes on while the import's steps let other writers in.
#include <QGroupBox>
#include <QList>
#include <QPointer>
#include <atomic>
#include <memory>
#include <thread>

#include "main/data/Outcome.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;

namespace kp {

class InOutImportFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit InOutImportFrame(QWidget* parent = nullptr);
    // A running import is stopped and waited for.
    ~InOutImportFrame() override;

    // The captions from the text tables.
    void LoadCaptions();

    void Command6_Click();  // browse
    void Command2_Click();  // import: starts it and returns; its messages come at its end
    bool Importing() const { return worker_.joinable(); }

    QLabel* Label3;
    QLineEdit* Text3;
    QPushButton* Command6;
    QCheckBox* Check2;  // skip the first line
    QCheckBox* Check3;  // replace a stay that exists
    QPushButton* Command2;

signals:
    // An import ended and its messages were shown.
    void ImportEnded();

protected:
    // Closing a window that holds the frame (or the progress window) while an import runs asks
    // first; when the answer is to stop, the import stops after its current step, undoes what it
    // stored, and the window closes then.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finishImport(const Outcome& o);

    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> stop_;
    QPointer<QProgressDialog> progress_;
    QList<QPointer<QWidget>> watched_;
    QPointer<QWidget> closeAfter_;
};

}  // namespace kp
