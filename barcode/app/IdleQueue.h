#pragma once
// Work that waits until the window is idle (no drawing and no option list in progress): the
// hand-over and the D-Bus "WRITE" queue here. Jobs run in the order they came, from the event
// loop once the work in progress ends; nothing here spins an event loop while waiting.
#include <deque>
#include <functional>

class QObject;

namespace kd::app {

class IdleQueue {
public:
    // `context`: the object whose event loop runs the waiting jobs (they go with it).
    // `busy`: whether work is in progress now.
    IdleQueue(QObject* context, std::function<bool()> busy);

    // Runs `job` now when idle and no job waits, otherwise as soon as the window is idle.
    void run(std::function<void()> job);
    // The work in progress has ended: the waiting jobs run from the event loop.
    void becameIdle();

private:
    void schedule();
    void drain();

    QObject* context_;
    std::function<bool()> busy_;
    std::deque<std::function<void()>> jobs_;
    bool scheduled_ = false;
};

}  // namespace kd::app
