/*
 * Sorts keys pressed during a pass into scanned codes, station typing, or keys held back from a
 * question. press first settles earlier kept keys through expire, then handles the new key. At the
 * station, characters, Backspace and Return build typing_ and finished codes; while a question is
 * asked, characters are kept, and a Return ending a fast burst of at least two becomes a code.
 * toStation moves kept characters into the station's typing.
 */
#include "main/station/KeyGate.h"

namespace kp {

void KeyGate::toStation() {
    typing_ += kept_;
    kept_.clear();
    keptOthers_ = false;
}

KeyGate::Kept KeyGate::expire(qint64 ms, bool asked) {
    if (!keeping()) return Kept::Nothing;
    if (!asked) {
        toStation();
        return Kept::Drop;
    }
    // Example: last kept key at 1000 ms; at 1020 the gap of 20 may still be a burst, at 1040 the
    // gap of 40 means hand typing, so Replay.
    if (ms - last_ <= kBurstGapMs) return Kept::Nothing;
    kept_.clear();
    keptOthers_ = false;
    return Kept::Replay;
}

KeyGate::Verdict KeyGate::press(Kind kind, const QString& text, qint64 ms, bool asked) {
    Verdict v;
    // Modifiers never call expire, so they cannot settle kept keys.
    if (kind == Kind::Modifier) {
        if (asked && keeping()) {
            keptOthers_ = true;
            v.now = Now::Keep;
        }
        return v;
    }
    v.kept = expire(ms, asked);
    if (!asked) {
        // At the station during a pass: the next code, taken when its Return comes.
        switch (kind) {
        case Kind::Character:
            typing_ += text;
            v.now = Now::Swallow;
            break;
        case Kind::Return:
            // A Return with nothing typed queues nothing but is still swallowed.
            if (!typing_.isEmpty()) {
                codes_ << typing_;
                typing_.clear();
                v.queued = true;
            }
            v.now = Now::Swallow;
            break;
        case Kind::Erase:
            typing_.chop(1);
            v.now = Now::Swallow;
            break;
        default:
            break;
        }
        return v;
    }
    switch (kind) {
    case Kind::Character:
        kept_ += text;
        last_ = ms;
        v.now = Now::Keep;
        break;
    case Kind::Return:
        // Example: "AB" kept, Return 10 ms after B: code "AB". One kept character, or a Return 50
        // ms later, is replayed instead.
        if (kept_.size() >= kBurstLeast && ms - last_ <= kBurstGapMs) {
            codes_ << kept_;
            kept_.clear();
            keptOthers_ = false;
            v.kept = Kept::Drop;
            v.now = Now::Swallow;
            v.queued = true;
            break;
        }
        [[fallthrough]];
    default:
        // Typed by the person asked: what was kept reaches the question before this key.
        if (keeping()) {
            kept_.clear();
            keptOthers_ = false;
            v.kept = Kept::Replay;
        }
        break;
    }
    return v;
}

QStringList KeyGate::takeCodes() { return std::exchange(codes_, {}); }

// Kept keys are moved into the typing first so they are not lost.
QString KeyGate::takeTyping() {
    if (keeping()) toStation();
    return std::exchange(typing_, {});
}

}  // namespace kp
