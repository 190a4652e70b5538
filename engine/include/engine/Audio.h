// Music and sound effects: one music channel and any number of effects, behind a replaceable
// backend. Headless runs and tests use the null backend, which records every call.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

using EffectId = int;
inline constexpr EffectId kNoEffect = 0;

/// Maps a sound name to its file path; an empty answer means there is no such sound.
using SoundResolver = std::function<std::string(const std::string& name)>;

/// A resolver for sounds kept as files in one folder: a name without "/" is taken in `dir`,
/// any other name as a path of its own.
SoundResolver soundsInFolder(std::string dir);

/// A resolver for the game's own sounds: names are looked up in the asset roots (sounds/ first,
/// see engine/Assets.h); an unknown name answers empty.
SoundResolver soundsFromAssets();

/// Clamps a volume to 0..1 (NaN counts as 0).
float clampVolume(float volume);

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    /// Sets how names become files (null: the name is the path).
    virtual void setResolver(SoundResolver resolver) = 0;

    /// Plays a music track, replacing the one playing.
    virtual void playMusic(const std::string& name, bool loop) = 0;
    virtual void stopMusic() = 0;
    /// Sets the music volume (clamped to 0..1); applies at once, also to the playing track.
    virtual void setMusicVolume(float volume) = 0;
    virtual float musicVolume() const = 0;
    /// Loads a track ahead so the first play does not stall.
    virtual void preloadMusic(const std::string& name) = 0;
    virtual bool isMusicPlaying() const = 0;

    /// Starts an effect at the current effects volume; its id, or kNoEffect when nothing plays.
    EffectId playEffect(const std::string& name, bool loop = false) { return startEffect(name, loop); }
    /// Stops one effect; unknown or finished ids are ignored.
    virtual void stopEffect(EffectId id) = 0;
    virtual void stopAllEffects() = 0;
    /// Sets the volume (clamped to 0..1) of effects started from now on; playing ones keep theirs.
    virtual void setEffectsVolume(float volume) = 0;
    virtual float effectsVolume() const = 0;
    /// Loads an effect ahead so the first play does not stall.
    virtual void preloadEffect(const std::string& name) = 0;
    /// Frees a loaded effect (stopping it where it plays).
    virtual void unloadEffect(const std::string& name) = 0;

protected:
    virtual EffectId startEffect(const std::string& name, bool loop) = 0;
};

/// One recorded call of the null backend.
struct AudioCall {
    std::string op;           ///< the function's name, e.g. "playEffect"
    std::string name;         ///< the sound name, when the call has one
    float volume = 0.f;       ///< the clamped volume of set*Volume
    bool loop = false;        ///< the loop flag of playMusic / playEffect
    EffectId id = kNoEffect;  ///< the answer of playEffect, the argument of stopEffect
    /// Compact text for test expectations, e.g. "playEffect(ef_button.mp3, once) -> 1".
    std::string text() const;
};

/// Plays nothing and records every call in order; keeps the state a real backend would report.
class NullAudioBackend : public AudioBackend {
public:
    void setResolver(SoundResolver resolver) override { m_resolver = std::move(resolver); }
    void playMusic(const std::string& name, bool loop) override;
    void stopMusic() override;
    void setMusicVolume(float volume) override;
    float musicVolume() const override { return m_musicVolume; }
    void preloadMusic(const std::string& name) override;
    bool isMusicPlaying() const override { return m_musicPlaying; }
    void stopEffect(EffectId id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    float effectsVolume() const override { return m_effectsVolume; }
    void preloadEffect(const std::string& name) override;
    void unloadEffect(const std::string& name) override;

    /// Every call so far, oldest first.
    const std::vector<AudioCall>& calls() const { return m_calls; }
    /// calls() as text, one entry per call.
    std::vector<std::string> callTexts() const;
    void clearCalls() { m_calls.clear(); }
    /// The track named by the last playMusic (empty after stopMusic).
    const std::string& currentMusic() const { return m_music; }

protected:
    EffectId startEffect(const std::string& name, bool loop) override;

private:
    std::vector<AudioCall> m_calls;
    SoundResolver m_resolver;
    std::string m_music;
    bool m_musicPlaying = false;
    float m_musicVolume = 1.f;
    float m_effectsVolume = 1.f;
    EffectId m_nextId = 1;
};

/// The SDL_mixer backend. It opens the audio device on first use; when it cannot (no sound card)
/// it logs once and from then on behaves like a silent backend. A sound whose file is missing or
/// unreadable logs once per name and plays nothing.
std::shared_ptr<AudioBackend> makeSdlMixerAudioBackend(SoundResolver resolver = nullptr);
/// True when the SDL_mixer backend opened its device (false before first use and when it failed).
bool sdlMixerDeviceOpen(const AudioBackend& backend);

/// The backend a program's run uses: headless the null backend (nothing is heard, every call is
/// recorded), windowed the SDL_mixer backend over the game's sounds (the device opens on first use).
std::shared_ptr<AudioBackend> makeAudioBackendForRun(bool headless);

/// The process-wide audio backend (a null backend until one is set).
std::shared_ptr<AudioBackend> currentAudio();
/// Replaces the process-wide backend; null installs a fresh null backend.
void setCurrentAudio(std::shared_ptr<AudioBackend> backend);

}  // namespace engine
