// All sound of the game: one looping music track and one-shot effects, both gated by the player's
// two sound switches. The sound names are fields of CommonUtils holding their file names.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Audio.h"

class Schedulers;

/// The extension every sound name is stored with.
inline constexpr std::string_view GV_MUSICE_EX = ".mp3";

namespace sound_detail {
/// A sound's file name, put together at compile time so it is ready before any code runs.
template <size_t N>
struct SoundFile {
    char text[N + GV_MUSICE_EX.size()] = {};
    consteval explicit SoundFile(const char (&name)[N]) {
        for (size_t i = 0; i + 1 < N; ++i)
            text[i] = name[i];
        for (size_t i = 0; i < GV_MUSICE_EX.size(); ++i)
            text[N - 1 + i] = GV_MUSICE_EX[i];
    }
    constexpr std::string_view view() const { return {text, N - 1 + GV_MUSICE_EX.size()}; }
    constexpr operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
};
}  // namespace sound_detail

/// A sound of the game, made only from the names below (CommonUtils::ef_button and the like): a
/// bare text cannot be played, so a name without the file's extension never reaches the device.
class SoundName {
public:
    template <size_t N>
    constexpr SoundName(const sound_detail::SoundFile<N>& file) : m_name(file.view()) {}  // NOLINT: implicit on purpose
    constexpr std::string_view view() const { return m_name; }
    constexpr operator std::string_view() const { return m_name; }

private:
    std::string_view m_name;
};

