#pragma once
// The departments screen: the list of departments and the two fields with one update button
// that adds, renames or deletes by the double-clicked row. Rules in Departments.
#include <QWidget>
#include <utility>

#include "main/register/Departments.h"
#include "main/shell/UnsavedChanges.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kp {

class FormDept : public QWidget, public UnsavedChanges {
    Q_OBJECT
public:
    explicit FormDept(QWidget* parent = nullptr);

    void Form_Load();
    // A double click on grid row `row`: 0 the header, 1 the marker row, 2 onward the departments.
    void MSFlexGrid1_DblClick(int row);
    void Command2_Click();

    int GridRows() const;
    QString GridText(int row, int col) const;
    const QString& PickedCode() const { return picked_; }

    // The two fields differ from what the last pick (or the last update) left in them.
    bool hasUnsavedChanges() const override;
    // Updates them as the update button does.
    bool saveChanges() override;

    QLabel *Label1, *Label2;
    QLineEdit *Text1, *Text2;
    QTableWidget* MSFlexGrid1;
    QPushButton* Command2;

private:
    Departments rules_;
    QString picked_;
    // What the last pick put in the two fields: anything else there was typed.
    std::pair<QString, QString> shown_;
};

}  // namespace kp
