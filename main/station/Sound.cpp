#include "main/station/Sound.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace kp {

EffectSoundPlayer::EffectSoundPlayer() = default;

bool EffectSoundPlayer::haveDevice() {
    if (device_ < 0) device_ = QMediaDevices::audioOutputs().isEmpty() ? 0 : 1;
    return device_ == 1;
}

EffectSoundPlayer::~EffectSoundPlayer() { qDeleteAll(effects_); }

QSoundEffect* EffectSoundPlayer::effect(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile() || !haveDevice()) return nullptr;
    auto it = effects_.find(path);
    if (it != effects_.end()) return *it;
    auto* e = new QSoundEffect();
    e->setSource(QUrl::fromLocalFile(path));
    effects_.insert(path, e);
    return e;
}

void EffectSoundPlayer::preload(const QString& path) { effect(path); }

void EffectSoundPlayer::play(const QString& path) {
    if (QSoundEffect* e = effect(path)) {
        if (e->isPlaying()) e->stop();
        e->play();
    }
}

}  // namespace kp
