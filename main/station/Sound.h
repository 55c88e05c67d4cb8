#pragma once
// The station's sounds: played without waiting; no audio device or no file plays nothing.
#include <QHash>
#include <QString>
#include <functional>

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
    // Whether the machine has an audio output; the system's list of outputs unless given.
    using DeviceProbe = std::function<bool()>;
    explicit EffectSoundPlayer(DeviceProbe probe = {});
    ~EffectSoundPlayer() override;
    void play(const QString& path) override;
    void preload(const QString& path) override;

    // False when there is no audio output: every sound is then skipped at once, nothing is
    // loaded and nothing waits for a device. Asked of the system once, at the first sound.
    bool hasDevice();
    // The sounds loaded so far.
    int loadedSounds() const { return static_cast<int>(effects_.size()); }
    // Whether a sound is still being read from its file (on Qt's own loader thread).
    bool loading() const;

private:
    QSoundEffect* effect(const QString& path);
    DeviceProbe probe_;
    int device_ = -1;  // unknown until the first sound
    QHash<QString, QSoundEffect*> effects_;
};

}  // namespace kp
