// Audio: the null backend's record of calls, volume clamping, the process-wide backend, and the
// SDL_mixer backend on the dummy driver (which must also pass where no device opens at all).
#include "engine/Audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace engine {
namespace {

// Exercises the audio interface from plain volume clamping up to real playback. NullAudioBackend
// is tested as a recorder of calls that also keeps state, then the process-wide backend, the
// resolvers that turn sound names into paths, and the choice of backend for a run. The SDL_mixer
// tests load a generated WAV file and collect warnings through the log sink. That backend opens
// its device on first use, so a test first makes a call that needs it, then asks
// sdlMixerDeviceOpen() and skips the rest where no device opened.
TEST(AudioTest, VolumesClampToZeroOne) {
    // NaN needs its own case: ordered comparisons with it are false, so a simple pair of limit
    // checks would hand it on unchanged. It is expected to end as silence.
    const std::vector<std::pair<float, float>> cases = {
        {-1.f, 0.f},
        {0.f, 0.f},
        {0.3f, 0.3f},
        {1.f, 1.f},
        {3.f, 1.f},    // the bomb's volume
        {100.f, 1.f},  // the swap's volume
        {std::numeric_limits<float>::quiet_NaN(), 0.f},
        {std::numeric_limits<float>::infinity(), 1.f},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(clampVolume(in), out) << in;
    // The setters clamp too, so the stored volume, and not just the helper's result, stays within
    // 0 to 1.
    NullAudioBackend a;
    a.setMusicVolume(3.f);
    a.setEffectsVolume(-0.5f);
    EXPECT_EQ(a.musicVolume(), 1.f);
    EXPECT_EQ(a.effectsVolume(), 0.f);
}

TEST(AudioTest, NullBackendRecordsEveryCallInOrder) {
    NullAudioBackend a;
    a.preloadMusic("bg_menu.mp3");
    a.preloadEffect("ef_button.mp3");
    a.setMusicVolume(0.5f);
    a.playMusic("bg_menu.mp3", true);
    a.setEffectsVolume(0.25f);
    const EffectId button = a.playEffect("ef_button.mp3");
    const EffectId loop = a.playEffect("ef_scroll.mp3", true);
    a.stopEffect(loop);
    a.stopAllEffects();
    a.unloadEffect("ef_button.mp3");
    a.stopMusic();
    // kNoEffect is kept for a play that failed, so a recorded play must return something else, and
    // two plays need different ids for stopEffect() to tell them apart. The expected texts are
    // built from the returned ids, so no particular numbering is required.
    EXPECT_NE(button, kNoEffect);
    EXPECT_NE(loop, button);
    EXPECT_EQ(a.callTexts(), (std::vector<std::string>{
                                 "preloadMusic(bg_menu.mp3)",
                                 "preloadEffect(ef_button.mp3)",
                                 "setMusicVolume(0.5)",
                                 "playMusic(bg_menu.mp3, loop)",
                                 "setEffectsVolume(0.25)",
                                 "playEffect(ef_button.mp3, once) -> " + std::to_string(button),
                                 "playEffect(ef_scroll.mp3, loop) -> " + std::to_string(loop),
                                 "stopEffect(" + std::to_string(loop) + ")",
                                 "stopAllEffects()",
                                 "unloadEffect(ef_button.mp3)",
                                 "stopMusic()",
                             }));
    a.clearCalls();
    EXPECT_TRUE(a.calls().empty());
}

TEST(AudioTest, NullBackendKeepsTheStateARealOneWouldReport) {
    NullAudioBackend a;
    EXPECT_FALSE(a.isMusicPlaying());
    a.playMusic("bgm_game.mp3", true);
    EXPECT_TRUE(a.isMusicPlaying());
    EXPECT_EQ(a.currentMusic(), "bgm_game.mp3");
    a.playMusic("bgm_boss.mp3", true);  // replaces
    EXPECT_EQ(a.currentMusic(), "bgm_boss.mp3");
    a.stopMusic();
    EXPECT_FALSE(a.isMusicPlaying());
    EXPECT_EQ(a.currentMusic(), "");
    // Each effect carries the volume it started with, whatever is set afterwards.
    a.setEffectsVolume(1.f);
    a.playEffect("ef_bomb_broken.mp3");
    a.setEffectsVolume(0.5f);
    // The last entry is the setEffectsVolume(0.5) call, so the play stands second from the end. It
    // must still show the 1.0 that was in force when it started.
    EXPECT_EQ(a.calls()[a.calls().size() - 2].volume, 1.f);
}

TEST(AudioTest, CurrentAudioIsReplaceable) {
    auto mine = std::make_shared<NullAudioBackend>();
    setCurrentAudio(mine);
    currentAudio()->playEffect("ef_button.mp3");
    EXPECT_EQ(mine->calls().size(), 1u);
    // Passing null does not leave the process without audio: a different null backend takes over,
    // so code that calls currentAudio()-> needs no check of its own.
    setCurrentAudio(nullptr);
    EXPECT_NE(currentAudio(), nullptr);
    EXPECT_NE(currentAudio(), mine);
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(currentAudio().get()), nullptr);
}

TEST(AudioTest, FolderResolver) {
    // The resolver joins folder and name, leaves an absolute name as it is, and does not double
    // the slash when the folder already ends in one.
    const auto resolve = soundsInFolder("/game/assets/sounds");
    EXPECT_EQ(resolve("ef_button.mp3"), "/game/assets/sounds/ef_button.mp3");
    EXPECT_EQ(resolve("/elsewhere/x.mp3"), "/elsewhere/x.mp3");
    EXPECT_EQ(soundsInFolder("sounds/")("bg_menu.mp3"), "sounds/bg_menu.mp3");
}

TEST(AudioTest, AssetResolverFindsTheGameSoundsByName) {
    const auto resolve = soundsFromAssets();
    for (const char* name : {"ef_button.mp3", "bg_menu.mp3"}) {
        const std::string path = resolve(name);
        EXPECT_FALSE(path.empty()) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << name << " -> " << path;
        EXPECT_EQ(std::filesystem::path(path).filename(), name);
    }
    // An empty string is the resolver's way of saying "not found", both for an unknown name and
    // for an empty one.
    EXPECT_EQ(resolve("no_such_sound.mp3"), "");
    EXPECT_EQ(resolve(""), "");
}

// A window plays through SDL_mixer; headless runs keep a recording null backend.
TEST(AudioTest, ARunPicksTheNullBackendHeadlessAndTheMixerWindowed) {
    auto headless = makeAudioBackendForRun(true);
    ASSERT_NE(headless, nullptr);
    EXPECT_NE(dynamic_cast<NullAudioBackend*>(headless.get()), nullptr);
    auto windowed = makeAudioBackendForRun(false);
    // The windowed backend is made here without opening a device, so this part also holds on
    // machines that have no sound.
    ASSERT_NE(windowed, nullptr);
    EXPECT_EQ(dynamic_cast<NullAudioBackend*>(windowed.get()), nullptr);
    EXPECT_FALSE(sdlMixerDeviceOpen(*windowed)) << "the device opens on first use, not before";
}

// --- SDL_mixer on the dummy driver -------------------------------------------------------------

// Writes a short mono 16-bit WAV tone, a sound file of our own for the backend to load.
void writeTone(const std::string& path) {
    // 2205 samples at 22050 per second last a tenth of a second.
    const uint32_t rate = 22050, samples = 2205;
    std::ofstream f(path, std::ios::binary);
    // WAV numbers are little-endian, so the bytes are put out lowest first whatever the host's
    // order. The rate 22050 is 0x5622 and is written as 22 56 00 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](uint16_t v) {
        f.put(static_cast<char>(v & 0xff));
        f.put(static_cast<char>(v >> 8));
    };
    f.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file. With 4410 bytes of samples it is 36
    // + 4410 = 4446, in a file of 4454 bytes.
    u32(36 + samples * 2);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);
    u32(rate);
    // Bytes per second: one channel of 2 bytes at 22050 samples gives 44100. The next two fields,
    // 2 bytes per sample frame and 16 bits per sample, must agree with it.
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(samples * 2);
    // A 440 Hz sine repeats about every 50 samples. Its peak of 8000 fits well within 16 bits, and
    // going through int16_t first keeps the bit pattern of negative samples.
    for (uint32_t i = 0; i < samples; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / rate))));
}

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // never a real sound card in tests
        // mkdtemp() writes the final name over the X characters, so it needs a writable array and
        // not a string literal.
        char tmpl[] = "/tmp/plovenda-audio-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        writeTone(m_dir + "/beep.wav");
        setLogSink([this](LogLevel level, const std::string& text) {
            if (level != LogLevel::Info) m_warnings.push_back(text);
        });
        // The resolver gives two kinds of failure to test with: "unknown" has no path at all,
        // while a name such as ef_cart.mp3 gets a path to a file that does not exist.
        m_audio = makeSdlMixerAudioBackend([this](const std::string& name) -> std::string {
            if (name == "unknown") return "";
            return m_dir + "/" + name;
        });
    }
    void TearDown() override {
        // The backend goes first, while its folder and the log sink still exist. The sink captures
        // this fixture, so it has to be removed before the fixture is destroyed.
        m_audio.reset();
        setLogSink(nullptr);
        std::filesystem::remove_all(m_dir);
    }
    size_t warningsMentioning(const std::string& word) const {
        size_t n = 0;
        for (const auto& w : m_warnings)
            n += w.find(word) != std::string::npos;
        return n;
    }

    std::string m_dir;
    std::vector<std::string> m_warnings;
    std::shared_ptr<AudioBackend> m_audio;
};

