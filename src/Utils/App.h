// The one object that owns a run of the game, built in the fixed start-up order: the switches, the
// timers, the sound, the texts, the writable folder, the random sources, the native bridge, the
// registry of the run's singletons, the tutorial record, the scene and its root layer `mainLayer`.
//
// The game's globals (`GV_Instance`, `GV_docPath`, `mainLayer`, `scheduler`, `G_testStage`,
// `G_friuteEliminate`) are accessors into the running App, so a test builds a fresh App with a
// temporary data folder, a set clock and a fixed seed, and nothing of one run leaks into the next.
//
// The foundation cannot see the layers above it, so the registry holds their owners by pointer only
// and start-up makes them through StartupParts, a table of makers that the layers provide
// (DataStartup.h for the data owners; the entry routine adds the rest). The order stays here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CallbackGuard.h"
#include "engine/FileSystem.h"
#include "engine/Node.h"
#include "engine/Random.h"

namespace engine {
class AudioBackend;
class Clock;
class Director;
class Scheduler;
}  // namespace engine

class GemsRewardDisplay;
class GemsWallet;
class Schedulers;
class ShareKitManger;
class SoundSwitches;
class SoundUtils;

// Owners that live in the layers above; the registry holds them without knowing them.
class UserDataPlayer;
class StageDataPlayer;
class FruitFactoryPlayer;
class PlayerData;
class ItemsManager;
class ParticleAnimationPlayer;
class TopEffectPool;
class TaskDataPlayer;
class TeachDataPlayer;
class AnimationManager;
class Map;
class ScreenLayer;
class TestStage;
class EliminateAnimation;
class BoardRandom;

class App;

/// Platform switch, on: the login reward opens after the title when not yet taken, the map shows
/// its login, task and free-diamond buttons, and a short diamond balance opens the offer wall.
inline constexpr bool ANDROID_PLATFORM = true;

/// The registry of the run's singletons, in the order start-up makes them. Entries are made once
/// and never replaced; `Map` joins when the title screen is left.
struct Registry {
    std::shared_ptr<UserDataPlayer> userDataPlayer;
    std::shared_ptr<StageDataPlayer> stageDataPlayer;
    /// The pools of animated fruit nodes; filled by the stage layer's effect pools once they exist.
    std::shared_ptr<FruitFactoryPlayer> fruitFactoryPlayer;
    std::shared_ptr<PlayerData> playerData;
    std::shared_ptr<ItemsManager> itemsManager;
    /// The particle player; filled by the stage layer's effect pools once they exist.
    std::shared_ptr<ParticleAnimationPlayer> particleAnimationPlayer;
    /// The flash-effect pool; filled by the stage layer's effect pools once they exist.
    std::shared_ptr<TopEffectPool> topEffectPool;
    std::shared_ptr<TaskDataPlayer> taskDataPlayer;
    /// No behaviour depends on it.
    bool animation = false;
    /// The world map, kept for the run; set by the title screen when it is left.
    std::shared_ptr<::Map> Map;
};

/// How start-up makes what the layers above the foundation own. Each maker runs once, at its place
/// in the start-up order, and may read what was made before it; an empty maker leaves its part out
/// (its layer is not built yet). A maker that throws during the registry stops start-up.
struct StartupParts {
    /// Right after the foundation, before the registry: starts reading the first screen's
    /// pictures in the background, so its first frame does not wait for them.
    std::function<void(App&)> readAhead;

    // --- the registry, in its order ---
    std::function<std::shared_ptr<UserDataPlayer>(App&)> userDataPlayer;
    std::function<std::shared_ptr<StageDataPlayer>(App&)> stageDataPlayer;
    std::function<std::shared_ptr<FruitFactoryPlayer>(App&)> fruitFactoryPlayer;
    std::function<std::shared_ptr<PlayerData>(App&)> playerData;
    /// Right after the player record: where offer-wall diamonds go.
    std::function<std::shared_ptr<GemsWallet>(App&)> gemsWallet;
    /// Right after the player record: the switches that gate music and effects.
    std::function<std::shared_ptr<const SoundSwitches>(App&)> soundSwitches;
    std::function<std::shared_ptr<ItemsManager>(App&)> itemsManager;
    std::function<std::shared_ptr<ParticleAnimationPlayer>(App&)> particleAnimationPlayer;
    std::function<std::shared_ptr<TopEffectPool>(App&)> topEffectPool;
    std::function<std::shared_ptr<TaskDataPlayer>(App&)> taskDataPlayer;
    /// Last of the registry step, and not in the registry: the App holds it.
    std::function<std::shared_ptr<TeachDataPlayer>(App&)> teachDataPlayer;

    // --- the main routine ---
    /// Makes the combo-burst layout once, so its class becomes the layout's document controller.
    std::function<void(App&)> comboBurst;
    /// The board's random source, seeded with App::boardSeed(); made as the board modules load.
    std::function<std::shared_ptr<BoardRandom>(App&)> boardRandom;
    /// Loads the board modules (after the registry: they take singletons out of it).
    std::function<void(App&)> boardModules;
    /// The first screen's layer, added to mainLayer.
    std::function<engine::Node::Ptr(App&)> titleScreen;
};

