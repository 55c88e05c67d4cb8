#include "main/station/ReadLoop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <exception>

#include "main/data/card/CardReader.h"
#include "main/data/CommonFunction.h"
#include "main/data/Settings.h"
#include "main/data/TextTables.h"
#include "main/station/FormInOut.h"
#include "main/station/StationState.h"

namespace kp {

void InstallReadLoop(CardReader reader) {
    if (!reader) reader = [] { return GetFelicaIDm(); };
    FormInOut::SetReadLoop([reader](FormInOut& form) { ReadLoop::Of(form).start(reader); });
}

ReadLoop& ReadLoop::Of(FormInOut& form) {
    if (auto* loop = form.findChild<ReadLoop*>(QString(), Qt::FindDirectChildrenOnly)) return *loop;
    return *new ReadLoop(form);
}

ReadLoop::ReadLoop(FormInOut& form) : QObject(&form), form_(form) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ReadLoop::cycle);
    // The program ending by other means than the toolbar (the window manager, the end of the
    // session) ends the loop first, so that nothing is left half-read.
    const auto end = [this] {
        if (!running_) return;
        StationRun().StopRequested = true;
        if (!inCycle_) finish();
    };
    connect(qApp, &QCoreApplication::aboutToQuit, this, end);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::commitDataRequest, this, end);
}

ReadLoop::~ReadLoop() {
    // The screen going away ends its reading; the toolbar must not stay refused.
    if (running_) StationRun().StopRequested = true;
}

void ReadLoop::start(CardReader reader) {
    // A start from inside a cycle (a modal dialog lets events run) or before a stop has been
    // seen would run two loops on one screen.
    if (running_ || inCycle_) return;
    reader_ = std::move(reader);
    try {
        logCycles_ = Settings::Load().text(setting::Log) != QLatin1String("0");
    } catch (const std::exception&) {
        logCycles_ = true;
    }
    running_ = true;
    StationRun().StopRequested = false;
    form_.SetReadingState(true);
    counter_ = 0;
    timer_.start(0);
}

void ReadLoop::log(const QString& line) const {
    // A line that cannot be written never stops reading.
    if (logCycles_) WriteLog(line);
}

void ReadLoop::cycle() {
    if (inCycle_ || !running_) return;
    // Events have run since the last cycle: a stop pressed meanwhile ends the loop here.
    if (StationRun().StopRequested) {
        finish();
        return;
    }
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
            const PassResult pass = form_.CardPass(result);
            if (pass.end == PassEnd::Failed) {
                // The pass has shown its message; reading stops.
                StationRun().StopRequested = true;
                inCycle_ = false;
                finish();
                return;
            }
            early = pass.end == PassEnd::Abandoned;
        } else {
            // No card, or the reader failed: both are an idle cycle.
            form_.IdleScreen();
        }
    } catch (const std::exception& e) {
        form_.showMessage(ErrorText(e));
        StationRun().StopRequested = true;
        inCycle_ = false;
        finish();
        return;
    }
    inCycle_ = false;

    if (StationRun().StopRequested) {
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
    form_.ShowProgress(counter_);
    emit cycled(counter_);
    timer_.start(pause_);
}

void ReadLoop::finish() {
    timer_.stop();
    if (!running_) return;
    running_ = false;
    StationRun().StopRequested = true;
    form_.SetReadingState(false);
    emit stopped();
}

}  // namespace kp
