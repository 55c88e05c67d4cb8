#pragma once
// The notice screen: the IN/OUT notice template of each department, the station's notice text,
// and the bulk notice mail to the people of chosen departments.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "main/records/notices/BulkNotice.h"
#include "main/records/notices/FormStatus.h"
#include "main/shell/UnsavedChanges.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kp {


class FormInfo : public QWidget, public UnsavedChanges {
    Q_OBJECT
public:
    // Builds the screen and runs Form_Load; a failure of the load is thrown to the opener.
    explicit FormInfo(QWidget* parent = nullptr);
    ~FormInfo() override;

    void Form_Load();
    void Combo1_Click();
    void Command1_Click();  // save the template
    void Command3_Click();  // save the notice text
    void Command6_Click();  // list the people of the chosen departments
    void Command4_Click();  // choose everyone
    void Command5_Click();  // choose nobody
    void Command2_Click();  // send

    // The template or the station's notice differs from what was loaded or saved, or a bulk
    // notice was typed since the last send.
    bool hasUnsavedChanges() const override;
    // Saves the template and the notice as their buttons do. A typed bulk notice cannot be kept:
    // the user is told so and the screen stays.
    bool saveChanges() override;

    // The status window of the latest run (null before the first run or after it was closed).
    FormStatus* StatusWindow() const { return status_; }
    bool Sending() const { return sender_ && sender_->running(); }
    // The person behind a people list row.
    const NoticeRecipient& PersonOfRow(int row) const;

    QGroupBox *Frame1, *Frame2, *Frame3;
    QComboBox* Combo1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10,
        *Label11, *Label12, *Label13, *Label14, *Label15, *Label16, *Label17, *Label18, *Label19;
    QLineEdit* Text1;
    QPlainTextEdit* Text2;
    QLineEdit* Text3;
    QPlainTextEdit* Text4;
    QPlainTextEdit* Text5;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6;
    QListWidget* List1;  // people with an address
    QListWidget* List2;  // departments

protected:
    // Closing during a run asks first, then waits for the mail under way and closes when the
    // run has ended, telling who was not mailed.
    void closeEvent(QCloseEvent* e) override;

signals:
    // The run has ended (every mail handed over or refused).
    void sendFinished();

private:
    void fillPeople();
    void showTemplate();
    void pickDepartment();
    void batchDone(int batch, const BatchOutcome& outcome);
    void runEnded();
    void statusToFront();

    Depts visible_;
    std::vector<NoticeRecipient> people_;
    std::vector<NoticeRecipient> chosen_;  // the people of the latest run
    std::vector<NoticeBatch> batches_;
    int batchesDone_ = 0;
    bool closeAfterRun_ = false;
    std::unique_ptr<BulkNoticeSender> sender_;
    QPointer<FormStatus> status_;
    bool anyChosen_ = false;
    bool templateChanged() const;
    bool noticeChanged() const;
    bool bulkTyped() const;
    // What the template boxes and the notice box were loaded with or saved as.
    QString shownTitle_, shownBody_, shownNotice_;
    // The department whose template the boxes show.
    int shownDept_ = -1;
    // The bulk notice boxes were changed after the last send began.
    bool bulkEdited_ = false;
    // The rows of the latest run marked as not sent.
    int notSent_ = 0;
};

}  // namespace kp
