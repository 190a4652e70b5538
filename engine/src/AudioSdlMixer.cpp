// The SDL_mixer backend. Nothing opens the audio device until a sound is played or preloaded, so
// a run that never makes a sound (tools, most tests) never touches the sound card. Preloaded
// effects are decoded on a worker thread, so the game's start does not wait for them; one played
// before its turn is decoded on the spot.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Prefetcher.h"
#include "engine/Audio.h"
#include "engine/Log.h"

namespace engine {

namespace {

// Also the length of m_channelIds, so every mixer channel index has an id slot.
constexpr int kChannels = 32;

struct ChunkFree {
    void operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }
};
struct MusicFree {
    void operator()(Mix_Music* m) const { Mix_FreeMusic(m); }
};

// An effect decoded from its file, or why not (SDL_mixer's error is kept per thread).
struct LoadedChunk {
    Mix_Chunk* chunk = nullptr;
    std::string error;
};

LoadedChunk loadChunkFile(const std::string& path) {
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    return {chunk, chunk ? std::string() : std::string(Mix_GetError())};
}

// Scales 0..1 to the mixer's 0..128, so 0.5 gives 64. Clamping first keeps negative values away
// from SDL_mixer, which takes -1 as a query and not as a volume.
int mixVolume(float v) { return static_cast<int>(std::lround(clampVolume(v) * MIX_MAX_VOLUME)); }

int g_openBackends = 0;  // Mix_Quit ends every decoder, so only the last backend may call it

class SdlMixerAudioBackend : public AudioBackend {
public:
    explicit SdlMixerAudioBackend(SoundResolver resolver) { useResolver(std::move(resolver)); }
    ~SdlMixerAudioBackend() override { close(); }

    void setResolver(SoundResolver resolver) override { useResolver(std::move(resolver)); }

    void playMusic(const std::string& name, bool loop) override {
        Mix_Music* music = loadMusic(name);
        if (!music) return;
        Mix_VolumeMusic(mixVolume(m_musicVolume));
        // For music the count is the number of plays, so 1 means once; -1 repeats until halted.
        if (Mix_PlayMusic(music, loop ? -1 : 1) != 0) warnOnce(name, std::string("cannot play: ") + Mix_GetError());
    }
    void stopMusic() override {
        if (m_open) Mix_HaltMusic();
    }
    void setMusicVolume(float volume) override {
        m_musicVolume = clampVolume(volume);
        // While the device is closed only the member changes; ensureOpen hands the stored volume
        // to the mixer later.
        if (m_open) Mix_VolumeMusic(mixVolume(m_musicVolume));
    }
    float musicVolume() const override { return m_musicVolume; }
    void preloadMusic(const std::string& name) override { loadMusic(name); }
    bool isMusicPlaying() const override { return m_open && Mix_PlayingMusic() != 0; }

    void stopEffect(EffectId id) override {
        if (!m_open || id == kNoEffect) return;
        for (int ch = 0; ch < kChannels; ++ch)
            if (m_channelIds[ch] == id && Mix_Playing(ch)) Mix_HaltChannel(ch);
    }
    void stopAllEffects() override {
        if (m_open) Mix_HaltChannel(-1);
    }
    void setEffectsVolume(float volume) override { m_effectsVolume = clampVolume(volume); }
    float effectsVolume() const override { return m_effectsVolume; }
    void preloadEffect(const std::string& name) override {
        if (m_chunks.count(name) || m_preloading.count(name) || !ensureOpen()) return;
        const std::string path = fileOf(name);
        if (path.empty()) return;
        m_preloading.emplace(name, path);
        m_decoder->request(path);
    }
    void unloadEffect(const std::string& name) override {
        // Mix_FreeChunk halts the channels still playing it.
        m_chunks.erase(name);
    }