namespace CommonUtils {

// --- music ---
inline constexpr sound_detail::SoundFile bg_menu{"bg_menu"};
inline constexpr sound_detail::SoundFile bgm_game{"bgm_game"};
inline constexpr sound_detail::SoundFile bgm_boss{"bgm_boss"};
inline constexpr sound_detail::SoundFile bgm_hero{"bgm_hero"};
inline constexpr sound_detail::SoundFile gameover{"gameover"};
inline constexpr sound_detail::SoundFile LevelWin{"LevelWin"};
inline constexpr sound_detail::SoundFile sfx_fail{"sfx_fail"};
// --- effects of matches ---
inline constexpr sound_detail::SoundFile ef_apple_three{"ef_apple_three"};
inline constexpr sound_detail::SoundFile ef_orange_three{"ef_orange_three"};
inline constexpr sound_detail::SoundFile ef_grape_three{"ef_grape_three"};
inline constexpr sound_detail::SoundFile ef_strawberry_three{"ef_strawberry_three"};
inline constexpr sound_detail::SoundFile ef_lemon_three{"ef_lemon_three"};
inline constexpr sound_detail::SoundFile ef_blueberry_three{"ef_blueberry_three"};
inline constexpr sound_detail::SoundFile ef_fruitone_four{"ef_fruitone_four"};
inline constexpr sound_detail::SoundFile ef_fruittwo_four{"ef_fruittwo_four"};
inline constexpr sound_detail::SoundFile ef_cross{"ef_cross"};
inline constexpr sound_detail::SoundFile ef_bomb_broken{"ef_bomb_broken"};
// --- effects of pieces and grounds ---
inline constexpr sound_detail::SoundFile ef_evoluation_butterfly{"ef_evoluation_butterfly"};
inline constexpr sound_detail::SoundFile ef_evoluation_cocoon{"ef_evoluation_cocoon"};
inline constexpr sound_detail::SoundFile ef_fruit_cleanone{"ef_fruit_cleanone"};
inline constexpr sound_detail::SoundFile ef_fruit_cleantwo{"ef_fruit_cleantwo"};
inline constexpr sound_detail::SoundFile ef_fruit_dirty{"ef_fruit_dirty"};
inline constexpr sound_detail::SoundFile ef_ice_broken{"ef_ice_broken"};
inline constexpr sound_detail::SoundFile ef_flower_grow{"ef_flower_grow"};
inline constexpr sound_detail::SoundFile ef_blueberry_fly{"ef_blueberry_fly"};
inline constexpr sound_detail::SoundFile ef_blueberrybox_grow{"ef_blueberrybox_grow"};
inline constexpr sound_detail::SoundFile ef_fruit_exchange{"ef_fruit_exchange"};
inline constexpr sound_detail::SoundFile ef_pigeat_orange{"ef_pigeat_orange"};
// --- effects of props ---
inline constexpr sound_detail::SoundFile ef_eradicate{"ef_eradicate"};
inline constexpr sound_detail::SoundFile ef_cart{"ef_cart"};
inline constexpr sound_detail::SoundFile ef_fruit_addition{"ef_fruit_addition"};
inline constexpr sound_detail::SoundFile ef_magic_one{"ef_magic_one"};
inline constexpr sound_detail::SoundFile ef_magic_two{"ef_magic_two"};
// --- effects of praise, the boar and hero mode ---
inline constexpr sound_detail::SoundFile ef_fonteffect_great{"ef_fonteffect_great"};
inline constexpr sound_detail::SoundFile ef_fonteffect_cool{"ef_fonteffect_cool"};
inline constexpr sound_detail::SoundFile ef_fonteffect_good{"ef_fonteffect_good"};
inline constexpr sound_detail::SoundFile ef_fonteffect_prefect{"ef_fonteffect_prefect"};
inline constexpr sound_detail::SoundFile ef_boss_1{"ef_boss_1"};
inline constexpr sound_detail::SoundFile ef_boss_2{"ef_boss_2"};
inline constexpr sound_detail::SoundFile ef_boss_attacked{"ef_boss_attacked"};
inline constexpr sound_detail::SoundFile ef_herofly_1{"ef_herofly_1"};
inline constexpr sound_detail::SoundFile ef_herofly_2{"ef_herofly_2"};
// --- effects of the interface ---
inline constexpr sound_detail::SoundFile ef_button{"ef_button"};
inline constexpr sound_detail::SoundFile ef_scroll{"ef_scroll"};
inline constexpr sound_detail::SoundFile ef_achieve_star{"ef_achieve_star"};

/// Every music track, sfx_fail included.
inline constexpr std::array<std::string_view, 7> kMusicNames = {bg_menu,  bgm_game, bgm_boss, bgm_hero,
                                                                gameover, LevelWin, sfx_fail};
/// Every effect.
inline constexpr std::array<std::string_view, 38> kEffectNames = {ef_apple_three,
                                                                  ef_orange_three,
                                                                  ef_grape_three,
                                                                  ef_strawberry_three,
                                                                  ef_lemon_three,
                                                                  ef_blueberry_three,
                                                                  ef_fruitone_four,
                                                                  ef_fruittwo_four,
                                                                  ef_cross,
                                                                  ef_bomb_broken,
                                                                  ef_evoluation_butterfly,
                                                                  ef_evoluation_cocoon,
                                                                  ef_fruit_cleanone,
                                                                  ef_fruit_cleantwo,
                                                                  ef_fruit_dirty,
                                                                  ef_ice_broken,
                                                                  ef_flower_grow,
                                                                  ef_blueberry_fly,
                                                                  ef_blueberrybox_grow,
                                                                  ef_fruit_exchange,
                                                                  ef_pigeat_orange,
                                                                  ef_eradicate,
                                                                  ef_cart,
                                                                  ef_fruit_addition,
                                                                  ef_magic_one,
                                                                  ef_magic_two,
                                                                  ef_fonteffect_great,
                                                                  ef_fonteffect_cool,
                                                                  ef_fonteffect_good,
                                                                  ef_fonteffect_prefect,
                                                                  ef_boss_1,
                                                                  ef_boss_2,
                                                                  ef_boss_attacked,
                                                                  ef_herofly_1,
                                                                  ef_herofly_2,
                                                                  ef_button,
                                                                  ef_scroll,
                                                                  ef_achieve_star};
/// The tracks loaded ahead at start-up (sfx_fail is rare enough to load on first play).
inline constexpr std::array<std::string_view, 6> kPreloadedMusic = {bg_menu,  bgm_boss, bgm_game,
                                                                    bgm_hero, gameover, LevelWin};
/// The effects loaded ahead at start-up: all but three praise words and the star, which play
/// only on screens that are slow to open anyway.
inline constexpr std::array<std::string_view, 34> kPreloadedEffects = {ef_apple_three,
                                                                       ef_orange_three,
                                                                       ef_grape_three,
                                                                       ef_strawberry_three,
                                                                       ef_lemon_three,
                                                                       ef_blueberry_three,
                                                                       ef_fruitone_four,
                                                                       ef_fruittwo_four,
                                                                       ef_cross,
                                                                       ef_bomb_broken,
                                                                       ef_evoluation_butterfly,
                                                                       ef_evoluation_cocoon,
                                                                       ef_fruit_cleanone,
                                                                       ef_fruit_cleantwo,
                                                                       ef_fruit_dirty,
                                                                       ef_ice_broken,
                                                                       ef_flower_grow,
                                                                       ef_blueberry_fly,
                                                                       ef_blueberrybox_grow,
                                                                       ef_fruit_exchange,
                                                                       ef_pigeat_orange,
                                                                       ef_eradicate,
                                                                       ef_cart,
                                                                       ef_fruit_addition,
                                                                       ef_magic_one,
                                                                       ef_magic_two,
                                                                       ef_fonteffect_great,
                                                                       ef_boss_1,
                                                                       ef_boss_2,
                                                                       ef_boss_attacked,
                                                                       ef_herofly_1,
                                                                       ef_herofly_2,
                                                                       ef_button,
                                                                       ef_scroll};

}  // namespace CommonUtils

