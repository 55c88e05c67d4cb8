#pragma once
// The station screen at the door: clock, notice box, the coloured person panel, the history of
// stays and the code field. It only shows and forwards: a pass is StampPass's work.
#include <QDate>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "main/data/Value.h"
#include "main/station/HistoryModel.h"
#include "main/station/ReadLoop.h"
#include "main/station/StampPass.h"
#include "main/station/StationSettings.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace kp {

class SoundPlayer;
class StationKeyboard;

class FormInOut : public QWidget, public StationView, public ReadLoopHost {
    Q_OBJECT
public:
    static constexpr int kButton = 6;  // the toolbar button that opens the station

    explicit FormInOut(QWidget* parent = nullptr);
    ~FormInOut() override;

    // Replaces the dialogs, the sound player or the mailer (tests, the benchmark); null keeps
    // the current one. The screen does not take ownership of what it is given.
    void setServices(StationPrompts* prompts, SoundPlayer* sound, InOutMailer* mail);

    // Handlers
    void Form_Load();
    void Timer1_Timer();
    void Check2_Click();
    void Command2_Click();
    void Exec_Read_Click();
    void Exec_End_Click();

    // Procedures of the screen
    // Refills the history grid and the present count (at load, when the day changes, by hand).
    void DspHistory();
    // The number of open stays (statement 35), or a null Value when it cannot be read.
    Value GetNumberOfRooms();
    void CheckMsg(const QString& personCode);
    // The notice box: full look when there is a capacity and the count has reached it.
    void ShowNoticeOrFull();

    // The card reader the read button reads through; empty: the button starts nothing.
    static void SetCardReader(CardReader reader);
    // The screen's card read loop.
    ReadLoop& readLoop() { return *loop_; }
    // ReadLoopHost
    // One card pass with a reader result "IDM:" followed by the identifier, used whole.
    PassResult CardPass(const QString& readerResult) override;
    // The buttons of the reading and the stopped state; also the station's reading state that
    // the toolbar asks.
    void SetReadingState(bool reading) override;
    // Takes every setting again after a save named `keys` ("KEY1/KEY2"), and shows again what
    // the controls take from those keys.
    void TakeSettings(const QStringList& keys);
    // The idle cycle: texts emptied, panel in COLOR0, the count and the notice box refreshed.
    void IdleScreen() override;
    // The progress mark: `dots` marks (1 to 10).
    void ShowProgress(int dots) override;

    // The design size: the screen places its controls itself, without a layout.
    QSize sizeHint() const override;

    const StationSettings& settings() const { return settings_; }
    bool fullLook() const { return full_; }
    bool Painted = false;

    // Controls, named as the screen names them
    QLineEdit* Text1;
    QCheckBox* Check2;
    QLabel* Label3;
    QLabel* Label2;
    QFrame* Frame3;
    std::array<QLabel*, 2> Label4{};
    QLabel* Label5;
    QLabel* Label7;
    QGroupBox* Frame2;
    QPlainTextEdit* Text2;
    QFrame* Frame1;
    QLabel* Label1;
    QLabel* Label6;
    QTableView* MSFlexGrid1;
    HistoryModel* history() const { return history_; }
    QPushButton* Exec_Read;
    QPushButton* Exec_End;
    QPushButton* Command2;
    QTimer* Timer1;

    // StationView
    QString inputText() const override;
    void setInputText(const QString& text) override;
    bool wholeCode() const override;
    void setWholeCode(bool ticked) override;
    void setRecordEnabled(bool enabled) override;
    void setNameLine(const QString& text) override;
    void setGreeting(const QString& text) override;
    void setUnregistered(const QString& text) override;
    void setPanelColour(const std::optional<QColor>& colour) override;
    void setFullLook(bool full) override;
    void refreshHistory(const QString& personCode, std::optional<long long> present) override;
    void showPresentCount(std::optional<long long> present) override;
    void showMessage(const QString& text) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showSettings(const QStringList& keys);
    void Form_Paint();
    void buildGrid();
    void fitLayout();
    void closeIfPending();
    StampPass pass();
    // Codes typed during a card pass are not recorded (cards only while reading): the line
    // under the code field names them until the next card or the end of reading.
    void refuseCodes(const QStringList& codes);
    // Gives the code field the keyboard again once a dialog of the station has closed: a scanner
    // types the next code into whatever has it. Nothing when another dialog is still open.
    void takeKeyboard();

    HistoryModel* history_;
    StationSettings settings_;
    bool full_ = false;
    bool closePending_ = false;
    bool passing_ = false;
    bool exposed_ = false;
    QDate historyDay_;  // the day of the grid's last full refill
    bool laidOut_ = false;
    std::unique_ptr<StationPrompts> ownPrompts_;
    std::unique_ptr<SoundPlayer> ownSound_;
    std::unique_ptr<InOutMailer> ownMail_;
    StationPrompts* prompts_;
    std::unique_ptr<StationPrompts> keyboardBack_;  // prompts_, taking the keyboard back after each
    SoundPlayer* sound_;
    InOutMailer* mail_;
    ReadLoop* loop_;
    StationKeyboard* keys_;
    QString refused_;  // the line naming codes refused while reading
};

// Makes the read button read through `reader` (the PC/SC reader when empty).
void InstallReadLoop(CardReader reader = {});

}  // namespace kp
