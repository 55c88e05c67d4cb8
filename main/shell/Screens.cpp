/*
 * Keeps three process-wide registries, each behind a function-local static: screen factories keyed
 * by toolbar button number, one busy check, and a list of start-up tasks. ScreenFactoryFor does
 * not hand out the stored factory itself. It wraps it so that every screen it builds passes
 * through kv::ShowPlainText before being returned. A second RegisterScreen for the same button
 * replaces the first entry.
 */
#include "main/shell/Screens.h"

#include <map>
#include <vector>

#include "main/data/CommonFunction.h"
#include "platform/widgets/PlainText.h"

namespace kp {
namespace {

struct Registration {
    QString className;
    ScreenFactory factory;
};

std::map<int, Registration>& registry() {
    static std::map<int, Registration> r;
    return r;
}

}  // namespace

void RegisterScreen(int button, const QString& className, ScreenFactory factory) {
    registry()[button] = Registration{className, std::move(factory)};
}

void UnregisterScreen(int button) { registry().erase(button); }

ScreenFactory ScreenFactoryFor(int button) {
    const auto it = registry().find(button);
    // A registration whose factory is empty counts as none, so callers get an empty function in
    // both cases.
    if (it == registry().end() || !it->second.factory) return {};
    // A screen's labels show names, codes and messages: plain text from the start.
    return [factory = it->second.factory]() {
        QWidget* screen = factory();
        kv::ShowPlainText(screen);
        return screen;
    };
}

QString ScreenClassName(int button) {
    const auto it = registry().find(button);
    return it == registry().end() ? QString() : it->second.className;
}

namespace {
std::function<bool()>& busyCheck() {
    static std::function<bool()> check;
    return check;
}
}  // namespace

void SetBusyCheck(std::function<bool()> busy) { busyCheck() = std::move(busy); }
// With no check set, or an empty one, nothing is busy; a set check is called afresh on every
// query.
bool ScreensBusy() { return busyCheck() && busyCheck()(); }

namespace {
std::vector<std::function<void()>>& startTasks() {
    static std::vector<std::function<void()>> tasks;
    return tasks;
}
}  // namespace

void AddStartTask(std::function<void()> task) { startTasks().push_back(std::move(task)); }

void RunStartTasks() {
    // Tasks run in the order they were added. A std::exception from one is logged and the next
    // task still runs; any other exception propagates and stops the loop.
    for (const auto& task : startTasks()) {
        try {
            task();
        } catch (const std::exception& e) {
            WriteLog(QString::fromStdString(e.what()));
        }
    }
}

}  // namespace kp
