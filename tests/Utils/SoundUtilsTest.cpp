// Sound names, gating by the player's switches, the effect volume reset, the fade-in and the preload.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CommonUtils.h"
#include "Schedulers.h"
#include "engine/Audio.h"
#include "engine/Scheduler.h"

namespace {

// The two answers are fixed at construction. A test that needs a switch to change hands over
// another record or drops this one.
class FakeSwitches : public SoundSwitches {
public:
    FakeSwitches(bool music, bool effects) : m_music(music), m_effects(effects) {}
    bool bgMusicOn() const override { return m_music; }
    bool effectMusicOn() const override { return m_effects; }

private:
    bool m_music;
    bool m_effects;
};

TEST(SoundNames, AreTheNamesWithTheSoundExtension) {
    EXPECT_EQ(GV_MUSICE_EX, ".mp3");
    EXPECT_EQ(std::string(CommonUtils::bg_menu), "bg_menu.mp3");
    EXPECT_EQ(std::string_view(CommonUtils::ef_fonteffect_prefect), "ef_fonteffect_prefect.mp3");
    EXPECT_EQ(std::string_view(CommonUtils::LevelWin), "LevelWin.mp3");
    // The set drops duplicates, so a name listed twice, or in both the music and the effect list,
    // would bring the total below 45.
    std::set<std::string_view> all(CommonUtils::kMusicNames.begin(), CommonUtils::kMusicNames.end());
    all.insert(CommonUtils::kEffectNames.begin(), CommonUtils::kEffectNames.end());
    EXPECT_EQ(all.size(), 45u) << "45 distinct sound files";
}

// The folder is reached from the test data path by going up two levels. Names are compared as
// spelled, so on a case-sensitive file system "LevelWin.mp3" needs its capitals.
TEST(SoundNames, EveryNameHasAFileInTheAssets) {
    for (auto group :
         {std::vector<std::string_view>(CommonUtils::kMusicNames.begin(), CommonUtils::kMusicNames.end()),
          std::vector<std::string_view>(CommonUtils::kEffectNames.begin(), CommonUtils::kEffectNames.end())})
        for (std::string_view name : group)
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(PLOVENDA_TEST_DATA) / ".." / ".." / "assets" /
                                                "sounds" / std::string(name)))
                << name;
}

// One row of the gating table. With recordPresent false the record is never handed over, so the
// music and effects values of that row have no influence. The expected texts must match in number
// and order.
struct GateCase {
    const char* label;
    bool recordPresent;
    bool music;
    bool effects;
    void (*call)(const SoundUtils&);
    std::vector<std::string> expected;
};

// The table stores a plain function pointer, which can't carry arguments, so each of these helpers
// fixes one sound and volume. This one leaves the volume out and gets the default of 0.5.
void playMenu(const SoundUtils& s) { s.playBG(CommonUtils::bg_menu); }
void playGameLoud(const SoundUtils& s) { s.playBG(CommonUtils::bgm_game, 0.8f); }
void playButton(const SoundUtils& s) { s.playEffect(CommonUtils::ef_button); }
// 100 is far above full volume on purpose: the row that uses it expects the backend to receive 1.
void playScrollLoud(const SoundUtils& s) { s.playEffect(CommonUtils::ef_scroll, 100.f); }
void stopMusic(const SoundUtils& s) { s.stopBG(); }
void muteEffects(const SoundUtils& s) { s.setDefaultEffectVolume(0.f); }
void defaultMusicVolume(const SoundUtils& s) { s.setDefaultBGVolume(); }

class SoundGating : public ::testing::TestWithParam<GateCase> {};

TEST_P(SoundGating, BackendSeesExactlyTheseCalls) {
    const GateCase& c = GetParam();
    auto backend = std::make_shared<engine::NullAudioBackend>();
    // This local pointer keeps the record alive during the call. SoundUtils does not own it, and a
    // record that is gone counts as both switches on, which would make the "off" rows play.
    auto switches = std::make_shared<FakeSwitches>(c.music, c.effects);
    SoundUtils sound(backend);
    if (c.recordPresent) sound.setSoundSwitches(switches);
    c.call(sound);
    EXPECT_EQ(backend->callTexts(), c.expected);
}

// Expected for a switch that is off: not even the volume call may reach the backend.
const std::vector<std::string> kNone;

