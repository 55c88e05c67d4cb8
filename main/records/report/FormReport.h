#pragma once
// The stay report screen: period, departments, memo columns, closed stays only and a member list
// file; the report grid and its CSV export. The rules live in StayReport.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "main/records/report/StayReport.h"
#include "main/shell/FrozenGrid.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kp {

class ReportModel;

class FormReport : public QWidget {
    Q_OBJECT
public:
    // Builds the screen and runs Form_Load; a failure of the load is thrown to the opener.
    explicit FormReport(QWidget* parent = nullptr);
    ~FormReport() override;

    void Form_Load();
    void Command1_Click();  // choose and check the member list file
    void Command2_Click();  // build the report
    void Command3_Click();  // export the grid
    void Command4_Click();  // what the member list does

    // The file dialogs; tests put their own answers here. An empty path means cancelled.
    std::function<QString()> OpenFileDialog;
    std::function<QString()> SaveFileDialog;

    const ReportTable& Grid() const;
    QStringList ReportIdList;  // the registered IDs of the member list of the last report

    QComboBox* Combo1;
    QComboBox* Combo2;
    QLabel* Label1;
    QLabel* Label2;
    QListWidget* List1;
    QLabel* Label4;
    QLabel* Label5;
    QGroupBox* Frame1;
    std::array<QCheckBox*, 5> Check1{};
    QCheckBox* Check2;
    QLabel* Label3;
    QLineEdit* Text1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    FrozenGrid* MSFlexGrid1;  // the first three columns stay while the rest scrolls sideways

private:
    // How a member list that reads two ways is read: as chosen for it before, else asked.
    ReadingChoice idListReading(const QString& path);
    std::optional<std::pair<QString, kv::text::TextEncoding>> idListRead_;
    void showGrid(ReportTable table);
    void showMissing(const IdListCheck& check);

    ReportModel* model_;
    std::unique_ptr<StayReport> report_;
};

}  // namespace kp
