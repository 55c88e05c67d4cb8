/*
 * Plays sound files through one QSoundEffect per path, built at the first preload or play of that
 * path. A missing file or no audio output skips the sound, and the destructor deletes every cached
 * effect.
 */
#include "main/station/Sound.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace kp {

EffectSoundPlayer::EffectSoundPlayer(DeviceProbe probe) : probe_(std::move(probe)) {
    if (!probe_) probe_ = [] { return !QMediaDevices::audioOutputs().isEmpty(); };
}

bool EffectSoundPlayer::hasDevice() {
    // The probe runs once: device_ goes from -1 to 1 or 0, and later calls only read it.
    if (device_ < 0) device_ = probe_() ? 1 : 0;
    return device_ == 1;
}

EffectSoundPlayer::~EffectSoundPlayer() { qDeleteAll(effects_); }

QSoundEffect* EffectSoundPlayer::effect(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile() || !hasDevice()) return nullptr;
    auto it = effects_.find(path);
    if (it != effects_.end()) return *it;
    auto* e = new QSoundEffect();
    e->setSource(QUrl::fromLocalFile(path));
    effects_.insert(path, e);
    return e;
}

bool EffectSoundPlayer::loading() const {
    for (const QSoundEffect* e : effects_)
        if (e->status() == QSoundEffect::Loading) return true;
    return false;
}

void EffectSoundPlayer::preload(const QString& path) { effect(path); }

void EffectSoundPlayer::play(const QString& path) {
    if (QSoundEffect* e = effect(path)) {
        // A sound still playing is stopped first, so play starts it again from the beginning.
        if (e->isPlaying()) e->stop();
        e->play();
    }
}

}  // namespace kp
