#pragma once
// The station's card read loop. One cycle polls the reader once, records the card that answered
// or shows the idle screen, shows the progress mark and re-arms a single-shot timer; between
// cycles the event loop runs, so the clock ticks and the stop button works. There is no sleeping
// and no nested event loop of its own.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace kp {

class FormInOut;

// One poll of the card reader: "IDM:" and the identifier, "IDM:" for no card, "" when the
// reader failed.
using CardReader = std::function<QString()>;

// Installs the read loop on every station screen, reading through `reader` (the PC/SC reader
// when empty).
void InstallReadLoop(CardReader reader = {});

class ReadLoop : public QObject {
    Q_OBJECT
public:
    static constexpr int kPauseMs = 400;

    // The loop of a screen, made on first use; it lives as long as the screen.
    static ReadLoop& Of(FormInOut& form);

    // Starts reading unless this screen is already reading.
    void start(CardReader reader);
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
    explicit ReadLoop(FormInOut& form);
    ~ReadLoop() override;
    void cycle();
    void finish();
    void log(const QString& line) const;

    FormInOut& form_;
    CardReader reader_;
    QTimer timer_;
    int pause_ = kPauseMs;
    int counter_ = 0;
    bool running_ = false;
    bool inCycle_ = false;
    bool logCycles_ = true;
};

}  // namespace kp
