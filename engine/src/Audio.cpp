/*
 * Provides the parts of audio that need no sound device: volume clamping, the resolvers that turn
 * sound names into paths, and a silent backend that records each call it gets. One backend is held
 * in a process-wide slot, which starts out silent and is replaced through setCurrentAudio. A
 * headless run gets the recording backend, other runs the SDL_mixer one with names looked up among
 * the assets.
 */
#include "engine/Audio.h"

#include <cmath>
#include <sstream>
#include <utility>

#include "engine/Assets.h"

namespace engine {

float clampVolume(float volume) {
    if (!(volume > 0.f)) return 0.f;  // also NaN
    return volume > 1.f ? 1.f : volume;
}

// With dir "sfx", "hit.wav" becomes "sfx/hit.wav", while a name that already has a slash is passed
// through. An empty dir gets no slash added, so names stay relative instead of turning into paths
// under "/".
SoundResolver soundsInFolder(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return [dir = std::move(dir)](const std::string& name) {
        return name.find('/') == std::string::npos ? dir + name : name;
    };
}

SoundResolver soundsFromAssets() {
    return [](const std::string& name) -> std::string {
        if (name.empty()) return {};
        auto path = assets::find(name);
        return path ? path->string() : std::string();
    };
}

std::shared_ptr<AudioBackend> makeAudioBackendForRun(bool headless) {
    if (headless) return std::make_shared<NullAudioBackend>();
    return makeSdlMixerAudioBackend(soundsFromAssets());
}

// A looping effect with id 3 reads "playEffect(hit.wav, loop) -> 3". Calls without a name, such as
// stopMusic, end in the last branch and print empty brackets.
std::string AudioCall::text() const {
    std::ostringstream s;
    s << op << "(";
    if (op == "playMusic" || op == "playEffect") {
        s << name << ", " << (loop ? "loop" : "once") << ")";
        if (op == "playEffect") s << " -> " << id;
        return s.str();
    }
    if (op == "setMusicVolume" || op == "setEffectsVolume") {
        s << volume;
    } else if (op == "stopEffect") {
        s << id;
    } else {
        s << name;
    }
    s << ")";
    return s.str();
}

void NullAudioBackend::playMusic(const std::string& name, bool loop) {
    m_calls.push_back({"playMusic", name, 0.f, loop, kNoEffect});
    m_music = name;
    m_musicPlaying = true;
}

void NullAudioBackend::stopMusic() {
    m_calls.push_back({"stopMusic", {}, 0.f, false, kNoEffect});
    m_music.clear();
    m_musicPlaying = false;
}

void NullAudioBackend::setMusicVolume(float volume) {
    m_musicVolume = clampVolume(volume);
    // The clamped value is logged, so a request for 1.5 shows up as 1.
    m_calls.push_back({"setMusicVolume", {}, m_musicVolume, false, kNoEffect});
}

void NullAudioBackend::preloadMusic(const std::string& name) {
    m_calls.push_back({"preloadMusic", name, 0.f, false, kNoEffect});
}

// Ids go up with each start and are not reused, so a recorded stopEffect can be matched to its
// playEffect.
EffectId NullAudioBackend::startEffect(const std::string& name, bool loop) {
    const EffectId id = m_nextId++;
    m_calls.push_back({"playEffect", name, m_effectsVolume, loop, id});
    return id;
}

void NullAudioBackend::stopEffect(EffectId id) { m_calls.push_back({"stopEffect", {}, 0.f, false, id}); }

void NullAudioBackend::stopAllEffects() { m_calls.push_back({"stopAllEffects", {}, 0.f, false, kNoEffect}); }

void NullAudioBackend::setEffectsVolume(float volume) {
    m_effectsVolume = clampVolume(volume);
    m_calls.push_back({"setEffectsVolume", {}, m_effectsVolume, false, kNoEffect});
}

void NullAudioBackend::preloadEffect(const std::string& name) {
    m_calls.push_back({"preloadEffect", name, 0.f, false, kNoEffect});
}

void NullAudioBackend::unloadEffect(const std::string& name) {
    m_calls.push_back({"unloadEffect", name, 0.f, false, kNoEffect});
}

std::vector<std::string> NullAudioBackend::callTexts() const {
    std::vector<std::string> out;
    out.reserve(m_calls.size());
    for (const auto& c : m_calls)
        out.push_back(c.text());
    return out;
}

namespace {
std::shared_ptr<AudioBackend>& audioSlot() {
    // Built on first use, so code running during static initialisation also finds a backend here.
    static std::shared_ptr<AudioBackend> a = std::make_shared<NullAudioBackend>();
    return a;
}
}  // namespace

std::shared_ptr<AudioBackend> currentAudio() { return audioSlot(); }

void setCurrentAudio(std::shared_ptr<AudioBackend> backend) {
    // Null selects a silent backend, so callers of currentAudio need no null check.
    audioSlot() = backend ? std::move(backend) : std::make_shared<NullAudioBackend>();
}

}  // namespace engine
