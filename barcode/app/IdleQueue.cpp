/*
 * Runs a job at once when nothing is busy and nothing waits. Otherwise it queues the job in
 * arrival order, and the queue is drained from a zero-delay timer on `context_`'s event loop.
 */
#include "barcode/app/IdleQueue.h"

#include <QTimer>

namespace kd::app {

IdleQueue::IdleQueue(QObject* context, std::function<bool()> busy) : context_(context), busy_(std::move(busy)) {}

void IdleQueue::run(std::function<void()> job) {
    if (!busy_() && jobs_.empty()) {
        job();
        return;
    }
    jobs_.push_back(std::move(job));
    if (!busy_()) schedule();
}

void IdleQueue::becameIdle() { schedule(); }

void IdleQueue::schedule() {
    // scheduled_ stops a second timer being posted while one is pending, so each idle spell drains
    // once.
    if (jobs_.empty() || scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, context_, [this] { drain(); });
}

void IdleQueue::drain() {
    scheduled_ = false;
    // A job may start new work: the rest wait for it in turn.
    while (!busy_() && !jobs_.empty()) {
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        job();
    }
}

}  // namespace kd::app
