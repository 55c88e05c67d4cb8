#pragma once
// The station's keyboard while a pass is under way: every key the program receives passes the
// KeyGate first. A scanner's burst typed into a question of the pass answers nothing and waits
// as the next code; keys typed at the station during the pass are the next code too.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "main/station/KeyGate.h"

class QKeyEvent;
class QWidget;
class QWindow;

namespace kp {

class StationKeyboard : public QObject {
    Q_OBJECT
public:
    // Keys whose receiver lies in `station` count as typed at the station.
    explicit StationKeyboard(QWidget* station);
    ~StationKeyboard() override;

    // Watches the keys from the start of a pass.
    void begin();
    // The codes taken since the last call, oldest first.
    QStringList takeCodes();
    // Ends the watch: what was typed at the station and not yet ended by Return.
    QString end();
    bool watching() const { return watching_; }

    // The time of a key in milliseconds (tests); by default the event's own time stamp.
    using Clock = std::function<qint64(const QKeyEvent&)>;
    void setClock(Clock clock) { clock_ = std::move(clock); }

signals:
    // A code has been taken: the room-full window closes on it.
    void codeTaken();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Kept {
        QPointer<QWindow> window;
        std::unique_ptr<QKeyEvent> event;
    };
    bool atStation(QWindow* window) const;
    void apply(KeyGate::Kept kept);
    void expire();

    KeyGate gate_;
    QPointer<QWidget> station_;
    std::vector<Kept> kept_;
    std::vector<int> swallowed_;  // keys whose release is swallowed too
    QTimer expiry_;
    Clock clock_;
    bool watching_ = false;
    bool replaying_ = false;
};

}  // namespace kp