TEST_F(SdlAudioTest, DeviceOpensOnlyOnFirstUse) {
    // None of these four calls needs a device, so none may open it. The volumes are still
    // remembered and clamped: 7 is read back as 1.
    m_audio->setMusicVolume(0.4f);
    m_audio->setEffectsVolume(7.f);
    m_audio->stopMusic();
    m_audio->stopAllEffects();
    EXPECT_FALSE(sdlMixerDeviceOpen(*m_audio));
    EXPECT_FLOAT_EQ(m_audio->musicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(m_audio->effectsVolume(), 1.f);
    EXPECT_FALSE(m_audio->isMusicPlaying());
}

TEST_F(SdlAudioTest, MissingSoundsPlayNothingAndLogOncePerName) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_audio->playEffect("ef_cart.mp3"), kNoEffect);
        m_audio->playMusic("bgm_hero.mp3", true);
        EXPECT_EQ(m_audio->playEffect("unknown"), kNoEffect);
    }
    EXPECT_FALSE(m_audio->isMusicPlaying());
    // Asked only after the calls above, since they are what would open the device. The results
    // checked so far hold with or without one, but the warnings per name are expected only where a
    // device opened.
    if (!sdlMixerDeviceOpen(*m_audio)) GTEST_SKIP() << "no audio device here: the silent path is all there is";
    EXPECT_EQ(warningsMentioning("ef_cart.mp3"), 1u);
    EXPECT_EQ(warningsMentioning("bgm_hero.mp3"), 1u);
    EXPECT_EQ(warningsMentioning("unknown"), 1u);
}

