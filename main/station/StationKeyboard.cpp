#include "main/station/StationKeyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <limits>

namespace kp {

namespace {

KeyGate::Kind KindOf(const QKeyEvent& e) {
    switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyGate::Kind::Return;
    case Qt::Key_Backspace:
        return KeyGate::Kind::Erase;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
        return KeyGate::Kind::Modifier;
    default:
        break;
    }
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return KeyGate::Kind::Other;
    const QString t = e.text();
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isPrint(); }))
        return KeyGate::Kind::Other;
    return KeyGate::Kind::Character;
}

// Longer than a burst's gap, so that the next key of a burst comes first; short enough that a
// person's key reaches the question at once.
constexpr int kExpiryMs = int(KeyGate::kBurstGapMs) + 70;

}  // namespace

StationKeyboard::StationKeyboard(QWidget* station) : QObject(station), station_(station) {
    expiry_.setSingleShot(true);
    expiry_.setInterval(kExpiryMs);
    connect(&expiry_, &QTimer::timeout, this, &StationKeyboard::expire);
    clock_ = [](const QKeyEvent& e) { return qint64(e.timestamp()); };
}

StationKeyboard::~StationKeyboard() {
    if (watching_) qApp->removeEventFilter(this);
}

void StationKeyboard::begin() {
    if (watching_) return;
    watching_ = true;
    qApp->installEventFilter(this);
}

QStringList StationKeyboard::takeCodes() { return gate_.takeCodes(); }

QString StationKeyboard::end() {
    if (watching_) qApp->removeEventFilter(this);
    watching_ = false;
    expiry_.stop();
    kept_.clear();
    swallowed_.clear();
    // Codes not taken by now are no longer anyone's: the caller took them before.
    gate_.takeCodes();
    return gate_.takeTyping();
}

bool StationKeyboard::atStation(QWindow* window) const {
    if (!station_ || window != station_->window()->windowHandle()) return false;
    // What the window gives its keys to: another screen in front of the station keeps them.
    QWidget* focus = station_->window()->focusWidget();
    return !focus || focus == station_ || station_->isAncestorOf(focus);
}

void StationKeyboard::apply(KeyGate::Kept kept) {
    if (kept == KeyGate::Kept::Nothing) return;
    std::vector<Kept> keys = std::move(kept_);
    kept_.clear();
    if (kept != KeyGate::Kept::Replay) return;
    // Typed by the person asked: each key reaches its window as it would have.
    replaying_ = true;
    for (Kept& k : keys)
        if (k.window) QCoreApplication::sendEvent(k.window, k.event.get());
    replaying_ = false;
}

void StationKeyboard::expire() {
    apply(gate_.expire(std::numeric_limits<qint64>::max(), QApplication::activeModalWidget() != nullptr));
}

bool StationKeyboard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    // Each key comes to its window first; the widgets see it after that.
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window || replaying_ || !event->spontaneous()) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool asked = QApplication::activeModalWidget() != nullptr;
    const KeyGate::Kind kind = KindOf(*key);
    if (type == QEvent::ShortcutOverride) {
        // A letter of a scanned code must not press a button of the question by its shortcut.
        if (asked && (kind == KeyGate::Kind::Character || kind == KeyGate::Kind::Return || gate_.keeping())) {
            event->accept();
            return true;
        }
        return false;
    }
    if (type == QEvent::KeyRelease) {
        if (!kept_.empty()) {
            kept_.push_back({window, std::unique_ptr<QKeyEvent>(key->clone())});
            return true;
        }
        const auto s = std::find(swallowed_.begin(), swallowed_.end(), key->key());
        if (s == swallowed_.end()) return false;
        swallowed_.erase(s);
        return true;
    }
    const qint64 ms = clock_(*key);
    if (!asked && !atStation(window)) {
        apply(gate_.expire(ms, asked));
        return false;
    }
    const KeyGate::Verdict v = gate_.press(kind, key->text(), ms, asked);
    apply(v.kept);
    if (v.queued) emit codeTaken();
    switch (v.now) {
    case KeyGate::Now::Deliver:
        return false;
    case KeyGate::Now::Keep:
        kept_.push_back({window, std::unique_ptr<QKeyEvent>(key->clone())});
        expiry_.start();
        return true;
    case KeyGate::Now::Swallow:
        swallowed_.push_back(key->key());
        return true;
    }
    return false;
}

}  // namespace kp
