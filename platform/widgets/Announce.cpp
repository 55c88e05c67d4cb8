#include "platform/widgets/Announce.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>

namespace kv {
namespace {

class Announcer : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A child window passes the keyboard on to its first control as it gets it: taking it
        // itself only sent a focus event for the window, read instead of the field.
        if (event->type() == QEvent::Polish)
            if (auto* sub = qobject_cast<QMdiSubWindow*>(watched)) sub->setFocusPolicy(Qt::NoFocus);
        return false;
    }
};

void install() {
    static QPointer<Announcer> announcer;
    if (announcer || !QCoreApplication::instance()) return;
    announcer = new Announcer(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(announcer);
}

}  // namespace

void AnnounceChangesEverywhere() {
    // Before the application exists, it is installed as the application starts.
    if (QCoreApplication::instance()) install();
    else qAddPreRoutine(install);
}

}  // namespace kv