TEST_F(SdlAudioTest, PlaysAndStopsARealFile) {
    m_audio->preloadEffect("beep.wav");
    if (!sdlMixerDeviceOpen(*m_audio)) GTEST_SKIP() << "no audio device here";
    const EffectId a = m_audio->playEffect("beep.wav", true);
    const EffectId b = m_audio->playEffect("beep.wav");
    EXPECT_NE(a, kNoEffect);
    EXPECT_NE(b, kNoEffect);
    EXPECT_NE(a, b);
    m_audio->stopEffect(a);
    // Ids that are already stopped or were never handed out are harmless, so callers need not
    // track whether an effect has ended.
    m_audio->stopEffect(a);      // twice: ignored
    m_audio->stopEffect(12345);  // never given: ignored
    m_audio->unloadEffect("beep.wav");
    EXPECT_NE(m_audio->playEffect("beep.wav"), kNoEffect);  // loads again on demand

    // Looping matters here: the tone lasts only a tenth of a second, and a single play could be
    // over before the next line asks.
    m_audio->playMusic("beep.wav", true);
    EXPECT_TRUE(m_audio->isMusicPlaying());
    m_audio->stopMusic();
    EXPECT_FALSE(m_audio->isMusicPlaying());
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(m_warnings.empty()) << m_warnings.front();
}

TEST(SdlAudioNoDeviceTest, UnusableDriverLogsOnceAndStaysSilent) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // The value is copied because the pointer from getenv() may no longer be valid after setenv().
    // An empty optional records that the variable was not set at all.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::vector<std::string> warnings;
    setLogSink([&](LogLevel level, const std::string& text) {
        if (level != LogLevel::Info) warnings.push_back(text);
    });
    auto audio = makeSdlMixerAudioBackend();
    // Nine calls run into the unusable driver, yet a single warning is expected for all of them.
    for (int i = 0; i < 3; ++i) {
        audio->preloadMusic("bg_menu.mp3");
        audio->playMusic("bg_menu.mp3", true);
        EXPECT_EQ(audio->playEffect("ef_button.mp3"), kNoEffect);
    }
    // The open state has to be read before the backend is released. The release comes before the
    // sink is removed, and the sink goes before the local list it writes to.
    const bool opened = sdlMixerDeviceOpen(*audio);
    audio.reset();
    setLogSink(nullptr);
    saved ? ::setenv("SDL_AUDIODRIVER", saved->c_str(), 1) : ::unsetenv("SDL_AUDIODRIVER");
    // If SDL's audio is already running, the changed variable has no effect on it, so the failure
    // under test cannot be produced.
    if (opened) GTEST_SKIP() << "audio was already running in this process";
    EXPECT_EQ(warnings.size(), 1u);
}

}  // namespace
}  // namespace engine