/// What a run is made of; everything has a default for the real game.
struct AppConfig {
    /// The director the run lives on (null: the current one, which must exist).
    engine::Director* director = nullptr;
    /// The writable folder (empty: the engine's, as --data-dir left it). A folder given here is the
    /// engine's writable folder while the App lives.
    std::string dataDir;
    /// The wall clock and calendar (null: the engine's current clock). Installed as the engine's
    /// current clock while the App lives.
    std::shared_ptr<engine::Clock> clock;
    /// The seed of the random sources (none: the clock's current second, as the game always did).
    std::optional<uint64_t> seed;
    /// The sound backend (null: SDL_mixer with a window, the recording null backend headless).
    std::shared_ptr<engine::AudioBackend> audio;
    /// The language code of the texts (none: the device language).
    std::optional<int> language;
};

class App {
public:
    /// The draw discarded after the first seeding is a number from 1 to this.
    static constexpr int64_t kDiscardedDrawMax = 1241232;
    /// The menu music's volume at start-up.
    static constexpr float kMenuMusicVolume = 0.5f;

    /// Takes the run's settings; nothing starts until start(). At most one App exists at a time.
    explicit App(AppConfig config = {});
    /// Undoes what start-up installed process-wide (clock, sound, bridge, error handler, folder)
    /// and takes the scene's root layer down.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    /// The App of the run; null when none exists.
    static App* current();

    /// Runs start-up in its fixed order: the foundation (switches, timers, sound names, texts,
    /// preloads, writable folder, random, bridge), the registry and the tutorial record, then —
    /// with the error handler installed — the main routine (combo burst, random again, board
    /// modules, scene and title screen, menu music). An error in the main routine is handed to
    /// onScriptError and ends the routine there; an error before it is thrown on. Runs once.
    void start(const StartupParts& parts = {});
    /// True once start() has run (also when the main routine stopped at an error).
    bool started() const { return m_started; }
    /// The names of the start-up steps taken so far, in order ("switches", "schedulers", ...,
    /// registry entries by their key, "bg_menu"); parts left out are not listed.
    const std::vector<std::string>& startupSteps() const { return m_steps; }

    /// The registry (`GV_Instance`).
    Registry& registry() { return m_registry; }
    const Registry& registry() const { return m_registry; }
    /// The tutorial record (null until start-up made it).
    const std::shared_ptr<TeachDataPlayer>& teachDataPlayer() const { return m_teachDataPlayer; }
    /// The effect timeline of the run (not in the registry: its module holds it); made on first use
    /// through AnimationManager::getInstance.
    std::shared_ptr<AnimationManager>& animationManager() { return m_animationManager; }
    /// The writable folder, ending with "/" (`GV_docPath`).
    const std::string& docPath() const { return m_docPath; }
    /// The director the run lives on.
    engine::Director& director() const { return *m_director; }
    /// The platform scheduler (`scheduler`).
    engine::Scheduler& scheduler() const;
    /// The timer module over it (`schedulers`).
    const std::shared_ptr<Schedulers>& timers() const { return m_timers; }
    /// The sound functions the game plays through (also installed as CommonUtils::sound()).
    const std::shared_ptr<SoundUtils>& sound() const { return m_sound; }
    /// The sound backend.
    const std::shared_ptr<engine::AudioBackend>& audio() const { return m_audio; }
    /// The native bridge (also installed as ShareKitManger::getInstance()).
    const std::shared_ptr<ShareKitManger>& bridge() const { return m_bridge; }
    /// The wall clock and calendar.
    const std::shared_ptr<engine::Clock>& clock() const { return m_clock; }
    /// The game's random source: seeded at start-up, one draw discarded, seeded again by the main
    /// routine.
    engine::Random& random() { return m_random; }
    /// The seed of the run.
    uint64_t seed() const { return m_seed; }
    /// The seed the board's own random source starts from: derived from the run's seed, so one
    /// seed replays the whole game.
    uint64_t boardSeed() const;
    /// The board's random source (null until the board modules made it).
    const std::shared_ptr<BoardRandom>& boardRandom() const { return m_boardRandom; }
    /// The language code the texts were chosen by.
    int language() const { return m_language; }

    /// The single scene (null before the main routine made it).
    const std::shared_ptr<engine::Scene>& scene() const { return m_scene; }
    /// The scene's root layer: full screens are its children (null before the main routine).
    const engine::Node::Ptr& mainLayer() const { return m_mainLayer; }

