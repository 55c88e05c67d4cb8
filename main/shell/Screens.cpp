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

// The screen class each toolbar button opens.
const std::map<int, QString>& defaultNames() {
    static const std::map<int, QString> names = {
        {4, QStringLiteral("FormLogin")},    {6, QStringLiteral("FormInOut")},
        {7, QStringLiteral("FormZaiseki")},  {8, QStringLiteral("FormReport")},
        {9, QStringLiteral("FormInfo")},     {11, QStringLiteral("FormPersonal")},
        {12, QStringLiteral("FormDept")},    {13, QStringLiteral("FormPass")},
        {14, QStringLiteral("FormParam")},   {15, QStringLiteral("FormLabel")},
        {18, QStringLiteral("FormTarget")},  {19, QStringLiteral("FormEnhance")},
        {20, QStringLiteral("FormMsg")},
    };
    return names;
}

}  // namespace

void RegisterScreen(int button, const QString& className, ScreenFactory factory) {
    registry()[button] = Registration{className, std::move(factory)};
}

void UnregisterScreen(int button) { registry().erase(button); }

ScreenFactory ScreenFactoryFor(int button) {
    const auto it = registry().find(button);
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
    if (it != registry().end() && !it->second.className.isEmpty()) return it->second.className;
    const auto d = defaultNames().find(button);
    return d == defaultNames().end() ? QString() : d->second;
}

namespace {
std::function<bool()>& busyCheck() {
    static std::function<bool()> check;
    return check;
}
}  // namespace

void SetBusyCheck(std::function<bool()> busy) { busyCheck() = std::move(busy); }
bool ScreensBusy() { return busyCheck() && busyCheck()(); }

namespace {
std::vector<std::function<void()>>& startTasks() {
    static std::vector<std::function<void()>> tasks;
    return tasks;
}
}  // namespace

void AddStartTask(std::function<void()> task) { startTasks().push_back(std::move(task)); }

void RunStartTasks() {
    for (const auto& task : startTasks()) {
        try {
            task();
        } catch (const std::exception& e) {
            WriteLog(QString::fromStdString(e.what()));
        }
    }
}

int ScreenButton(const QString& className) {
    for (int b = 1; b <= 20; ++b)
        if (!className.isEmpty() && ScreenClassName(b) == className) return b;
    return 0;
}

}  // namespace kp