/// The player's two sound switches, as the player record answers them.
class SoundSwitches {
public:
    virtual ~SoundSwitches() = default;
    /// True when background music is switched on.
    virtual bool bgMusicOn() const = 0;
    /// True when sound effects are switched on.
    virtual bool effectMusicOn() const = 0;
};

/// The sound functions over one audio backend and the player's switches.
class SoundUtils {
public:
    /// The volume music and effects fall back to.
    static constexpr float kDefaultVolume = 0.5f;

    /// Sound through `backend` (null: the engine's current backend at each call), switched by `switches`.
    explicit SoundUtils(std::shared_ptr<engine::AudioBackend> backend = nullptr,
                        std::weak_ptr<const SoundSwitches> switches = {});

    /// Gates play by this record's switches; before there is one (or once it is gone) both count as on.
    void setSoundSwitches(std::weak_ptr<const SoundSwitches> switches) { m_switches = std::move(switches); }
    /// The timers BGMFadeIn uses (null: the running director's).
    void setSchedulers(std::shared_ptr<const Schedulers> timers) { m_timers = std::move(timers); }
    /// The backend sound goes to.
    std::shared_ptr<engine::AudioBackend> backend() const;

    /// With music on: sets the music volume (0.5 when none is given) and loops the track, replacing what plays.
    void playBG(SoundName name, std::optional<float> volume = std::nullopt) const;
    /// Stops the music.
    void stopBG() const;
    /// With effects on: plays the effect once at the volume (0.5 when none), then sets the effect
    /// volume back to 0.5; the effect's id, or nothing when effects are off.
    std::optional<engine::EffectId> playEffect(SoundName name, std::optional<float> volume = std::nullopt) const;
    /// Sets the music volume; 0.5 when none is given.
    void setDefaultBGVolume(std::optional<float> volume = std::nullopt) const;
    /// Sets the effect volume; 0.5 when none is given.
    void setDefaultEffectVolume(std::optional<float> volume = std::nullopt) const;
    /// Sets the music volume to the value given.
    void setBGMVolume(float volume) const;
    /// When music plays: drops it to 0 and raises it in ten steps to 0.5 over `duration` seconds.
    void BGMFadeIn(float duration) const;

    /// Loads the six start-up tracks and the 34 start-up effects ahead.
    void preload_Sounds() const;
    /// Loads the six start-up tracks ahead.
    void preloadSounds_bgm() const;
    /// Loads the 34 start-up effects ahead.
    void preloadSounds_effect() const;

    /// True when the music switch is on (or there is no player record yet).
    bool musicOn() const;
    /// True when the effect switch is on (or there is no player record yet).
    bool effectsOn() const;

private:
    std::shared_ptr<engine::AudioBackend> m_backend;
    std::weak_ptr<const SoundSwitches> m_switches;
    std::shared_ptr<const Schedulers> m_timers;
};

namespace CommonUtils {

/// The sound functions every screen calls; a later App installs its own with setSound.
SoundUtils& sound();
/// Replaces what sound() answers (null: a fresh one over the engine's current backend, no switches).
void setSound(std::shared_ptr<SoundUtils> sound);

/// sound().playBG.
inline void playBG(SoundName name, std::optional<float> volume = std::nullopt) { sound().playBG(name, volume); }
/// sound().stopBG.
inline void stopBG() { sound().stopBG(); }
/// sound().playEffect.
inline std::optional<engine::EffectId> playEffect(SoundName name, std::optional<float> volume = std::nullopt) {
    return sound().playEffect(name, volume);
}
/// sound().setDefaultBGVolume.
inline void setDefaultBGVolume(std::optional<float> volume = std::nullopt) { sound().setDefaultBGVolume(volume); }
/// sound().setDefaultEffectVolume.
inline void setDefaultEffectVolume(std::optional<float> volume = std::nullopt) {
    sound().setDefaultEffectVolume(volume);
}
/// sound().setBGMVolume.
inline void setBGMVolume(float volume) { sound().setBGMVolume(volume); }
/// sound().BGMFadeIn.
inline void BGMFadeIn(float duration) { sound().BGMFadeIn(duration); }

/// sound().preload_Sounds: the sound preloader's work at start-up.
inline void preload_Sounds() { sound().preload_Sounds(); }
/// sound().preloadSounds_bgm.
inline void preloadSounds_bgm() { sound().preloadSounds_bgm(); }
/// sound().preloadSounds_effect.
inline void preloadSounds_effect() { sound().preloadSounds_effect(); }

}  // namespace CommonUtils
