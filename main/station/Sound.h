#pragma once
// The station's sounds: played without waiting; no audio device or no file plays nothing.
#include <QHash>
#include <QString>

class QSoundEffect;

namespace kp {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound of the file and returns at once; failures are not reported.
    virtual void play(const QString& path) = 0;
    // Loads a sound ahead of its first play (optional).
    virtual void preload(const QString& path) { (void)path; }
};

class EffectSoundPlayer : public SoundPlayer {
public:
    EffectSoundPlayer();
    ~EffectSoundPlayer() override;
    void play(const QString& path) override;
    void preload(const QString& path) override;

private:
    QSoundEffect* effect(const QString& path);
    bool haveDevice();
    int device_ = -1;  // unknown until the first sound
    QHash<QString, QSoundEffect*> effects_;
};

}  // namespace kp
