#include "main/station/ReadLoop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <exception>

#include "main/data/CommonFunction.h"
#include "main/data/TextTables.h"

namespace kp {

ReadLoop::ReadLoop(ReadLoopHost& host, QObject* parent) : QObject(parent), host_(host) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ReadLoop::cycle);
    // The program ending by other means than the toolbar (the window manager, the end of the
    // session) ends the loop first, so that nothing is left half-read.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &ReadLoop::requestStop);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, &ReadLoop::requestStop);
}

void ReadLoop::start(CardReader reader, bool logCycles) {
    // A start from inside a cycle (a modal dialog lets events run) or while reading would run
    // two loops on one screen.
    if (running_ || inCycle_) return;
    reader_ = std::move(reader);
    logCycles_ = logCycles;
    running_ = true;
    stopRequested_ = false;
    host_.SetReadingState(true);
    counter_ = 0;
    timer_.start(0);
}

void ReadLoop::requestStop() {
    if (!running_) return;
    stopRequested_ = true;
    if (!inCycle_) finish();
}

void ReadLoop::log(const QString& line) const {
    // A line that cannot be written never stops reading.
    if (logCycles_) WriteLog(line);
}

void ReadLoop::cycle() {
    if (inCycle_ || !running_) return;
    inCycle_ = true;
    bool early = false;
    try {
        log(QStringLiteral("Exec_Read_Click Loop "));
        ++counter_;
        log(QStringLiteral("Exec_Read_Click Card_Read Start"));
        const QString result = reader_ ? reader_() : QString();
        log(QStringLiteral("Exec_Read_Click Card_Read End"));
        if (!result.isEmpty() && result != QLatin1String("IDM:")) {
            WriteLog(QStringLiteral("Exec_Read_Click IDM OK"));
            const PassResult pass = host_.CardPass(result);
            // A failed pass has shown its message; reading stops.
            if (pass.end == PassEnd::Failed) stopRequested_ = true;
            early = pass.end == PassEnd::Abandoned;
        } else {
            // No card, or the reader failed: both are an idle cycle.
            host_.IdleScreen();
        }
    } catch (const std::exception& e) {
        host_.showMessage(ErrorText(e));
        stopRequested_ = true;
    }
    inCycle_ = false;

    // A stop asked for during the cycle (a modal dialog lets events run) ends the loop here.
    if (stopRequested_) {
        finish();
        return;
    }
    if (early) {
        // An abandoned or refused pass: the next cycle at once, after pending events.
        emit cycled(0);
        timer_.start(0);
        return;
    }
    if (counter_ > 10) counter_ = 1;
    host_.ShowProgress(counter_);
    emit cycled(counter_);
    timer_.start(pause_);
}

void ReadLoop::finish() {
    timer_.stop();
    if (!running_) return;
    running_ = false;
    stopRequested_ = false;
    host_.SetReadingState(false);
    emit stopped();
}

}  // namespace kp
