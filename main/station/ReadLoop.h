#pragma once
// The station's card read loop. One cycle polls the reader once, records the card that answered
// or shows the idle screen, shows the progress mark and re-arms a single-shot timer; between
// cycles the event loop runs, so the clock ticks and the stop button works. There is no sleeping
// and no nested event loop of its own.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "main/station/StampPass.h"

namespace kp {

// One poll of the card reader: "IDM:" and the identifier, "IDM:" for no card, "" when the
// reader failed.
using CardReader = std::function<QString()>;

// What the loop drives: the station screen, or a fake in tests.
class ReadLoopHost {
public:
    virtual ~ReadLoopHost() = default;
    // One card pass with a reader result "IDM:" followed by the identifier.
    virtual PassResult CardPass(const QString& readerResult) = 0;
    // The idle cycle: no card, or the reader failed.
    virtual void IdleScreen() = 0;
    // The progress mark: `dots` marks (1 to 10).
    virtual void ShowProgress(int dots) = 0;
    // The buttons of the reading and the stopped state.
    virtual void SetReadingState(bool reading) = 0;
    // A failure of a cycle, in a box with an OK button.
    virtual void showMessage(const QString& text) = 0;
};

class ReadLoop : public QObject {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 400;

    ReadLoop(ReadLoopHost& host, QObject* parent);

    // Starts reading through `reader` unless the loop is already reading or inside a cycle.
    // logCycles: whether each cycle's steps go to the daily log (SYSTEM/LOG not "0").
    void start(CardReader reader, bool logCycles);
    // Ends the loop: at once between cycles, after the cycle under way inside one.
    void requestStop();
    // True from the start until the loop has ended and the buttons are back.
    bool running() const { return running_; }
    // The pause between two cycles (tests shorten it).
    void setPause(int ms) { pause_ = ms; }

signals:
    // After every cycle, with the progress mark's number of dots (0 when the cycle showed none).
    void cycled(int dots);
    // The loop has ended and the screen is in the stopped state.
    void stopped();

private:
    void cycle();
    void finish();
    void log(const QString& line) const;

    ReadLoopHost& host_;
    CardReader reader_;
    QTimer timer_;
    int pause_ = kPauseMs;
    int counter_ = 0;
    bool running_ = false;
    bool stopRequested_ = false;
    bool inCycle_ = false;
    bool logCycles_ = true;
};

}  // namespace kp