    bool deviceOpen() const { return m_open; }

protected:
    // Returns kNoEffect when the sound cannot be loaded, no channel is free or the mixer refuses
    // to play it. An id is handed out only after playback has begun.
    EffectId startEffect(const std::string& name, bool loop) override {
        Mix_Chunk* chunk = loadChunk(name);
        if (!chunk) return kNoEffect;
        // Pick the channel ourselves so its volume is set before the first sample plays:
        // each effect keeps the volume it was started with.
        int channel = -1;
        for (int ch = 0; ch < kChannels && channel < 0; ++ch)
            if (!Mix_Playing(ch)) channel = ch;
        if (channel < 0) {
            // The flag is not reset, so a crowded scene logs this once per backend rather than
            // once per dropped effect.
            if (!m_warnedBusy) logWarning("audio: all ", kChannels, " effect channels busy; dropping ", name);
            m_warnedBusy = true;
            return kNoEffect;
        }
        Mix_Volume(channel, mixVolume(m_effectsVolume));
        // Here the count is of extra repeats, so 0 means once, unlike the 1 used for music.
        if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
            warnOnce(name, std::string("cannot play: ") + Mix_GetError());
            return kNoEffect;
        }
        const EffectId id = m_nextId++;
        m_channelIds[channel] = id;
        return id;
    }

private:
    // Opens the device on first need; after a failure it stays closed for the run.
    bool ensureOpen() {
        if (m_open) return true;
        if (m_failed) return false;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            logWarning("audio: no sound device (", SDL_GetError(), "); running silent");
            m_failed = true;
            return false;
        }
        const int wanted = MIX_INIT_MP3 | MIX_INIT_OGG;
        if ((Mix_Init(wanted) & MIX_INIT_MP3) == 0) logWarning("audio: no MP3 decoder (", Mix_GetError(), ")");
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            logWarning("audio: cannot open the sound device (", Mix_GetError(), "); running silent");
            if (g_openBackends == 0) Mix_Quit();
            // Not quit now: SDL's audio shutdown waits for its device watcher (up to a tenth of a
            // second), which would hold up the start of the game. The backend's end does it.
            m_subsystemUp = true;
            m_failed = true;
            return false;
        }
        ++g_openBackends;
        m_decoder = std::make_unique<Prefetcher<LoadedChunk>>(
            loadChunkFile, [](LoadedChunk& c) { Mix_FreeChunk(c.chunk); }, 1);
        Mix_AllocateChannels(kChannels);
        Mix_VolumeMusic(mixVolume(m_musicVolume));
        m_open = true;
        return true;
    }

    void close() {
        if (m_subsystemUp) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_subsystemUp = false;
        }
        if (!m_open) return;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        m_decoder.reset();  // what it decoded goes before the device does
        m_preloading.clear();
        m_chunks.clear();
        m_music.clear();
        Mix_CloseAudio();
        if (--g_openBackends == 0) Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_open = false;
    }

    void useResolver(SoundResolver resolver) {
        // An empty resolver is replaced by one that uses the name as the path, so fileOf can call
        // m_resolver without a check.
        m_resolver = resolver ? std::move(resolver) : [](const std::string& n) { return n; };
        m_missing.clear();  // other names, other files: give everything a fresh try
    }

    void warnOnce(const std::string& name, const std::string& why) {
        // insert reports true only for a new name, so a name is logged once, whatever goes wrong
        // with it later.
        if (m_warned.insert(name).second) logWarning("audio: sound \"", name, "\": ", why);
    }

    // The file of a sound, or empty (after a warning) when the name has none or it is missing.
    std::string fileOf(const std::string& name) {
        if (m_missing.count(name)) return {};
        std::string path = m_resolver(name);
        if (path.empty()) {
            // The probe goes through SDL's own file layer, so a missing file is told apart from
            // one that exists but cannot be decoded.
            warnOnce(name, "no such sound");
        } else if (SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb")) {
            SDL_RWclose(rw);
            return path;
        } else {
            warnOnce(name, "missing file " + path);
        }
        m_missing.insert(name);
        return {};
    }

    Mix_Chunk* loadChunk(const std::string& name) {
        if (auto it = m_chunks.find(name); it != m_chunks.end()) return it->second.get();
        if (!ensureOpen()) return nullptr;
        std::string path;
        if (auto it = m_preloading.find(name); it != m_preloading.end()) {
            path = it->second;
            m_preloading.erase(it);
        } else {
            path = fileOf(name);
        }
        if (path.empty()) return nullptr;
        const LoadedChunk loaded = m_decoder->take(path);
        Mix_Chunk* chunk = loaded.chunk;
        if (!chunk) {
            warnOnce(name, "cannot load " + path + ": " + loaded.error);
            m_missing.insert(name);
            return nullptr;
        }
        m_chunks.emplace(name, std::unique_ptr<Mix_Chunk, ChunkFree>(chunk));
        return chunk;
    }

    Mix_Music* loadMusic(const std::string& name) {
        // Same path as loadChunk, but music has no unload call and stays cached until close().
        if (auto it = m_music.find(name); it != m_music.end()) return it->second.get();
        if (!ensureOpen()) return nullptr;
        const std::string path = fileOf(name);
        if (path.empty()) return nullptr;
        Mix_Music* music = Mix_LoadMUS(path.c_str());
        if (!music) {
            warnOnce(name, "cannot load " + path + ": " + Mix_GetError());
            m_missing.insert(name);
            return nullptr;
        }
        m_music.emplace(name, std::unique_ptr<Mix_Music, MusicFree>(music));
        return music;
    }

    SoundResolver m_resolver;
    std::unordered_map<std::string, std::unique_ptr<Mix_Chunk, ChunkFree>> m_chunks;
    std::unique_ptr<Prefetcher<LoadedChunk>> m_decoder;            // while the device is open
    std::unordered_map<std::string, std::string> m_preloading;  // effect name → file, being decoded
    std::unordered_map<std::string, std::unique_ptr<Mix_Music, MusicFree>> m_music;
    std::unordered_set<std::string> m_missing;  // names that failed once: not retried, not re-logged
    std::unordered_set<std::string> m_warned;
    EffectId m_channelIds[kChannels] = {};
    EffectId m_nextId = 1;
    float m_musicVolume = 1.f;
    float m_effectsVolume = 1.f;
    bool m_open = false;
    bool m_failed = false;
    bool m_subsystemUp = false;  // SDL's audio started, though the device would not open
    bool m_warnedBusy = false;
};

}  // namespace

std::shared_ptr<AudioBackend> makeSdlMixerAudioBackend(SoundResolver resolver) {
    return std::make_shared<SdlMixerAudioBackend>(std::move(resolver));
}

// The class is local to this file, so outside code asks through here. Any other kind of backend
// gives false.
bool sdlMixerDeviceOpen(const AudioBackend& backend) {
    const auto* sdl = dynamic_cast<const SdlMixerAudioBackend*>(&backend);
    return sdl && sdl->deviceOpen();
}

}  // namespace engine
