/*
 * Plays music and effects through the backend given at construction, or else through the engine's
 * current one, looked up on each call. Starting a track or an effect first asks the player's
 * switch, while stopping, volume changes and preloading go ahead regardless. One SoundUtils, made
 * on first use and replaceable, serves the CommonUtils functions.
 */
#include "SoundUtils.h"

#include <cmath>

#include "Schedulers.h"

SoundUtils::SoundUtils(std::shared_ptr<engine::AudioBackend> backend, std::weak_ptr<const SoundSwitches> switches)
    : m_backend(std::move(backend)), m_switches(std::move(switches)) {}

std::shared_ptr<engine::AudioBackend> SoundUtils::backend() const {
    return m_backend ? m_backend : engine::currentAudio();
}

bool SoundUtils::musicOn() const {
    const auto switches = m_switches.lock();
    // A record never set and one already destroyed both lock to null, and either counts as on.
    return !switches || switches->bgMusicOn();
}

bool SoundUtils::effectsOn() const {
    const auto switches = m_switches.lock();
    return !switches || switches->effectMusicOn();
}

void SoundUtils::playBG(SoundName name, std::optional<float> volume) const {
    if (!musicOn()) return;
    const auto audio = backend();
    // Set before the track starts, so it does not begin at the level an earlier call left.
    audio->setMusicVolume(volume.value_or(kDefaultVolume));
    audio->playMusic(std::string(name.view()), true);
}

void SoundUtils::stopBG() const { backend()->stopMusic(); }

std::optional<engine::EffectId> SoundUtils::playEffect(SoundName name, std::optional<float> volume) const {
    if (!effectsOn()) return std::nullopt;
    // Held for all the calls below, so the volume is restored on the same backend it was changed
    // on.
    const auto audio = backend();
    audio->setEffectsVolume(volume.value_or(kDefaultVolume));
    const engine::EffectId id = audio->playEffect(std::string(name.view()), false);
    // One effect volume serves every effect: put it back so the next caller starts from the default.
    audio->setEffectsVolume(kDefaultVolume);
    return id;
}

void SoundUtils::setDefaultBGVolume(std::optional<float> volume) const {
    backend()->setMusicVolume(volume.value_or(kDefaultVolume));
}

void SoundUtils::setDefaultEffectVolume(std::optional<float> volume) const {
    backend()->setEffectsVolume(volume.value_or(kDefaultVolume));
}

void SoundUtils::setBGMVolume(float volume) const { backend()->setMusicVolume(volume); }

void SoundUtils::BGMFadeIn(float duration) const {
    const auto audio = backend();
    if (!audio->isMusicPlaying()) return;
    audio->setMusicVolume(0.f);
    const Schedulers timers = m_timers ? *m_timers : schedulers();
    // The steps hold the backend weakly: a backend replaced mid-fade is left alone.
    const std::weak_ptr<engine::AudioBackend> weak = audio;
    // With a duration of 2 seconds, step 1 sets 0.05 after 0.2 s and step 10 sets 0.5 after 2 s.
    // The fade ends at 0.5 whatever the volume was before.
    for (int i = 1; i <= 10; ++i) {
        timers.performWithDelay(duration * static_cast<float>(i) / 10.f, [weak, i] {
            if (const auto a = weak.lock()) a->setMusicVolume(static_cast<float>(i) * 0.05f);
        });
    }
}

void SoundUtils::preload_Sounds() const {
    preloadSounds_bgm();
    preloadSounds_effect();
}

void SoundUtils::preloadSounds_bgm() const {
    const auto audio = backend();
    for (std::string_view name : CommonUtils::kPreloadedMusic)
        audio->preloadMusic(std::string(name));
}

void SoundUtils::preloadSounds_effect() const {
    const auto audio = backend();
    for (std::string_view name : CommonUtils::kPreloadedEffects)
        audio->preloadEffect(std::string(name));
}

namespace CommonUtils {
namespace {
std::shared_ptr<SoundUtils>& installedSound() {
    static std::shared_ptr<SoundUtils> sound;
    return sound;
}
}  // namespace

SoundUtils& sound() {
    auto& s = installedSound();
    // Also runs after setSound was given null. The reference returned lasts only while something
    // owns that object, so callers should ask again after setSound instead of keeping it.
    if (!s) s = std::make_shared<SoundUtils>();
    return *s;
}

void setSound(std::shared_ptr<SoundUtils> sound) { installedSound() = std::move(sound); }

}  // namespace CommonUtils