// Music takes two calls, the volume and then the track. An effect takes three: its own volume, the
// play call whose "-> 1" is the returned id, and a reset to 0.5 so that the next sound does not
// inherit it. Stopping and setting a default volume go through whatever the switches say.
INSTANTIATE_TEST_SUITE_P(
    Table, SoundGating,
    ::testing::Values(
        GateCase{"NoRecordMusicPlays",
                 false,
                 false,
                 false,
                 playMenu,
                 {"setMusicVolume(0.5)", "playMusic(bg_menu.mp3, loop)"}},
        GateCase{"NoRecordEffectPlays",
                 false,
                 false,
                 false,
                 playButton,
                 {"setEffectsVolume(0.5)", "playEffect(ef_button.mp3, once) -> 1", "setEffectsVolume(0.5)"}},
        GateCase{"MusicOnGivenVolume",
                 true,
                 true,
                 false,
                 playGameLoud,
                 {"setMusicVolume(0.8)", "playMusic(bgm_game.mp3, loop)"}},
        GateCase{"MusicOff", true, false, true, playMenu, kNone},
        GateCase{"MusicSwitchIgnoredByEffects",
                 true,
                 false,
                 true,
                 playButton,
                 {"setEffectsVolume(0.5)", "playEffect(ef_button.mp3, once) -> 1", "setEffectsVolume(0.5)"}},
        GateCase{"EffectsOff", true, true, false, playButton, kNone},
        GateCase{"EffectAboveFullVolumeIsClamped",
                 true,
                 true,
                 true,
                 playScrollLoud,
                 {"setEffectsVolume(1)", "playEffect(ef_scroll.mp3, once) -> 1", "setEffectsVolume(0.5)"}},
        GateCase{"StopIgnoresSwitches", true, false, false, stopMusic, {"stopMusic()"}},
        GateCase{"MuteIgnoresSwitches", true, false, false, muteEffects, {"setEffectsVolume(0)"}},
        GateCase{"DefaultMusicVolume", true, false, false, defaultMusicVolume, {"setMusicVolume(0.5)"}}),
    [](const ::testing::TestParamInfo<GateCase>& tp) { return std::string(tp.param.label); });

// Ids count up from 1 with this backend, and an effect that is switched off gives nullopt rather
// than an id. The second record keeps music on, so the effects switch alone decides, and it takes
// effect on a SoundUtils already in use.
TEST(SoundEffects, AnswerTheirIdOrNothingWhenOff) {
    auto backend = std::make_shared<engine::NullAudioBackend>();
    auto on = std::make_shared<FakeSwitches>(true, true);
    auto off = std::make_shared<FakeSwitches>(true, false);
    SoundUtils sound(backend, on);
    EXPECT_EQ(sound.playEffect(CommonUtils::ef_button), std::optional<engine::EffectId>(1));
    EXPECT_EQ(sound.playEffect(CommonUtils::ef_cart), std::optional<engine::EffectId>(2));
    sound.setSoundSwitches(off);
    EXPECT_EQ(sound.playEffect(CommonUtils::ef_button), std::nullopt);
}

TEST(SoundEffects, PlayAtTheirVolumeAndLeaveTheDefaultBehind) {
    auto backend = std::make_shared<engine::NullAudioBackend>();
    SoundUtils sound(backend);
    for (float volume : {0.f, 0.2f, 0.9f, 3.f}) {
        // Clearing the calls makes each round start at index 0, so index 1 is the play call
        // between the two volume calls. A volume of 3 is clamped to 1 there, while 0 stays 0, and
        // the effects volume is back at 0.5 afterwards.
        backend->clearCalls();
        sound.playEffect(CommonUtils::ef_bomb_broken, volume);
        ASSERT_EQ(backend->calls().size(), 3u);
        EXPECT_FLOAT_EQ(backend->calls()[1].volume, engine::clampVolume(volume)) << volume;
        EXPECT_FLOAT_EQ(backend->effectsVolume(), 0.5f) << volume;
    }
}

TEST(SoundSwitchesRecord, GoneRecordCountsAsOn) {
    auto backend = std::make_shared<engine::NullAudioBackend>();
    auto switches = std::make_shared<FakeSwitches>(false, false);
    SoundUtils sound(backend, switches);
    sound.playBG(CommonUtils::bg_menu);
    EXPECT_FALSE(backend->isMusicPlaying());
    // This was the last owner, so the record is destroyed although SoundUtils was given it. The
    // same playBG() call that was silent before must now start the track.
    switches.reset();
    sound.playBG(CommonUtils::bg_menu);
    EXPECT_EQ(backend->currentMusic(), "bg_menu.mp3");
}

TEST(SoundMusic, OffSwitchLeavesSilenceAfterStop) {
    auto backend = std::make_shared<engine::NullAudioBackend>();
    auto switches = std::make_shared<FakeSwitches>(false, true);
    SoundUtils sound(backend, switches);
    sound.stopBG();
    sound.playBG(CommonUtils::bgm_boss, 0.3f);
    EXPECT_FALSE(backend->isMusicPlaying());
    // The backend starts at volume 1. Still finding 1 here proves that 0.3 was not applied, so the
    // switch is checked before the volume is set.
    EXPECT_FLOAT_EQ(backend->musicVolume(), 1.f) << "the volume is untouched too";
}

