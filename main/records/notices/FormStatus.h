#pragma once
// The sending status window of the bulk notice mail: one row per person of the run, coloured by
// the outcome of the mail that carried them.
#include <QWidget>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kp {

class FormStatus : public QWidget {
    Q_OBJECT
public:
    explicit FormStatus(QWidget* parent = nullptr);

    // Colours of the rows, as stored colour numbers (red in the lowest byte).
    static constexpr long long kSentColour = 0xFFFF80;
    static constexpr long long kFailedColour = 0x0000FF;

    void Form_Load();
    void Command1_Click();

    // A new run: one row per person (display name, address field), none coloured; the close
    // button is disabled until Finish.
    void Begin(const std::vector<std::pair<QString, QString>>& rows);
    void MarkRow(int row, bool sent);
    void Finish();
    bool Running() const { return running_; }

    QTableWidget* MSFlexGrid1;
    QLabel* Label1;
    QLineEdit* Text1;
    QLabel* Label4;
    QLineEdit* Text2;
    QPushButton* Command1;

signals:
    // The window has closed (by its button, Escape or its frame).
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool running_ = false;
};

}  // namespace kp