    /// The running stage scene (`G_testStage`; null outside a stage).
    std::shared_ptr<TestStage>& testStage() { return m_testStage; }
    /// The running stage's match resolution (`G_friuteEliminate`): held weakly, so it reads null
    /// once the stage that owns it is gone (null outside a stage).
    std::shared_ptr<EliminateAnimation> friuteEliminate() const { return m_friuteEliminate.lock(); }
    /// Names the running stage's match resolution (empty: none).
    void setFriuteEliminate(std::weak_ptr<EliminateAnimation> resolution) { m_friuteEliminate = std::move(resolution); }

    /// The world map joins the registry as `Map` (once: a second map is refused with a warning) and
    /// `display` (the map itself) refreshes the balances and shows the tip of every reward credited
    /// from now on. Before that a reward is credited only; the map reads the balance when it is made.
    void setWorldMap(std::shared_ptr<::Map> map, std::shared_ptr<GemsRewardDisplay> display);
    /// The world map's screen that Map::create made for this run, kept to the run's end (null until
    /// then). The registry's `Map` joins only when the title screen is left.
    std::shared_ptr<ScreenLayer>& worldMap() { return m_worldMap; }

    /// Hands an offer-wall reward to the game as the native side does: through GF_CallbackGems,
    /// which checks it (a whole number from 1 to the cap) and credits it once. `text` is the
    /// reward as the native side sends it ("25"). True when credited.
    bool deliverReward(std::string_view text);
    /// The same on the main loop, between callbacks as the native side calls: on the next frame,
    /// or `delaySeconds` of game time from now.
    void deliverRewardLater(std::string text, double delaySeconds = 0.0);

private:
    void step(std::string name);
    void startFoundation();
    void lockDataFolder();
    void fillRegistry(const StartupParts& parts);
    void runMainRoutine(const StartupParts& parts);
    template <class T>
    void make(std::shared_ptr<T>& slot, const std::function<std::shared_ptr<T>(App&)>& maker, const char* name);

    AppConfig m_config;
    App* m_previous = nullptr;
    engine::Director* m_director = nullptr;
    bool m_started = false;
    bool m_ownsDataDir = false;
    /// Held for the run: one game per data folder.
    std::optional<engine::FolderLock> m_folderLock;
    std::vector<std::string> m_steps;

    std::shared_ptr<engine::Clock> m_clock;
    std::shared_ptr<engine::Clock> m_previousClock;
    std::shared_ptr<Schedulers> m_timers;
    std::shared_ptr<engine::AudioBackend> m_audio;
    std::shared_ptr<SoundUtils> m_sound;
    int m_language = 0;
    std::string m_docPath;
    uint64_t m_seed = 0;
    engine::Random m_random;
    std::shared_ptr<ShareKitManger> m_bridge;
    std::shared_ptr<GemsWallet> m_wallet;
    std::shared_ptr<const SoundSwitches> m_soundSwitches;
    std::shared_ptr<GemsRewardDisplay> m_rewardDisplay;
    bool m_handlerInstalled = false;
    engine::CallbackErrorHandler m_previousHandler;
    std::shared_ptr<int> m_alive;  // owner of the App's own timers

    Registry m_registry;
    std::shared_ptr<TeachDataPlayer> m_teachDataPlayer;
    std::shared_ptr<AnimationManager> m_animationManager;
    std::shared_ptr<BoardRandom> m_boardRandom;
    std::shared_ptr<engine::Scene> m_scene;
    engine::Node::Ptr m_mainLayer;
    std::shared_ptr<ScreenLayer> m_worldMap;
    std::shared_ptr<TestStage> m_testStage;
    std::weak_ptr<EliminateAnimation> m_friuteEliminate;
};

/// The running App; throws std::logic_error when there is none (a caller outside a run).
App& app();

/// The registry of the running App.
Registry& GV_Instance();
/// The writable folder of the running App, ending with "/".
const std::string& GV_docPath();
/// The root layer of the running App's scene.
const engine::Node::Ptr& mainLayer();
/// The platform scheduler of the running App.
engine::Scheduler& scheduler();
/// The running stage scene of the running App.
std::shared_ptr<TestStage>& G_testStage();
/// The running stage's match resolution of the running App (null once its stage is gone).
std::shared_ptr<EliminateAnimation> G_friuteEliminate();

namespace run_instance_detail {
template <class T>
std::shared_ptr<T>& fallback() {
    static std::shared_ptr<T> one;
    return one;
}
}  // namespace run_instance_detail

/// The running App's `T`, in the slot `slotOf(app)` names, made by `make` on first use: the pools,
/// the particle player and the effect timeline, which the run owns. With no App running (the
/// harness and tests that play a board without one) one process-wide `T` stands in, made the same
/// way; dropRunFallback<T>() forgets it.
template <class T, class SlotOf, class Make>
std::shared_ptr<T> runInstance(SlotOf slotOf, Make make) {
    App* running = App::current();
    std::shared_ptr<T>& held = running ? slotOf(*running) : run_instance_detail::fallback<T>();
    if (!held) held = make();
    return held;
}

/// Forgets the process-wide `T` of runs without an App (tests).
template <class T>
void dropRunFallback() {
    run_instance_detail::fallback<T>().reset();
}