TEST(SoundFadeIn, RaisesTheMusicInTenStepsToHalf) {
    auto backend = std::make_shared<engine::NullAudioBackend>();
    engine::Scheduler scheduler;
    SoundUtils sound(backend);
    // Schedulers holds a plain pointer to the local scheduler, which is declared before sound and
    // therefore destroyed after it.
    sound.setSchedulers(std::make_shared<Schedulers>(&scheduler));
    sound.playBG(CommonUtils::bg_menu);
    // The music must already be playing, or the fade does nothing. Starting it drops the volume
    // from 0.5 to 0 at once, before the first scheduler update.
    sound.BGMFadeIn(2.f);
    EXPECT_FLOAT_EQ(backend->musicVolume(), 0.f);
    std::vector<float> seen;
    for (int i = 0; i < 10; ++i) {
        // Two seconds over ten steps is 0.2 s a step, so one update runs one step. Each step adds
        // 0.5 / 10 = 0.05: 0.05 after the first, 0.15 after the third, 0.5 after the tenth.
        scheduler.update(0.2f);
        seen.push_back(backend->musicVolume());
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(seen[i], 0.05f * static_cast<float>(i + 1), 1e-5f) << "step " << i + 1;
    // The fade's timer has to remove itself after the tenth step; one left behind would go on
    // changing the volume.
    EXPECT_EQ(scheduler.timerCount(), 0u);
}

// With no track playing, the fade must neither set the volume to 0 nor leave a timer waiting, even
// though a scheduler is available.
TEST(SoundFadeIn, DoesNothingWithoutMusic) {
    auto backend = std::make_shared<engine::NullAudioBackend>();
    engine::Scheduler scheduler;
    SoundUtils sound(backend);
    sound.setSchedulers(std::make_shared<Schedulers>(&scheduler));
    sound.BGMFadeIn(1.f);
    EXPECT_TRUE(backend->calls().empty());
    EXPECT_EQ(scheduler.timerCount(), 0u);
}

TEST(SoundPreload, SixTracksAndThirtyFourEffects) {
    auto backend = std::make_shared<engine::NullAudioBackend>();
    SoundUtils sound(backend);
    sound.preload_Sounds();
    // Sets hide repeats, so the total number of calls is checked as well: 6 tracks and 34 effects
    // in exactly 40 calls means that no sound was loaded twice. A call of another kind fails the
    // test at once.
    std::set<std::string> music, effects;
    for (const auto& c : backend->calls()) {
        if (c.op == "preloadMusic")
            music.insert(c.name);
        else if (c.op == "preloadEffect")
            effects.insert(c.name);
        else
            ADD_FAILURE() << c.text();
    }
    EXPECT_EQ(music, (std::set<std::string>{"bg_menu.mp3", "bgm_boss.mp3", "bgm_game.mp3", "bgm_hero.mp3",
                                            "gameover.mp3", "LevelWin.mp3"}));
    EXPECT_EQ(effects.size(), 34u);
    EXPECT_EQ(backend->calls().size(), 40u) << "each sound preloaded once";
    for (const char* skipped : {"ef_fonteffect_cool.mp3", "ef_fonteffect_good.mp3", "ef_fonteffect_prefect.mp3",
                                "ef_achieve_star.mp3", "sfx_fail.mp3"})
        EXPECT_EQ(effects.count(skipped) + music.count(skipped), 0u) << skipped;
    // Guards against a new effect being forgotten: a name in kEffectNames must be preloaded or be
    // one of the four exceptions. sfx_fail.mp3 is not among them, so adding it to that list
    // without preloading it would fail here.
    for (std::string_view e : CommonUtils::kEffectNames) {
        if (effects.count(std::string(e))) continue;
        EXPECT_TRUE(e == "ef_fonteffect_cool.mp3" || e == "ef_fonteffect_good.mp3" ||
                    e == "ef_fonteffect_prefect.mp3" || e == "ef_achieve_star.mp3")
            << e << " is not preloaded";
    }
}

// The free functions must give the same backend calls as the object itself, including the reset to
// 0.5 after the effect at 0.7.
TEST(SoundInstalled, CommonUtilsFunctionsGoToTheInstalledSound) {
    auto backend = std::make_shared<engine::NullAudioBackend>();
    CommonUtils::setSound(std::make_shared<SoundUtils>(backend));
    CommonUtils::playBG(CommonUtils::bg_menu);
    CommonUtils::playEffect(CommonUtils::ef_button, 0.7f);
    CommonUtils::setBGMVolume(0.25f);
    CommonUtils::stopBG();
    // The installed sound is shared by the whole process, so it is removed before the check. The
    // calls can still be read because the test holds its own pointer to the backend.
    CommonUtils::setSound(nullptr);
    EXPECT_EQ(backend->callTexts(),
              (std::vector<std::string>{"setMusicVolume(0.5)", "playMusic(bg_menu.mp3, loop)", "setEffectsVolume(0.7)",
                                        "playEffect(ef_button.mp3, once) -> 1", "setEffectsVolume(0.5)",
                                        "setMusicVolume(0.25)", "stopMusic()"}));
}

}  // namespace
